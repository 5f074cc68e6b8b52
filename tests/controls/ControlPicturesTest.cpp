// Pictures of the map control's windows as a user sees them: the control with
// the progress box of a running download, the find window with results and a
// navigator pair beside the map.

#include "map/controls/MapDownload.h"
#include "map/controls/MapFind.h"
#include "map/controls/MapNavigate.h"
#include "map/controls/SpinEdit.h"
#include "map/controls/Urbano.h"

#include "ControlFixtures.h"
#include "LoopbackServer.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A street of houses and a feeder along it.
void FillStreet(TMapPage& page)
{
    TMapObjects& houses = *page.GetLayer(page.AddLayer());
    houses.Values.SetValue(LayerNameID, Cp1251(u8"Дома"));
    // Squares of side 30 every 45 units: the first spans x 20 to 50 and the last 335 to 365, all
    // above the feeder at y = 100. The find test counts on there being eight.
    for (int i = 0; i < 8; ++i) {
        TMapObject& house = AddSquare(houses, 20 + i * 45, 40, 30);
        house.SetColor(0x80C0E0);
        house.Values.SetValue(ObjectNameID, Cp1251(u8"Дом ") + std::to_string(i + 1));
        house.Values.SetValue(ObjectCaptionID, std::to_string(i + 1));
    }
    TMapComms& level = *page.Levels->Get(page.Levels->Add());
    level.Values.SetValue(LevelNameID, "10 kV");
    TMapComm& feeder = AddLine(level, {{10, 100}, {380, 100}, {380, 200}});
    feeder.Color = 0x0000C0;
    feeder.SetLineWidth(3);
}

TEST(ControlPictures, ProgressBoxDuringADownload)
{
    QTemporaryDir data;
    // Points the user's data folder at the temporary one, which is deleted with its contents when
    // the test ends.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    std::vector<std::string> messages;
    SetMapMessageSink([&](const std::string& text) { messages.push_back(text); });
    TUrbano control;
    control.resize(400, 300);
    FillStreet(*control.Document->Pages->Current());
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));

    TLoopbackServer server;
    // The head promises 1000 bytes, but only 370 go at once and the other 630 after 400 ms, so
    // progress stands at 37 percent in between.
    server.Answers = {TAnswer{
        {{AnswerHead(200, "OK", 1000) + QByteArray(370, 'x'), 0}, {QByteArray(630, 'y'), 400}},
        true}};
    QImage shot;
    // Set before the download starts, because set_FileName returns only when it is over; 200 ms
    // falls within the server's pause. The null check on the picture below shows that the timer
    // fired in time.
    QTimer::singleShot(200, &control, [&] {
        EXPECT_EQ(control.LoadProgress(), 37);
        shot = control.grab().toImage();
    });
    control.set_FileName(server.Url("/picture.kiv"));
    // The sink refers to the local messages, so it must be gone before they are.
    SetMapMessageSink(nullptr);
    qunsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(shot.isNull());
    // The box's grey and the bar's red stand where they are drawn.
    EXPECT_EQ(shot.pixel(140, 100) & 0xFFFFFF, 0xAFAFAFu);
    // The mask drops the alpha byte. At 37 percent the bar has passed x = 160 but not x = 200, the
    // middle of the control.
    EXPECT_EQ(shot.pixel(160, 150) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(200, 150) & 0xFFFFFF, 0xAFAFAFu);
    EXPECT_TRUE(shot.save(PicturePath("UrbanoProgress.png"), "PNG"));
}

TEST(ControlPictures, FindWindowWithResults)
{
    TUrbano control;
    FillStreet(*control.Document->Pages->Current());
    control.ShowFindDialog(control.Document->Pages->Current(), 50, 50);
    MapFind->SearchMemo->setPlainText(U(u8"ДОМ"));
    MapFind->FindClick();
    // One result per house: the upper-case text matches the names whatever their case, and the
    // layer name, which also contains it, adds none.
    ASSERT_EQ(MapFind->ResultCount(), 8);
    QWidget& form = *MapFind->Form();
    QTest::qWaitForWindowExposed(&form);
    EXPECT_TRUE(form.grab().save(PicturePath("MapFind_Results.png"), "PNG"));
    // The first picture shows the tab that the search left open; the criteria need their tab
    // chosen.
    MapFind->Tabs->setCurrentIndex(0);
    EXPECT_TRUE(form.grab().save(PicturePath("MapFind_Criteria.png"), "PNG"));
    form.hide();
}

TEST(ControlPictures, NavigatorPair)
{
    // The layouts make the navigators and the control children of this window, which deletes them.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QHBoxLayout;
    auto* x = new TMapNavigate;
    auto* y = new TMapNavigate;
    row->addWidget(x);
    row->addWidget(y);
    row->addStretch();
    layout->addLayout(row);
    auto* control = new TUrbano;
    layout->addWidget(control);
    FillStreet(*control->Document->Pages->Current());
    control->set_XNavigator(x);
    control->set_YNavigator(y);
    TMapPage& page = *control->Document->Pages->Current();
    int32_t ox = 0, oy = 0;
    // An integer zero has no sign, so the minus is on the minutes: 0 degrees and -30 minutes is
    // half a degree below zero, which the X navigator must show as "-0".
    page.GeoToMap(0, -30, 0, 55, 45, 20, ox, oy);
    page.SetOffset(ox, oy);
    // Called after SetOffset, so that the fields show the new position.
    x->ShowCoord();
    y->ShowCoord();
    EXPECT_EQ(x->DegreesEdit->text(), "-0");
    window.resize(460, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.grab().save(PicturePath("MapNavigate_Pair.png"), "PNG"));
}

}  // namespace
