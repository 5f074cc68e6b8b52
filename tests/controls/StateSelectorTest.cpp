// The switching-state selector: its sizes and placement, the current cell,
// the pictures of the states, a click, and letting go of a line that goes.

#include "map/controls/MapStateSelector.h"
#include "map/controls/StateCells.h"

#include "ControlFixtures.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

TEST(StateCells, GridAndPanelSizes)
{
    const struct {
        int States;
        QSize Grid, Panel;
    } cases[] = {
        {1, {37, 37}, {49, 49}},   {3, {101, 37}, {113, 49}},  {7, {229, 37}, {241, 49}},
        {8, {229, 69}, {241, 81}}, {14, {229, 69}, {241, 81}}, {15, {229, 101}, {241, 113}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StateGridSize(c.States), c.Grid) << c.States;
        EXPECT_EQ(StatePanelSize(c.States), c.Panel) << c.States;
    }
}

TEST(StateCells, Placement)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize grid = StateGridSize(3), window = StatePanelSize(3);
    const struct {
        const char* Name;
        QRect Screen;
        QPoint At, Corner;
    } cases[] = {
        {"room enough", screen, {100, 100}, {100, 100}},
        {"20 pixels from the right edge", screen, {980, 100}, {980 - 113, 100}},
        {"grid just fits", screen, {1000 - 101, 100}, {899, 100}},
        {"near the bottom", screen, {100, 790}, {100, 790 - 49}},
        {"bottom-right corner", screen, {990, 790}, {990 - 113, 790 - 49}},
        {"a screen right of another", QRect(1000, 0, 800, 600), {1790, 10}, {1790 - 113, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StateSelectorPlace(c.Screen, c.At.x(), c.At.y(), grid, window), c.Corner)
            << c.Name;
}

TEST(StateCells, FittingInTheCell)
{
    const QRect cell(0, 0, 32, 32);
    const struct {
        QSize Picture;
        QRect Target;
    } cases[] = {
        {{12, 10}, {10, 11, 12, 10}},  // unscaled, centred
        {{24, 24}, {4, 4, 24, 24}},    // exactly the drawing area
        {{50, 20}, {4, 11, 24, 9}},    // wider: 24 wide, centred vertically
        {{20, 50}, {11, 4, 9, 24}},    // taller: 24 high, centred horizontally
        {{30, 30}, {4, 4, 24, 24}},    // square, larger
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitStatePicture(cell, c.Picture), c.Target)
            << c.Picture.width() << "x" << c.Picture.height();
}

// A page with one line of two nodes and its states; the page paints into an
// image window that counts the paints.
class StateSelectorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Page = Doc.Pages->Get(Doc.Pages->Add());
        Page->SetWindow(&Window, 0, 0, 100, 100);
        Level = Page->Levels->Get(Page->Levels->Add());
        Line = &AddLine(*Level, {{0, 0}, {100, 0}});
        Mark = AddBoxMark(Doc, 10, 10, 0x0000FF);
        Selector = std::make_unique<TMapStateSelector>();
    }
    void TearDown() override { Selector.reset(); }

    // n states; state `matching` (-1: none) holds the nodes' flags as they
    // are, the others the source bit flipped on node 0.
    void AddStates(int n, int matching)
    {
        const uint32_t first = Line->GetNode(0)->Flags(), second = Line->GetNode(1)->Flags();
        for (int s = 0; s < n; ++s)
            Line->Status->States.push_back(
                TCommState{Mark, {s == matching ? first : first ^ NodeSource, second}});
    }

    // The colour at a cell's margin (inside the cell, outside the mark).
    QRgb CellBackground(int row, int column)
    {
        const QImage grid = Selector->Form->grab().toImage();
        const QPoint corner = QPoint(StatePanelMargin + 2 + column * StateCellSize,
                                     StatePanelMargin + 2 + row * StateCellSize);
        return grid.pixel(corner + QPoint(1, 1)) & 0xFFFFFF;
    }

    TMapDocument Doc;
    TImageWindow Window;
    TMapPage* Page = nullptr;
    TMapComms* Level = nullptr;
    TMapComm* Line = nullptr;
    int Mark = -1;
    std::unique_ptr<TMapStateSelector> Selector;
};

TEST_F(StateSelectorFixture, NoStatesOpensNothing)
{
    Selector->Popup(Line, 100, 100);
    EXPECT_FALSE(Selector->Visible());
    EXPECT_EQ(Selector->Line(), nullptr);
}

TEST_F(StateSelectorFixture, SizesAndCurrentCell)
{
    const struct {
        int States, Matching;
        QSize Panel;
    } cases[] = {{1, 0, {49, 49}}, {8, -1, {241, 81}}, {7, 2, {241, 49}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.States);
        Line->Status->Clear();
        AddStates(c.States, c.Matching);
        Selector->Popup(Line, 50, 60);
        ASSERT_TRUE(Selector->Visible());
        EXPECT_EQ(Selector->Line(), Line);
        EXPECT_EQ(Selector->Form->size(), c.Panel);
        EXPECT_EQ(Selector->Form->pos(), QPoint(50, 60));
        EXPECT_EQ(Selector->CurrentCell(), c.Matching);
        for (int i = 0; i < c.States; ++i)
            EXPECT_EQ(CellBackground(i / 7, i % 7), i == c.Matching ? 0xCFFFCFu : 0xFFFFFFu) << i;
    }
    if (HasFailure())
        return;
    Selector->Form->grab().save(PicturePath("StateSelector.png"), "PNG");
}

TEST_F(StateSelectorFixture, ClickAppliesTracesClosesAndRepaints)
{
    AddStates(8, 0);
    Selector->Popup(Line, 10, 10);
    ASSERT_EQ(Selector->CurrentCell(), 0);
    // Cells after the last state are inert.
    Selector->GridClick(1, 3);
    EXPECT_TRUE(Selector->Visible());
    EXPECT_EQ(Line->Status->CurrentIndex(), 0);

    const int paints = Window.PaintCount;
    // A press on cell (1, 0), state 7, through the grid.
    QTest::mouseClick(reinterpret_cast<QWidget*>(Selector->Grid), Qt::LeftButton, {},
                      QPoint(2 + 10, 2 + StateCellSize + 10));
    EXPECT_FALSE(Selector->Visible());
    EXPECT_EQ(Selector->Line(), nullptr);
    EXPECT_EQ(Line->Status->CurrentIndex(), 1);  // states 1..7 are alike; 1 comes first
    ASSERT_TRUE(Line->GetNode(0)->Flags() & NodeSource);
    // The trace ran from the new source.
    EXPECT_TRUE(Line->GetNode(0)->Flags() & NodeEnergized);
    EXPECT_EQ(Window.PaintCount, paints + 1);
}

TEST_F(StateSelectorFixture, CellPictures)
{
    const int big = AddBoxMark(Doc, 40, 20, 0x0000FF);
    const int huge = AddBoxMark(Doc, 5000, 10, 0x0000FF);
    const int negative = Doc.Marks->Add();
    Doc.Marks->Get(negative)->AddPrimitive(MarkRectangle, -100, -100, 10, 10, 0, 0, 0, 0, 0,
                                           0x0000FF, 1);
    Line->Status->States = {TCommState{Mark, {0, 0}}, TCommState{big, {0, 0}},
                            TCommState{huge, {0, 0}}, TCommState{negative, {0, 0}},
                            TCommState{99, {0, 0}}};
    const QSize cell(StateCellSize, StateCellSize);
    const QRgb red = 0xFF0000, white = 0xFFFFFF;
    const auto at = [&](int state, int x, int y) {
        return StateCellImage(*Line, state, false, cell).pixel(x, y) & 0xFFFFFF;
    };
    // The small mark unscaled and centred: 12 x 12 at (10, 10).
    EXPECT_EQ(at(0, 15, 15), red);
    EXPECT_EQ(at(0, 8, 15), white);
    // The mark of its own size, 42 x 22, not the line's: 24 x 12 from (4, 10).
    EXPECT_EQ(at(1, 5, 15), red);
    EXPECT_EQ(at(1, 15, 8), white);
    EXPECT_EQ(at(1, 20, 14), red);
    // Too large, a negative size, a mark outside the library: empty cells.
    for (int state : {2, 3, 4}) {
        const QImage image = StateCellImage(*Line, state, state == 4, cell);
        const QRgb background = state == 4 ? 0xCFFFCF : white;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, background) << state;
    }
}

TEST_F(StateSelectorFixture, OutsideClickCloses)
{
    AddStates(3, 0);
    Selector->Popup(Line, 100, 100);
    ASSERT_TRUE(Selector->Visible());
    QTest::mouseClick(Selector->Form, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(Selector->Visible());
    EXPECT_EQ(Selector->Line(), nullptr);
}

TEST_F(StateSelectorFixture, LetsGoOfALineThatGoes)
{
    AddStates(3, 0);
    Selector->Popup(Line, 100, 100);
    Level->Delete(0);
    EXPECT_FALSE(Selector->Visible());
    EXPECT_EQ(Selector->Line(), nullptr);

    // The whole page.
    Line = &AddLine(*Level, {{0, 0}, {100, 0}});
    AddStates(3, 0);
    Selector->Popup(Line, 100, 100);
    Doc.Pages->Delete(0);
    EXPECT_FALSE(Selector->Visible());
    EXPECT_EQ(Selector->Line(), nullptr);
}

TEST(StateSelector, LetsGoOfADocumentThatGoes)
{
    TMapStateSelector selector;
    {
        TMapDocument doc;
        TMapPage& page = *doc.Pages->Get(doc.Pages->Add());
        TMapComms& level = *page.Levels->Get(page.Levels->Add());
        TMapComm& line = AddLine(level, {{0, 0}, {10, 0}});
        line.Status->States.push_back(TCommState{-1, {0, 0}});
        selector.Popup(&line, 10, 10);
        ASSERT_TRUE(selector.Visible());
    }
    EXPECT_FALSE(selector.Visible());
    EXPECT_EQ(selector.Line(), nullptr);
}

}  // namespace
