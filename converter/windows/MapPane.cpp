// Until the map control joins the program: a pane that owns a document of one
// empty page and shows its current page through an image binding.
#include "converter/windows/MapPane.h"

#include "map/MapDocument.h"
#include "map/MapWindow.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

class TMapPaneStandIn : public QWidget, private TMapWindow {
public:
    explicit TMapPaneStandIn(QWidget* parent) : QWidget(parent)
    {
        Document.Pages->Add();
        Document.SetWindow(this, 0, 0, 300, 200);
    }
    TMapDocument Document;

    // The page is rendered in the next paint event, once however often it asks.
    void Repaint()
    {
        FDirty = true;
        update();
    }

private:
    void PaintPage(TMapPage&) override { Repaint(); }
    void resizeEvent(QResizeEvent*) override
    {
        Document.SetWindow(this, 0, 0, std::max(width(), 300), std::max(height(), 200));
        Repaint();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (FDirty) {
            FDirty = false;
            if (TMapPage* page = Document.Pages->Current())
                FImage.PaintPage(*page);
            else
                FImage.Image = QImage();
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(0, 0, FImage.Image);
    }
    TImageWindow FImage;
    bool FDirty = true;
};

}  // namespace

QWidget* CreateMapPane(QWidget* parent) { return new TMapPaneStandIn(parent); }

TMapDocument* MapPaneDocument(QWidget* pane)
{
    auto* standIn = dynamic_cast<TMapPaneStandIn*>(pane);
    return standIn != nullptr ? &standIn->Document : nullptr;
}

void RepaintMapPane(QWidget* pane)
{
    if (auto* standIn = dynamic_cast<TMapPaneStandIn*>(pane))
        standIn->Repaint();
}
