// The palette page "Urbano" of Qt Designer: the map control and the
// coordinate navigator as custom widgets of one collection.

#include "map/controls/MapNavigate.h"
#include "map/controls/Urbano.h"

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QIcon>
#include <QObject>

#include <functional>

namespace {

// One widget class on the page.
class TPaletteWidget : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    TPaletteWidget(QString name, QString header, QString toolTip,
                   std::function<QWidget*(QWidget*)> create, QObject* parent)
        : QObject(parent)
        , FName(std::move(name))
        , FHeader(std::move(header))
        , FToolTip(std::move(toolTip))
        , FCreate(std::move(create))
    {
    }

    QString name() const override { return FName; }
    QString group() const override { return QStringLiteral("Urbano"); }
    QString toolTip() const override { return FToolTip; }
    QString whatsThis() const override { return FToolTip; }
    QString includeFile() const override { return FHeader; }
    QIcon icon() const override { return {}; }
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override { return FCreate(parent); }
    bool isInitialized() const override { return FInitialized; }
    void initialize(QDesignerFormEditorInterface*) override { FInitialized = true; }

private:
    QString FName, FHeader, FToolTip;
    std::function<QWidget*(QWidget*)> FCreate;
    bool FInitialized = false;
};

}  // namespace

class TUrbanoDesignerPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit TUrbanoDesignerPlugin(QObject* parent = nullptr) : QObject(parent)
    {
        FWidgets.append(new TPaletteWidget(
            "TUrbano", "map/controls/Urbano.h", "Map control",
            [](QWidget* parent) { return new TUrbano(parent); }, this));
        FWidgets.append(new TPaletteWidget(
            "TMapNavigate", "map/controls/MapNavigate.h", "Coordinate navigator",
            [](QWidget* parent) { return new TMapNavigate(parent); }, this));
    }
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return FWidgets; }

private:
    QList<QDesignerCustomWidgetInterface*> FWidgets;
};

#include "UrbanoDesignerPlugin.moc"
