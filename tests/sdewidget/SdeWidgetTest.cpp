#include "WidgetApp.h"

#include "outside/sde/SdeWidget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWheelEvent>

#include <climits>
#include <memory>
#include <string>

namespace {

QString W(const char8_t* text) { return QString::fromUtf8(reinterpret_cast<const char*>(text)); }

// Markers at (0, 0) and (100, 100) give every small schematic below the same
// extent, so the view's centre shows the schematic point (50, 50).
const char8_t* const kThree = u8R"({ "pages": [ { "color": "$00FFFF", "elements": [
  { "type": "точка", "x": 0, "y": 0 },
  { "type": "контейнер", "elements": [ { "type": "точка", "x": 100, "y": 100 } ] } ] } ] })";

// Every kind of element, with values the view cannot use and coordinates at
// the loader's bounds.
const char8_t* const kEveryKind = u8R"({ "pages": [ { "color": "$40FF80", "elements": [
  { "type": "линия", "vertices": [[0, 0], [100, 100], [50, 0]], "params": [["цвет", "синий"], ["толщина_линии", 2]] },
  { "type": "кабельная_линия", "vertices": [[0, 100], [100, 0]], "params": [["цвет", "авто"]] },
  { "type": "воздушная_линия", "vertices": [[10, 10]], "params": [["цвет", 255]] },
  { "type": "ошиновка", "params": [["цвет", "нет такого цвета"]] },
  { "id": "bus", "type": "шина", "vertices": [[5, 5], [95, 5]], "nodes": [["tap"]] },
  { "id": "tap", "type": "точка", "x": 50, "y": 5 },
  { "type": "связь_с_объектом", "vertices": [[100000000, -100000000], [-100000000, 100000000]] },
  { "type": "многоугольник", "vertices": [[20, 20], [40, 20], [30, -100000000]], "params": [["цвет", "$FF"]] },
  { "type": "многоугольник" },
  { "type": "прямоугольник", "vertices": [[60, 60]], "params": [["цвет_заполнения", "зеленый"]] },
  { "type": "метка", "x": 10, "y": 90, "params": [["текст", "Подпись"], ["цвет_текста", "красный"]] },
  { "type": "текст", "x": 100000000, "y": 100000000 },
  { "type": "коннектор", "x": 70, "y": 70 },
  { "type": "выключатель", "orient": -7, "x": 80, "y": 20, "params": [["цвет", "0x"]] },
  { "type": "контейнер", "elements": [
      { "type": "многоугольник", "vertices": [[0, 0], [1, 0], [1, 1]] },
      { "type": "контейнер", "elements": [ { "type": "метка", "params": [["текст", "ПППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППППП"]] } ] } ] }
] }, { "color": 0 } ] })";

class SdeWidgetFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        Form = std::make_unique<THTSDEForm2>();
        Form->resize(300, 360);
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString Write(const QString& name, const char8_t* text)
    {
        return Write(name, QByteArray(reinterpret_cast<const char*>(text)));
    }

    // Shown, laid out and painted once.
    void Show()
    {
        Form->show();
        QCoreApplication::processEvents();
    }
    QWidget* View() const { return Form->findChild<QWidget*>(QStringLiteral("SdeView")); }
    QImage Picture() const { return View()->grab().toImage(); }
    // Writes the whole control as SdeWidget_<name>.png into the working
    // directory, to be looked at after a run.
    void Snapshot(const QString& name) const
    {
        const QString path =
            QDir::current().absoluteFilePath(QStringLiteral("SdeWidget_%1.png").arg(name));
        EXPECT_TRUE(Form->grab().toImage().save(path, "PNG")) << path.toStdString();
    }
    QColor CenterPixel() const
    {
        const QImage image = Picture();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    QString Label(const char* name) const
    {
        return Form->findChild<QLabel*>(QLatin1String(name))->text();
    }
    // The schematic coordinates the status line gives for a point of the view.
    QString MouseAt(const QPointF& at) const
    {
        QMouseEvent move(QEvent::MouseMove, at, View()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(View(), &move);
        return Label("SdeMouse");
    }
    void Wheel(const QPointF& at, int delta)
    {
        QWheelEvent wheel(at, View()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(View(), &wheel);
    }

    std::unique_ptr<THTSDEForm2> Form;

private:
    QTemporaryDir FDir;
};

}  // namespace

TEST_F(SdeWidgetFixture, OpeningReplacesTheSchematicAndAnEmptyNameCloses)
{
    EXPECT_EQ(Label("SdeFile"), W(u8"Схема не открыта"));
    const QString first = Write("first.sde", kThree);
    Form->SetFileName(first);
    EXPECT_EQ(Form->FileName(), first);
    ASSERT_NE(Form->Document(), nullptr);
    EXPECT_EQ(Form->Document()->Pages().Item(0).Color(), 0x00FFFFu);
    // Nested elements count.
    EXPECT_EQ(Label("SdeFile"), W(u8"first.sde, элементов: 3"));

    // A new file is shown fitted, whatever the zoom was.
    Form->SetScale(250);
    EXPECT_EQ(Form->Scale(), 250);
    const QString second = Write("second.sde", kEveryKind);
    Form->SetFileName(second);
    EXPECT_EQ(Form->FileName(), second);
    EXPECT_EQ(Form->Scale(), 0);
    EXPECT_EQ(Form->Document()->Pages().Count(), 2);

    Form->SetFileName(QString());
    EXPECT_TRUE(Form->FileName().isEmpty());
    EXPECT_EQ(Form->Document(), nullptr);
    EXPECT_EQ(Label("SdeFile"), W(u8"Схема не открыта"));
    Show();
    EXPECT_NO_FATAL_FAILURE(Picture());
    Snapshot(QStringLiteral("closed"));
}

TEST_F(SdeWidgetFixture, AFileThatDoesNotLoadThrowsAndKeepsTheOpenSchematic)
{
    const QString good = Write("good.sde", kThree);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"syntax.sde", QByteArray(R"({ "pages": [ { "elements": [ )")},
        {"empty.sde", QByteArray()},
        {"unknown-id.sde",
         QByteArray(R"({ "pages": [ { "elements": [ { "type": "a", "nodes": [["x"]] } ] } ] })")},
        {"no-pages.sde", QByteArray(R"({ "pages": [] })")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Form->SetFileName(good);
        Form->SetScale(300);
        const ISDEDocument* before = Form->Document();
        const QString bad = Write(c.Name, c.Bytes);
        try {
            Form->SetFileName(bad);
            ADD_FAILURE() << "no error";
        } catch (const ESDEError& e) {
            EXPECT_FALSE(e.Message().empty());
        }
        EXPECT_EQ(Form->FileName(), good);
        EXPECT_EQ(Form->Document(), before);
        EXPECT_EQ(Form->Scale(), 300);
        EXPECT_EQ(Label("SdeFile"), W(u8"good.sde, элементов: 3"));
    }

    // A missing file, with no schematic open: it stays closed.
    Form->SetFileName(QString());
    EXPECT_THROW(Form->SetFileName(Write("x.sde", QByteArray("{}")) + "-missing"), ESDEError);
    EXPECT_TRUE(Form->FileName().isEmpty());
    EXPECT_EQ(Form->Document(), nullptr);
}

TEST_F(SdeWidgetFixture, OnCreateComesOnceFromTheEventLoopAfterTheFirstShow)
{
    int created = 0;
    QObject::connect(Form.get(), &THTSDEForm2::OnCreate, [&] { ++created; });
    QCoreApplication::processEvents();
    EXPECT_EQ(created, 0);  // not before it is shown
    Form->show();
    EXPECT_EQ(created, 0);  // not from inside show()
    QCoreApplication::processEvents();
    EXPECT_EQ(created, 1);
    Form->hide();
    Form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(created, 1);

    // A control destroyed before the event loop runs reports nothing.
    auto early = std::make_unique<THTSDEForm2>();
    int earlyCreated = 0;
    QObject::connect(early.get(), &THTSDEForm2::OnCreate, [&] { ++earlyCreated; });
    early->show();
    early.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(earlyCreated, 0);
}

TEST_F(SdeWidgetFixture, StoredSettingsShowAndHideTheParts)
{
    EXPECT_TRUE(Form->ToolbarVisible());
    EXPECT_TRUE(Form->StatusVisible());
    EXPECT_FALSE(Form->ScrollVisible());
    EXPECT_EQ(Form->Scale(), 0);
    Show();
    auto* toolbar = Form->findChild<QToolBar*>();
    auto* status = Form->findChild<QStatusBar*>();
    const auto scrolls = Form->findChildren<QScrollBar*>();
    ASSERT_EQ(scrolls.size(), 2);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(scrolls[0]->isVisible());

    // Through the property names as well, as the form's stored settings are set.
    EXPECT_TRUE(Form->setProperty("ToolbarVisible", false));
    EXPECT_TRUE(Form->setProperty("StatusVisible", false));
    EXPECT_TRUE(Form->setProperty("ScrollVisible", true));
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_FALSE(status->isVisible());
    for (QScrollBar* s : scrolls)
        EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(Form->ToolbarVisible());
    EXPECT_TRUE(Form->ScrollVisible());

    // A setting made while hidden holds when the control is shown.
    Form->hide();
    Form->SetToolbarVisible(true);
    EXPECT_TRUE(Form->ToolbarVisible());
    Form->show();
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(SdeWidgetFixture, TheViewDrawsElementsInTheirColoursOnThePageColour)
{
    const QString markers =
        W(u8R"({ "type": "точка", "x": 0, "y": 0 }, { "type": "точка", "x": 100, "y": 100 })");
    const struct {
        const char* Name;
        const char8_t* Element;
        QColor Center;
    } cases[] = {
        {"rectangle by fill colour name",
         u8R"({ "type": "прямоугольник", "vertices": [[40, 40], [60, 60]],
                "params": [["цвет", "зеленый"], ["цвет_заполнения", "красный"]] })",
         QColor(255, 0, 0)},
        {"polygon in a container, integer colour 0xBBGGRR",
         u8R"({ "type": "контейнер", "elements": [ { "type": "многоугольник",
                "vertices": [[40, 40], [60, 40], [60, 60], [40, 60]], "params": [["цвет", "$FF0000"]] } ] })",
         QColor(0, 0, 255)},
        {"polygon nested in a label, decimal colour",
         u8R"({ "type": "метка", "elements": [ { "type": "многоугольник",
                "vertices": [[40, 40], [60, 40], [60, 60], [40, 60]], "params": [["цвет", 65280]] } ] })",
         QColor(0, 255, 0)},
        {"polygon of a colour the view does not know: black on a light page",
         u8R"({ "type": "многоугольник", "vertices": [[40, 40], [60, 40], [60, 60], [40, 60]],
                "params": [["цвет", "авто"]] })",
         QColor(0, 0, 0)},
        {"polygon beyond the window on three sides",
         u8R"({ "type": "многоугольник", "vertices": [[-100000000, 50], [50, -100000000], [100000000, 100000000]],
                "params": [["цвет", "красный"]] })",
         QColor(255, 0, 0)},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text =
            QStringLiteral(R"({ "pages": [ { "color": "$C0C0C0", "elements": [ %1, %2 ] } ] })")
                .arg(W(c.Element), markers);
        Form->SetFileName(Write("case.sde", text.toUtf8()));
        // The last case's polygon widens the extent; the centre still lies on it.
        EXPECT_EQ(CenterPixel(), c.Center);
        EXPECT_EQ(Picture().pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));
        Snapshot(QStringLiteral("colours_%1").arg(&c - cases));
    }
}

TEST_F(SdeWidgetFixture, EveryKindOfElementPaintsAtEveryZoom)
{
    Form->SetFileName(Write("all.sde", kEveryKind));
    Form->SetScrollVisible(true);
    Show();
    // Page colour "$40FF80" is 0xBBGGRR.
    EXPECT_EQ(Picture().pixelColor(1, 1), QColor(0x80, 0xFF, 0x40));
    for (int scale : {1, 100, 100000, INT_MAX, 0}) {
        SCOPED_TRACE(scale);
        Form->SetScale(scale);
        EXPECT_EQ(Form->Scale(), scale);
        EXPECT_FALSE(Picture().isNull());
        Snapshot(QStringLiteral("every_kind_scale_%1").arg(scale));
    }
    int bar = 0;
    for (QScrollBar* s : Form->findChildren<QScrollBar*>()) {
        s->setValue(0);
        Snapshot(QStringLiteral("every_kind_scroll_%1_start").arg(bar));
        s->setValue(1000);
        EXPECT_FALSE(Picture().isNull());
        Snapshot(QStringLiteral("every_kind_scroll_%1_end").arg(bar++));
    }
    Form->resize(20, 20);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Picture().isNull());
    Snapshot(QStringLiteral("every_kind_small"));
}

TEST_F(SdeWidgetFixture, WheelZoomKeepsThePointUnderTheMouseAndFitReturns)
{
    Form->SetFileName(Write("three.sde", kThree));
    Show();
    const QPointF mid(View()->width() / 2.0, View()->height() / 2.0);
    EXPECT_EQ(MouseAt(mid), "X: 50.00  Y: 50.00");

    const QPointF off = mid + QPointF(-40, 30);
    const QString under = MouseAt(off);
    EXPECT_NE(under, "X: 50.00  Y: 50.00");
    Wheel(off, 120);
    const int in = Form->Scale();
    EXPECT_GT(in, 0);
    EXPECT_EQ(MouseAt(off), under);
    EXPECT_NE(MouseAt(mid), "X: 50.00  Y: 50.00");
    Wheel(off, -240);
    EXPECT_LT(Form->Scale(), in);
    EXPECT_EQ(MouseAt(off), under);

    Form->findChild<QAction*>(QStringLiteral("SdeZoomFit"))->trigger();
    EXPECT_EQ(Form->Scale(), 0);
    EXPECT_EQ(MouseAt(mid), "X: 50.00  Y: 50.00");
    Form->findChild<QAction*>(QStringLiteral("SdeZoomIn"))->trigger();
    const int bigger = Form->Scale();
    Form->findChild<QAction*>(QStringLiteral("SdeZoomOut"))->trigger();
    EXPECT_LT(Form->Scale(), bigger);
    // The toolbar zooms about the centre.
    EXPECT_EQ(MouseAt(mid), "X: 50.00  Y: 50.00");
}
