// The map control: size, map points, panning, clicks and their order, paints,
// the document it owns and the tool windows of the process.

#include "map/controls/Urbano.h"
#include "map/controls/LoadProgressBox.h"
#include "map/controls/MapFind.h"
#include "map/controls/MapLayersEdit.h"
#include "map/controls/MapNavigate.h"
#include "map/controls/MapStateSelector.h"
#include "map/controls/SpinEdit.h"
#include "platform/RecordingDC.h"

#include "ControlFixtures.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// A page at zoom 100 with origin (0, 0): a square object from (100, 100) to
// (200, 200) on layer 0 and a diagonal line from (100, 100) to (300, 300) with
// three stored states on level 0; they overlap at (150, 150).
class UrbanoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Control = std::make_unique<TUrbano>();
        Control->resize(400, 300);
        Control->show();
        // show() returns before the window is on the screen. The paint counts and the selector's
        // screen position need a window that is really there.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Control.get()));
        TMapDocument& doc = *Control->Document;
        // These raw pointers lead into the control's document. Assigning FileName may replace that
        // document, after which Page, Layer, Object, Level and Line must not be used.
        Page = doc.Pages->Current();
        // At zoom 100 and origin (0, 0) a pixel and a map unit coincide, so click positions can be
        // read directly as map coordinates.
        Page->SetScale(100);
        Page->SetOffset(0, 0);
        Layer = Page->GetLayer(Page->AddLayer());
        Object = &AddSquare(*Layer, 100, 100, 100);
        Level = Page->Levels->Get(Page->Levels->Add());
        Line = &AddLine(*Level, {{100, 100}, {300, 300}});
        const int mark = AddBoxMark(doc, 10, 10, 0x00FF00);
        // State 0 has zeros in both entries; states 1 and 2 have NodeSource in both.
        for (int s = 0; s < 3; ++s)
            Line->Status->States.push_back(
                TCommState{mark, std::vector<uint32_t>(2, s == 0 ? 0u : uint32_t(NodeSource))});
    }
    void TearDown() override
    {
        // The selector belongs to the process and exists as long as some control does. It is
        // hidden while the pointer is still good, because destroying the last control sets it to
        // null.
        if (MapStateSelector)
            MapStateSelector->Form->hide();
        Control.reset();
    }

    std::unique_ptr<TUrbano> Control;
    TMapPage* Page = nullptr;
    TMapObjects* Layer = nullptr;
    TMapObject* Object = nullptr;
    TMapComms* Level = nullptr;
    TMapComm* Line = nullptr;
};

TEST_F(UrbanoFixture, StartsAsTheControlSays)
{
    EXPECT_EQ(Control->FileName(), "");
    // Read by name through Qt's property system, the way a form designer or a script would reach
    // them.
    EXPECT_EQ(Control->property("Proxy").toString(), "");
    EXPECT_EQ(Control->property("ProxyPort").toInt(), 0);
    EXPECT_EQ(Control->property("HTTPCaching").toBool(), true);
    EXPECT_EQ(Control->property("CommStateSelector").toBool(), false);
    EXPECT_EQ(Control->property("FindDialog").toBool(), false);
    EXPECT_EQ(Control->LoadProgress(), 100);
    EXPECT_EQ(Control->Document->Pages->Count(), 1);
    EXPECT_FALSE(Control->OnMapMove || Control->OnMapMouseMove || Control->OnMapMouseDown ||
                 Control->OnMapMouseUp || Control->OnMapObjectClick || Control->OnCommObjectClick);
    EXPECT_NE(MapFind, nullptr);
    EXPECT_NE(MapStateSelector, nullptr);
    EXPECT_FALSE(MapFind->get_Visible());
    EXPECT_FALSE(MapStateSelector->Visible());
    // The layers editor of the process is read-only and shows the page.
    auto* layersEdit = dynamic_cast<TMapLayersEdit*>(MapLayersEdit);
    // The global is reached through a base type here, so the cast has to succeed before the
    // editor's own methods can be checked.
    ASSERT_NE(layersEdit, nullptr);
    EXPECT_TRUE(layersEdit->ReadOnly());
    EXPECT_EQ(layersEdit->ShownPage(), Page);
    EXPECT_FALSE(Control->property("LayersEdit").toBool());
    // The property has no state apart from the window: setting it shows the editor, and the getter
    // reports what is visible.
    Control->setProperty("LayersEdit", true);
    EXPECT_TRUE(layersEdit->get_Visible());
    EXPECT_TRUE(Control->get_LayersEdit());
    Control->set_LayersEdit(false);
    EXPECT_FALSE(layersEdit->get_Visible());
    // Its visibility events paint the map.
    QCoreApplication::processEvents();
    // Taken after the event queue is drained, so renders still pending from the steps above do not
    // count.
    const int renders = Control->RenderCount();
    layersEdit->OnMapVisibleChange(nullptr);
    layersEdit->OnCommsVisibleChange(nullptr);
    QCoreApplication::processEvents();
    // Two events but one more render: both requests fall in the same turn of the event loop and
    // are merged.
    EXPECT_EQ(Control->RenderCount(), renders + 1);

    // Too small a size is held at 300 x 200; the document's view follows.
    Control->resize(299, 150);
    QCoreApplication::processEvents();
    // Each side is held separately: 299 becomes 300 and 150 becomes 200.
    EXPECT_EQ(Control->size(), QSize(300, 200));
    EXPECT_EQ(Page->ViewWidth, 300);
    EXPECT_EQ(Page->ViewHeight, 200);
}

TEST_F(UrbanoFixture, MapPointsOfPixels)
{
    // A map point is the origin plus pixel * 100 / zoom. At zoom 50, pixel 21 gives 42, hence
    // 2042. At zoom 300, pixel -5 gives -500 / 300 = -1, hence -2001, where rounding down would
    // give -2002. The quotient is cut before the origin is added: pixel 2 over origin -1000 stays
    // at -1000, while cutting the sum -999.33 would give -999.
    const struct {
        int Zoom, OriginX, OriginY, X, Y;
        int64_t MapX, MapY;
    } cases[] = {
        {50, 1000, 2000, 10, 21, 1020, 2042},
        {300, 1000, 2000, 10, 10, 1003, 2003},
        {100, 0, 0, 399, 299, 399, 299},
        // Quotients truncate toward zero, also left of and above the window.
        {300, -1000, -2000, -2, -5, -1000, -2001},
        {300, -1000, -2000, 2, 5, -1000, -1999},
        {7, 0, 0, 1, 1, 14, 14},
    };
    std::vector<std::string> log;
    Control->OnMapMouseMove = [&](TUrbano* s, TShiftState, int64_t x, int64_t y) {
        EXPECT_EQ(s, Control.get());
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    Control->OnMapMouseDown = [&](TUrbano*, Qt::MouseButton, TShiftState, int64_t x, int64_t y) {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    Control->OnMapMouseUp = [&](TUrbano*, Qt::MouseButton, TShiftState, int64_t x, int64_t y) {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    for (const auto& c : cases) {
        Page->SetScale(c.Zoom);
        Page->SetOffset(c.OriginX, c.OriginY);
        log.clear();
        const QPoint at(c.X, c.Y);
        // A move without a button does not pan, so the origin set for this row still holds for the
        // press and the release, and all three events must report the same point.
        Move(*Control, Qt::NoButton, at);
        Press(*Control, Qt::LeftButton, at);
        Release(*Control, Qt::LeftButton, at);
        const std::string p = std::to_string(c.MapX) + "," + std::to_string(c.MapY);
        EXPECT_EQ(log, (std::vector<std::string>{"move " + p, "down " + p, "up " + p}))
            << "zoom " << c.Zoom << " pixel " << c.X << "," << c.Y;
    }
}

TEST_F(UrbanoFixture, SubUnitPanAddsUp)
{
    // One pixel is a third of a map unit. Converting each one-pixel move by itself would give 0
    // every time and the map would never move, so the distance has to be carried over between
    // moves.
    Page->SetScale(300);
    Page->SetOffset(1000, 2000);
    std::vector<int> originX;
    int moves = 0, mouseMoves = 0;
    Control->OnMapMove = [&](TUrbano*, TMapPage* page) {
        EXPECT_EQ(page, Page);
        ++moves;
    };
    Control->OnMapMouseMove = [&](TUrbano*, TShiftState, int64_t, int64_t) { ++mouseMoves; };
    Press(*Control, Qt::RightButton, {100, 100});
    for (int x = 101; x <= 109; ++x) {
        Move(*Control, Qt::RightButton, {x, 100});
        originX.push_back(Page->OffsetX);
    }
    // One map unit every third pixel; y never moved.
    EXPECT_EQ(originX, (std::vector<int>{1000, 1000, 999, 999, 999, 998, 998, 998, 997}));
    EXPECT_EQ(Page->OffsetY, 2000);
    // The event comes with each of the nine moves, also with the six that leave the origin
    // unchanged.
    EXPECT_EQ(moves, 9);
    // While the map pans, the plain mouse move event is held back.
    EXPECT_EQ(mouseMoves, 0);
    Release(*Control, Qt::RightButton, {109, 100});

    // Without a held button (or with the left one) the map does not pan.
    Move(*Control, Qt::RightButton, {150, 150});
    EXPECT_EQ(Page->OffsetX, 997);
    Press(*Control, Qt::LeftButton, {150, 150});
    Move(*Control, Qt::LeftButton, {190, 190});
    EXPECT_EQ(Page->OffsetX, 997);
}

TEST_F(UrbanoFixture, ClicksAndTheirOrder)
{
    // Which click events are assigned for a row: both, the line event alone, or neither.
    enum THandlers { All, CommOnly, SelectorOnly };
    // The points are chosen from the fixture's shapes. (150, 150) lies on the line and inside the
    // square, (180, 120) inside the square but off the line, (250, 250) on the line beyond the
    // square, and (350, 20) on neither. Where both are hit the line wins, and hiding its level
    // lets the click through to the square.
    const struct {
        const char* Name;
        THandlers Handlers;
        bool Selector;
        bool LevelHidden, LayerHidden;
        Qt::MouseButton Button;
        QPoint At;
        // The pointer moves five pixels right and down between press and release, and the release
        // is sent from the new place.
        bool Drag;
        // The expected order. Mouse up comes before the click event, and "line with selector"
        // means that the selector was already open when the click handler ran.
        std::vector<std::string> Log;
    } cases[] = {
        {"line over object",
         All,
         false,
         false,
         false,
         Qt::LeftButton,
         {150, 150},
         false,
         {"down", "up", "line"}},
        {"object alone",
         All,
         false,
         false,
         false,
         Qt::LeftButton,
         {180, 120},
         false,
         {"down", "up", "object"}},
        {"nothing there",
         All,
         false,
         false,
         false,
         Qt::LeftButton,
         {350, 20},
         false,
         {"down", "up"}},
        {"right click opens the selector first",
         All,
         true,
         false,
         false,
         Qt::RightButton,
         {250, 250},
         false,
         {"down", "up", "line with selector"}},
        {"left click opens no selector",
         All,
         true,
         false,
         false,
         Qt::LeftButton,
         {250, 250},
         false,
         {"down", "up", "line"}},
        {"selector off",
         All,
         false,
         false,
         false,
         Qt::RightButton,
         {250, 250},
         false,
         {"down", "up", "line"}},
        {"a drag clicks nothing",
         All,
         true,
         false,
         false,
         Qt::RightButton,
         {250, 250},
         true,
         {"down", "up"}},
        {"hidden level",
         All,
         false,
         true,
         false,
         Qt::LeftButton,
         {150, 150},
         false,
         {"down", "up", "object"}},
        {"hidden level, line alone",
         All,
         false,
         true,
         false,
         Qt::LeftButton,
         {250, 250},
         false,
         {"down", "up"}},
        {"hidden layer",
         All,
         false,
         false,
         true,
         Qt::LeftButton,
         {180, 120},
         false,
         {"down", "up"}},
        {"only the line event: a line",
         CommOnly,
         false,
         false,
         false,
         Qt::LeftButton,
         {250, 250},
         false,
         {"down", "up", "line"}},
        {"only the line event: an object",
         CommOnly,
         false,
         false,
         false,
         Qt::LeftButton,
         {180, 120},
         false,
         {"down", "up"}},
        {"no click event, selector on",
         SelectorOnly,
         true,
         false,
         false,
         Qt::RightButton,
         {250, 250},
         false,
         {"down", "up", "selector"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> log;
        // One control serves all rows, so each sets the selector, the visibility flags and the
        // handlers again; a selector left open by an earlier row would falsify the log.
        MapStateSelector->Form->hide();
        Control->CommStateSelector = c.Selector;
        Level->Visible = !c.LevelHidden;
        Layer->Visible = !c.LayerHidden;
        Control->OnMapMouseDown = [&](TUrbano*, Qt::MouseButton b, TShiftState s, int64_t,
                                      int64_t) {
            EXPECT_EQ(b, c.Button);
            EXPECT_TRUE(s.Buttons.testFlag(c.Button));
            log.push_back("down");
        };
        Control->OnMapMouseUp = [&](TUrbano*, Qt::MouseButton b, TShiftState, int64_t, int64_t) {
            EXPECT_EQ(b, c.Button);
            log.push_back("up");
        };
        // Both are cleared first because a handler left from the previous row refers to that row's
        // log, which no longer exists.
        Control->OnCommObjectClick = nullptr;
        Control->OnMapObjectClick = nullptr;
        if (c.Handlers != SelectorOnly)
            Control->OnCommObjectClick = [&](TUrbano*, Qt::MouseButton, TShiftState,
                                             TMapComm* line) {
                EXPECT_EQ(line, Line);
                // Visibility is read inside the handler: after the release it could not tell
                // whether the window opened before or after the event.
                log.push_back(MapStateSelector->Visible() ? "line with selector" : "line");
            };
        if (c.Handlers == All)
            Control->OnMapObjectClick = [&](TUrbano*, Qt::MouseButton, TShiftState,
                                            TMapObject* object) {
                EXPECT_EQ(object, Object);
                log.push_back("object");
            };
        Press(*Control, c.Button, c.At);
        if (c.Drag)
            Move(*Control, c.Button, c.At + QPoint(5, 5));
        Release(*Control, c.Button, c.Drag ? c.At + QPoint(5, 5) : c.At);
        // With no click handler there is nobody to write the entry, so the test adds it once the
        // release has been handled.
        if (c.Handlers == SelectorOnly && MapStateSelector->Visible())
            log.push_back("selector");
        EXPECT_EQ(log, c.Log);
        // Matches both "selector" and "line with selector"; in those rows the selector must hold
        // the clicked line.
        if (c.Log.back().find("selector") != std::string::npos) {
            EXPECT_EQ(MapStateSelector->Line(), Line);
            // At the pointer's screen position.
            const QPoint at = Control->mapToGlobal(c.At);
            EXPECT_EQ(MapStateSelector->Form->pos(), at);
        }
    }
}

TEST_F(UrbanoFixture, DoubleClickAndKeysHeld)
{
    std::vector<std::string> log;
    Control->OnMapMouseDown = [&](TUrbano*, Qt::MouseButton b, TShiftState s, int64_t, int64_t) {
        log.push_back(std::string("down") + (s.Keys.testFlag(Qt::ControlModifier) ? " ctrl" : ""));
    };
    // The button that changed comes first, then the buttons held after the event: left while
    // pressed, none once released.
    SendMouse(*Control, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 10},
              Qt::ControlModifier);
    SendMouse(*Control, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {10, 10});
    // Qt sends this event in place of the second press. It has to raise the mouse down event as a
    // press does, or the second click of a fast pair would be lost.
    SendMouse(*Control, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {10, 10});
    SendMouse(*Control, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"down ctrl", "down"}));
}

TEST_F(UrbanoFixture, ManyPaintsInOneTurnRenderOnce)
{
    // Showing the window leaves paints in the queue; they are worked off first so that the count
    // starts from rest.
    QCoreApplication::processEvents();
    const int before = Control->RenderCount();
    for (int i = 0; i < 20; ++i) {
        // Forty requests in all, half through the control and half through the page, must share a
        // single render.
        Control->Paint();
        Page->Paint();
    }
    // Asking for a paint draws nothing yet; the work waits for the event loop.
    EXPECT_EQ(Control->RenderCount(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(Control->RenderCount(), before + 1);
    // The square shows in the back buffer at its pixels.
    EXPECT_NE(Control->BackBuffer().pixel(150, 120), Control->BackBuffer().pixel(350, 20));
}

TEST_F(UrbanoFixture, EmptyNameGivesANewDocumentUnpainted)
{
    QCoreApplication::processEvents();
    const int before = Control->RenderCount();
    // Kept for its address alone and never dereferenced, since the assignment below replaces the
    // document.
    const TMapDocument* old = Control->Document.get();
    Control->set_FileName("");
    QCoreApplication::processEvents();
    EXPECT_NE(Control->Document.get(), old);
    EXPECT_EQ(Control->Document->Pages->Count(), 1);
    EXPECT_EQ(Control->Document->Pages->Current()->LayerCount(), 0);
    // Events have been processed and still nothing was rendered: an empty name does not ask for a
    // paint, so a caller who wants the blank map shown has to call Paint.
    EXPECT_EQ(Control->RenderCount(), before);
}

TEST_F(UrbanoFixture, LocalFileLoadsAndCentres)
{
    QTemporaryDir folder;
    const QString name = folder.filePath("local.kiv");
    Page->SetOffset(0, 0);
    ASSERT_EQ(Control->Document->SaveToFile(name), MapFileOK);
    // Puts an empty document in between, so the layer and object found afterwards must have come
    // from the file.
    Control->set_FileName("");
    Control->set_FileName(name);
    // Fetched anew, because the fixture's Page went with the document that was replaced.
    const TMapPage& page = *Control->Document->Pages->Current();
    ASSERT_EQ(page.LayerCount(), 1);
    EXPECT_EQ(page.GetLayer(0)->Count(), 1);
    // The content (100, 100)-(300, 300) has its centre (200, 200) in the
    // middle of the 400 x 300 view.
    EXPECT_EQ(page.OffsetX, 200 - 200);
    // This comes to 50, while OffsetX comes to 0, the value it had before saving. The vertical
    // offset is therefore the one that shows the view was really centred.
    EXPECT_EQ(page.OffsetY, 200 - 150);

    // A file that cannot be read: the reader's own words, nothing more.
    std::vector<std::string> messages;
    SetMapMessageSink([&](const std::string& text) { messages.push_back(text); });
    Control->set_FileName(folder.filePath("missing.kiv"));
    // Removed before the assertions: a failing ASSERT returns at once, and the sink would be left
    // holding a reference to a vector that is gone.
    SetMapMessageSink(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 looks at the start alone, so the message must begin with these words;
    // more text may follow.
    EXPECT_EQ(messages[0].rfind(Cp1251(u8"Ошибка открытия файла"), 0), 0u);
    // A file that cannot be opened leaves the document loaded before it in place.
    EXPECT_EQ(Control->Document->Pages->Current()->GetLayer(0)->Count(), 1);
}

TEST_F(UrbanoFixture, FindFocusedCentresTheView)
{
    Page->SetScale(50);
    // Called directly with no sender, in place of the find window. The view must end with its
    // middle on (10000, 20000), so the origin is (9600, 19700).
    Control->OnFindFocused(nullptr, 10000, 20000);
    // Half the 400 x 300 view is 400 x 300 map units at zoom 50.
    EXPECT_EQ(Page->OffsetX, 10000 - 400);
    EXPECT_EQ(Page->OffsetY, 20000 - 300);
}

TEST_F(UrbanoFixture, FindDialogAndPage)
{
    // Without arguments the dialog works on the control's current page; the other form, used
    // below, takes a page and a screen position.
    Control->ShowFindDialog();
    EXPECT_TRUE(Control->get_FindDialog());
    EXPECT_EQ(MapFind->Page(), Page);
    MapFind->Form()->hide();
    // The window was hidden behind the control's back, and the property still follows, so it
    // reports the real visibility and not a flag of its own.
    EXPECT_FALSE(Control->property("FindDialog").toBool());
    Control->SetFindPage(nullptr);
    EXPECT_EQ(MapFind->Page(), nullptr);
    Control->ShowFindDialog(Page, 200, 100);
    EXPECT_EQ(MapFind->Form()->pos(), QPoint(200, 100));
    MapFind->Form()->hide();
    // A new document lets the find window go of the old page.
    Control->set_FileName("");
    // The find window outlives the page it searched, so it must drop its pointer when the document
    // is replaced.
    EXPECT_EQ(MapFind->Page(), nullptr);
}

TEST(Urbano, ToolWindowsAreOneSetPerProcess)
{
    // On the heap so that it can be destroyed before the test ends. The test does without the
    // fixture, whose own control would keep the tool windows alive.
    auto first = std::make_unique<TUrbano>();
    TMapFind* find = MapFind;
    TMapStateSelector* selector = MapStateSelector;
    ASSERT_NE(find, nullptr);
    {
        // A second control shares the set and leaves it when it goes.
        TUrbano second;
        EXPECT_EQ(MapFind, find);
        EXPECT_EQ(MapStateSelector, selector);
    }
    // Destroying one of two controls must not take the shared windows with it.
    EXPECT_EQ(MapFind, find);
    // The find window centres the first control's view.
    MapFind->OnFocused(nullptr, 5000, 5000);
    EXPECT_EQ(first->Document->Pages->Current()->OffsetX, 5000 - first->width() / 2);
    first.reset();
    // The last control to go takes the set along and nulls the globals, so code that uses them has
    // to check first, as the fixture's TearDown does.
    EXPECT_EQ(MapFind, nullptr);
    EXPECT_EQ(MapStateSelector, nullptr);
    EXPECT_EQ(MapLayersEdit, nullptr);
}

TEST(Urbano, DestroyedControlLeavesItsNavigators)
{
    // Declared outside the block so that the navigators outlive the control, the order of
    // destruction in which a stale pointer would matter.
    TMapNavigate x, y;
    {
        TUrbano control;
        control.set_XNavigator(&x);
        control.set_YNavigator(&y);
        // Assigning a navigator to the control also sets the navigator's pointer back to it.
        EXPECT_EQ(x.Map, &control);
        EXPECT_EQ(y.NavigatorTyp(), 2);
    }
    // The destructor has to clear the pointers back, or the change of value below would call into
    // a destroyed control.
    EXPECT_EQ(x.Map, nullptr);
    EXPECT_EQ(y.Map, nullptr);
    // A change of a box goes nowhere now.
    x.DegreesEdit->SetValue(5);
}

TEST(LoadProgressBox, Geometry)
{
    TRecordingDC dc;
    // The recording device keeps the calls in order, so the picture can be checked without a
    // screen or any pixels.
    DrawLoadProgress(dc, 400, 300, 37);
    ASSERT_EQ(dc.Calls.size(), 4u);
    const auto& box = dc.Calls[0];
    EXPECT_EQ(box.Kind, TDrawCall::TKind::Rectangle);
    // Placed about the view's centre (200, 150): 70 to either side, 55 above and 40 below.
    EXPECT_EQ(box.Points, (std::vector<TPoint>{{130, 95}, {270, 190}}));
    EXPECT_EQ(box.Brush.Color, 0xAFAFAFu);
    EXPECT_EQ(box.Pen.Color, 0u);
    EXPECT_EQ(dc.Calls[1].Points, (std::vector<TPoint>{{148, 140}, {252, 160}}));
    const auto& bar = dc.Calls[2];
    EXPECT_EQ(bar.Kind, TDrawCall::TKind::FillRect);
    // One pixel for each percent: 37 percent runs from 150 to 187, and 100 would end at 250, two
    // pixels inside the frame that ends at 252.
    EXPECT_EQ(bar.Points, (std::vector<TPoint>{{150, 142}, {187, 158}}));
    EXPECT_EQ(bar.Brush.Color, 0x0000FFu);
    const auto& text = dc.Calls[3];
    EXPECT_EQ(text.Kind, TDrawCall::TKind::TextOut);
    EXPECT_EQ(text.Points, (std::vector<TPoint>{{145, 120}}));
    EXPECT_EQ(text.Text, LoadProgressText());
    EXPECT_EQ(text.TextColor, 0xFFFFFFu);
    EXPECT_EQ(text.BkMode, TBkMode::Transparent);
    // Odd sizes halve toward zero.
    TRecordingDC odd;
    DrawLoadProgress(odd, 301, 201, 0);
    // 301 / 2 is 150 and 201 / 2 is 100, so the box runs from 80 to 220 across and from 45 to 140
    // down.
    EXPECT_EQ(odd.Calls[0].Points, (std::vector<TPoint>{{80, 45}, {220, 140}}));
}

}  // namespace
