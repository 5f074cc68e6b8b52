// The element-collection window: its grid follows the chosen level, a click
// chooses (an empty cell chooses none), the close box and Esc cancel, and
// "Удалить" deletes the template under the mouse. Also the template preview
// it shares with the options window.
#include "converter/windows/CommList.h"
#include "converter/TemplatePreview.h"
#include "map/MapDocument.h"
#include "platform/Cp1251.h"

#include "ModalDriver.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// A library of levels with the given numbers of templates: template k of a
// level is a red polyline from (0, 0) to (10 + k, 10).
class TLibrary {
public:
    explicit TLibrary(std::initializer_list<int> counts)
    {
        int n = 0;
        for (int count : counts) {
            TMapComms& level = *Library().Get(Library().Add());
            level.Values.SetValue(LevelNameID, Cp1251(u8"Уровень ") + std::to_string(++n));
            for (int k = 0; k < count; ++k)
                AddLine(level, 10 + k, 10);
        }
    }
    static TMapComm& AddLine(TMapComms& level, int32_t w, int32_t h, int32_t x = 0, int32_t y = 0)
    {
        TMapComm& line = *level.Get(level.Add(0));
        line.Color = 0x0000FF;
        line.SetLineWidth(2);
        line.AddNode(x, y);
        line.AddNode(x + w, y + h);
        return line;
    }
    TMapCommLevels& Library() { return *Document.ElementLibrary; }
    TMapComms& Level(int i) { return *Library().Get(i); }

    TMapDocument Document;
};

QPoint CellCentre(QTableView* grid, int row, int column)
{
    return grid->visualRect(grid->model()->index(row, column)).center();
}

// Shows the window and lets the action act on it once it is up.
int ExecuteWith(TCommList& window, int& level, const std::function<void()>& action)
{
    TModalDriver driver([&](QWidget*) { action(); });
    const int result = window.Execute(-1, -1, level);
    EXPECT_TRUE(driver.Ran());
    return result;
}

TEST(CommListTest, GridRowsFollowTheLevel)
{
    TLibrary library({0, 7, 15});
    TCommList window;
    window.SetLibrary(&library.Library());
    EXPECT_EQ(window.LibList()->count(), 3);
    EXPECT_EQ(window.LibList()->itemText(1), QString::fromUtf8("Уровень 2"));
    EXPECT_EQ(library.Library().CurrentIndex, 0);
    const int rows[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        window.LibList()->setCurrentIndex(i);
        window.LibListSelect();
        EXPECT_EQ(library.Library().CurrentIndex, i);
        EXPECT_EQ(window.RowCount(), rows[i]) << "level " << i;
    }
    window.SetLibrary(nullptr);
    EXPECT_EQ(window.LibList()->count(), 0);
    EXPECT_EQ(window.RowCount(), 1);
}

// A click closes the window: the template of the cell, or -1 for a cell
// without one; the close box and Esc give "cancelled". The level shown is
// passed out in every case.
TEST(CommListTest, ClickChoosesAndClosingCancels)
{
    struct TCase {
        int Templates;
        std::function<void(TCommList&)> Act;
        int Result;
    };
    auto click = [](int row, int column) {
        return [=](TCommList& w) {
            QTest::mouseClick(w.ObjList()->viewport(), Qt::LeftButton, {},
                              CellCentre(w.ObjList(), row, column));
        };
    };
    const TCase cases[] = {
        {10, click(1, 2), 9},
        {9, click(1, 2), -1},
        {0, click(0, 0), -1},
        {10, [](TCommList& w) { QTest::keyClick(w.ObjList(), Qt::Key_Escape); }, CommListCancelled},
        {10, [](TCommList& w) { w.close(); }, CommListCancelled},
    };
    for (const TCase& c : cases) {
        TLibrary library({3, c.Templates});
        TCommList window;
        window.SetLibrary(&library.Library());
        window.LibList()->setCurrentIndex(1);
        window.LibListSelect();
        int level = -5;
        EXPECT_EQ(ExecuteWith(window, level, [&] { c.Act(window); }), c.Result);
        EXPECT_EQ(level, 1);
    }
}

TEST(CommListTest, WithoutALibraryEveryWayOutChoosesNothing)
{
    TCommList window;
    window.SetLibrary(nullptr);
    int level = 0;
    EXPECT_EQ(ExecuteWith(window, level,
                          [&] {
                              QTest::mouseClick(window.ObjList()->viewport(), Qt::LeftButton, {},
                                                CellCentre(window.ObjList(), 0, 3));
                          }),
              -1);
    EXPECT_EQ(level, -1);
}

// A right click makes the cell under the mouse current; "Удалить" deletes
// that template, and the rows of the grid stay.
TEST(CommListTest, DeleteRemovesTheTemplateUnderTheMouse)
{
    TLibrary library({9});
    TMapComms& level = library.Level(0);
    const TMapComm* third = level.Get(3);
    TCommList window;
    window.SetLibrary(&library.Library());
    int shown = -1;
    const int result = ExecuteWith(window, shown, [&] {
        window.ObjList()->setCurrentIndex(window.ObjList()->model()->index(0, 0));
        // The popup opens from the right click; it is closed at once and its
        // item triggered as the user would.
        QTimer::singleShot(0, [&] {
            QMenu* menu = window.PopupMenu1();
            EXPECT_TRUE(menu->isVisible());
            QAction* remove = menu->actions().at(0);
            EXPECT_EQ(remove->text(), QString::fromUtf8("Удалить"));
            EXPECT_FALSE(remove->icon().isNull());
            menu->hide();
            remove->trigger();
            EXPECT_EQ(level.Count(), 8);
            EXPECT_EQ(level.Get(2), third);
            EXPECT_EQ(window.RowCount(), 2);
            window.close();
        });
        const QPoint at = CellCentre(window.ObjList(), 0, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                window.ObjList()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(window.ObjList()->viewport(), &event);
    });
    EXPECT_EQ(result, CommListCancelled);
    EXPECT_EQ(level.Count(), 8);
}

TEST(CommListTest, PictureOfTheWindow)
{
    TLibrary library({12});
    TCommList window;
    window.SetLibrary(&library.Library());
    window.ObjList()->setCurrentIndex(window.ObjList()->model()->index(0, 1));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    image.save(QDir::current().absoluteFilePath("Windows_CommList.png"), "PNG");
    // The current cell is drawn on light green, the others on white, each with
    // its red line.
    const QRect current = window.ObjList()->visualRect(window.ObjList()->model()->index(0, 1));
    const QPoint origin = window.ObjList()->viewport()->mapTo(&window, QPoint(0, 0));
    EXPECT_EQ(image.pixelColor(origin + current.topLeft() + QPoint(2, 2)),
              QColor(0xCF, 0xFF, 0xCF));
    bool red = false;
    for (int y = current.top(); y <= current.bottom(); ++y)
        for (int x = current.left(); x <= current.right(); ++x)
            red = red || image.pixelColor(origin + QPoint(x, y)) == QColor(0xFF, 0, 0);
    EXPECT_TRUE(red);
}

// Where the picture of a template lands in a 48 x 48 cell.
TEST(TemplatePreviewTest, PlacementInTheCell)
{
    struct TCase {
        int64_t Width, Height;  // of the template's box
        QRect Expected;
    };
    const TCase cases[] = {
        {100, 20, QRect(4, 20, 40, 8)}, {30, 10, QRect(8, 18, 32, 12)},
        {20, 100, QRect(20, 4, 8, 40)}, {38, 38, QRect(4, 4, 40, 40)},
        {39, 0, QRect(4, 23, 40, 1)},  // 41 x 2 scaled to 40 x 1
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TemplatePreviewRect(QRect(0, 0, 48, 48), c.Width + 2, c.Height + 2), c.Expected)
            << c.Width << " x " << c.Height;
    EXPECT_EQ(TemplatePreviewRect(QRect(96, 48, 48, 48), 32, 12), QRect(104, 66, 32, 12));
}

// The line at its own coordinates: a box far from the origin, or a picture
// over 4096 pixels a side, leaves only the background.
TEST(TemplatePreviewTest, OnlyTheBackgroundWhenNothingLandsInThePicture)
{
    TLibrary library({0});
    TMapComms& level = library.Level(0);
    auto painted = [](const TMapComm& line) {
        const QImage image = TemplatePreview(line, QSize(48, 48), 0xFFFFFF);
        int count = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                count += image.pixelColor(x, y) != Qt::white;
        return count;
    };
    EXPECT_GT(painted(TLibrary::AddLine(level, 30, 10)), 0);
    EXPECT_EQ(painted(TLibrary::AddLine(level, 30, 10, 50, 0)), 0);
    EXPECT_EQ(painted(TLibrary::AddLine(level, 5000, 10)), 0);
    const QImage green =
        TemplatePreview(TLibrary::AddLine(level, 5000, 10), QSize(48, 48), 0xCFFFCF);
    EXPECT_EQ(green.pixelColor(24, 24), QColor(0xCF, 0xFF, 0xCF));
}

}  // namespace
