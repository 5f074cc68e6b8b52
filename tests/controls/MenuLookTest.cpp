/*
 * Checks how menus look at two levels. The drawing functions are first run on a canvas that
 * records each call as a line of text, and the lines are compared in order, since later calls
 * paint over earlier ones. Real Qt menus are then given the style, shown, grabbed into an image
 * and checked at single pixels chosen to miss the text. Canvas colours are written with blue in
 * the high byte, so 0xFFE0E0 there is qRgb(224, 224, 255) in the image.
 */
#include "map/controls/MenuLook.h"
#include "map/controls/MenuStyle.h"

#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <string>
#include <vector>

namespace {

QString W(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(MenuLook, AcceleratorMarks)
{
    // A single mark is dropped and a double one becomes one "&", read from left to right: in
    // "&&&x" the first two give "&" and the third is dropped before x. A mark at the very end has
    // no letter to follow and is dropped as well.
    const struct {
        const char* Caption;
        const char* Text;
    } cases[] = {
        {"Сохранить KIV", "Сохранить KIV"},
        {"&Открыть SDE", "Открыть SDE"},
        {"Вы&ход", "Выход"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"End&", "End"},
        {"&&&x", "&x"},
        {"&", ""},
        {"", ""},
        {"-", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripAccelerators(W(c.Caption)), W(c.Text)) << c.Caption;
}

// The gutter is drawn after the text and before the marks in every item.
const std::string kGutter = "Rectangle (0,40)-(20,59) pen 0xFFE0E0 1 brush 0xFFE0E0";

// One item with its state and the full list of calls expected for it; an extra, lacking or
// reordered call fails the case.
struct TItemCase {
    const char* Name;
    TMenuItemView Item;
    bool Selected;
    std::vector<std::string> Calls;
};

// All but the caption keeps its default, so a case states just what makes it differ from a plain
// item.
TMenuItemView Item(const char* caption)
{
    TMenuItemView item;
    item.Caption = W(caption);
    return item;
}

// Takes the item by value and returns the changed copy, which lets a case be written as one
// expression. The parameter is a plain function pointer, so the lambdas cannot capture anything.
TMenuItemView With(TMenuItemView item, void (*change)(TMenuItemView&))
{
    change(item);
    return item;
}

TEST(MenuLook, DropDownItems)
{
    // Items in the rectangle (0, 40)-(150, 59); the recording canvas's text is
    // 6 pixels a character, so "Ctrl+S" is 36 wide and starts at 150 - 5 - 36.
    const std::vector<TItemCase> cases = {
        {"plain",
         Item("Сохранить KIV"),
         false,
         {"TextRect (0,40)-(150,59) at (28,40) \"Сохранить KIV\" font 0x000000 brush 0xFFFFFF",
          kGutter}},
        {"accelerator dropped, selected",
         Item("&Открыть SDE"),
         true,
         {"TextRect (0,40)-(150,59) at (28,40) \"Открыть SDE\" font 0x000000 brush 0xFF7070",
          kGutter}},
        {"enabled with a shortcut",
         With(Item("Сохранить"), [](TMenuItemView& i) { i.Shortcut = QStringLiteral("Ctrl+S"); }),
         false,
         {"TextRect (0,40)-(150,59) at (28,40) \"Сохранить\" font 0x000000 brush 0xFFFFFF",
          "TextOut (109,40) \"Ctrl+S\" font 0x000000 brush 0xFFFFFF", kGutter}},
        {"disabled with a shortcut",
         With(Item("Сохранить"),
              [](TMenuItemView& i) {
                  i.Shortcut = QStringLiteral("Ctrl+S");
                  // Disabling greys both texts to 0x9F9F9F; the shortcut stays at x 109, which is
                  // 150 - 5 - 36.
                  i.Enabled = false;
              }),
         false,
         {"TextRect (0,40)-(150,59) at (28,40) \"Сохранить\" font 0x9F9F9F brush 0xFFFFFF",
          "TextOut (109,40) \"Ctrl+S\" font 0x9F9F9F brush 0xFFFFFF", kGutter}},
        {"separator",
         Item("-"),
         false,
         {"Rectangle (0,40)-(150,59) pen 0xFFFFFF 1 brush 0xFFFFFF", kGutter,
          "Rectangle (28,41)-(145,42) pen 0x000000 1 brush 0xFFE0E0"}},
        {"selected separator",
         Item("-"),
         true,
         {"Rectangle (0,40)-(150,59) pen 0xFF0000 1 brush 0xFF7070", kGutter,
          "Rectangle (28,41)-(145,42) pen 0x000000 1 brush 0xFFE0E0"}},
        {"bitmap in the gutter",
         With(Item("Удалить"), [](TMenuItemView& i) { i.Bitmap = QPixmap(16, 16); }),
         false,
         {"TextRect (0,40)-(150,59) at (28,40) \"Удалить\" font 0x000000 brush 0xFFFFFF", kGutter,
          "Draw (0,40) 16x16"}},
        {"check mark over the bitmap",
         With(Item("Сетка"),
              [](TMenuItemView& i) {
                  i.Checked = true;
                  // With both set, the bitmap comes first and the tick goes over it, so the tick
                  // stays visible.
                  i.Bitmap = QPixmap(16, 16);
              }),
         false,
         {"TextRect (0,40)-(150,59) at (28,40) \"Сетка\" font 0x000000 brush 0xFFFFFF", kGutter,
          "Draw (0,40) 16x16", "Polyline (4,47) (6,53) (10,42) pen 0x000000 2"}},
        {"radio item checked",
         With(Item("Слои"),
              [](TMenuItemView& i) {
                  i.Checked = true;
                  // RadioItem only picks the shape of the mark, a circle in place of the tick;
                  // without Checked nothing is drawn, as the next case shows.
                  i.RadioItem = true;
              }),
         false,
         {"TextRect (0,40)-(150,59) at (28,40) \"Слои\" font 0x000000 brush 0xFFFFFF", kGutter,
          "Ellipse (3,43)-(12,52) pen 0x000000 2 brush 0x000000"}},
        {"radio item not checked",
         With(Item("Слои"), [](TMenuItemView& i) { i.RadioItem = true; }),
         false,
         {"TextRect (0,40)-(150,59) at (28,40) \"Слои\" font 0x000000 brush 0xFFFFFF", kGutter}},
    };
    for (const TItemCase& c : cases) {
        // A new canvas for each case keeps the calls and colours of one item from reaching the
        // next.
        TRecordingMenuCanvas canvas;
        DrawMenuItem(canvas, c.Item, {0, 40, 150, 59}, c.Selected);
        EXPECT_EQ(canvas.Calls, c.Calls) << c.Name;
    }
}

TEST(MenuLook, BarItems)
{
    // The menu prepared grey behind black text; the item is at (60, 0)-(120, 20).
    const std::string prepared =
        "TextRect (60,0)-(120,20) at (65,1) \"&Файл\" font 0x000000 brush 0xC0C0C0";
    const std::string selected =
        "TextRect (60,0)-(120,20) at (65,1) \"&Файл\" font 0xFF0000 brush 0xFFE0E0";
    // The filled frame covers the caption already drawn, so the hot cases expect the caption a
    // second time, in the same font colour as before.
    const std::string frame = "Rectangle (60,0)-(120,20) pen 0xFF0000 1 brush 0xFFE0E0";
    const struct {
        const char* Name;
        TMenuBarItemState State;
        std::vector<std::string> Calls;
    } cases[] = {
        {"neither", {false, false}, {prepared}},
        {"selected", {true, false}, {selected}},
        {"hot",
         {false, true},
         {prepared, frame, "TextOut (65,1) \"&Файл\" font 0x000000 brush 0xFFE0E0"}},
        {"selected and hot",
         {true, true},
         {selected, frame, "TextOut (65,1) \"&Файл\" font 0xFF0000 brush 0xFFE0E0"}},
    };
    for (const auto& c : cases) {
        TRecordingMenuCanvas canvas;
        // An item that is not selected sets no colours of its own: the grey and black given here
        // turn up in the prepared line.
        canvas.SetBrushColor(0xC0C0C0);
        canvas.SetFontColor(0x000000);
        // Bar captions are drawn as they stand.
        DrawMenuBarItem(canvas, Item("&Файл"), {60, 0, 120, 20}, c.State);
        EXPECT_EQ(canvas.Calls, c.Calls) << c.Name;
    }
}

TEST(MenuLook, MeasureWidensByTwenty)
{
    // Both sizes are passed in and changed in place: 100 becomes 120, and the height must stay as
    // it was.
    int width = 100, height = 19;
    MeasureMenuItem(width, height);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 19);
}

// Drops the alpha byte, so expected colours need the same mask; black then compares equal to 0.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The program's File menu with one item of each kind, drawn by Qt through the style.
TEST(MenuStyle, ADropDownMenuDrawnThroughTheStyle)
{
    QMenu menu;
    QAction* open = menu.addAction(W("&Открыть SDE"));
    QAction* save = menu.addAction(W("Сохранить KIV"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QAction* separator = menu.addSeparator();
    QAction* mobile = menu.addAction(W("Сохранить в мобильном формате"));
    mobile->setEnabled(false);
    QAction* grid = menu.addAction(W("Сетка"));
    grid->setCheckable(true);
    grid->setChecked(true);
    // An action group is exclusive by default, and Qt reports its checkable actions to the style
    // as radio items. The grid action has no group and so gets the tick.
    auto* group = new QActionGroup(&menu);
    QAction* layers = menu.addAction(W("Слои"));
    layers->setCheckable(true);
    layers->setChecked(true);
    group->addAction(layers);
    menu.addSeparator();
    menu.addAction(W("Выход"));
    UseMenuLook(&menu);

    menu.popup(QPoint(100, 100));
    // The menu has to be on the screen before its item rectangles and its picture can be relied
    // on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(save);
    const QImage image = menu.grab().toImage();
    // The picture is written to the current directory for viewing; a directory that cannot be
    // written to fails the test.
    EXPECT_TRUE(image.save(
        QDir::current().absoluteFilePath(QStringLiteral("MenuLook_DropDown.png")), "PNG"));

    // Items start at the menu's left edge and are widened by 20 pixels.
    const QRect first = menu.actionGeometry(open);
    EXPECT_EQ(first.left(), 0);
    const QRect selected = menu.actionGeometry(save);
    const QRect line = menu.actionGeometry(separator);
    const int mid = first.center().y();
    EXPECT_EQ(At(image, 0, mid), qRgb(224, 224, 255) & 0xFFFFFF);  // gutter
    EXPECT_EQ(At(image, 19, mid), qRgb(224, 224, 255) & 0xFFFFFF);
    // Column 22 lies between the gutter, which ends at 20, and the text, which starts at 28, so no
    // letter can disturb the colour.
    EXPECT_EQ(At(image, 22, mid), qRgb(255, 255, 255) & 0xFFFFFF);  // white item
    EXPECT_EQ(At(image, first.right() - 2, mid), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(At(image, 22, selected.center().y()), qRgb(0x70, 0x70, 0xFF) & 0xFFFFFF);
    // The separator runs from x 28 in a single row: column 40 is black at top + 1 and white a row
    // lower, and column 24 is still left of the line.
    EXPECT_EQ(At(image, 40, line.top() + 1), 0u);  // the separator's black line
    EXPECT_EQ(At(image, 40, line.top() + 2), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(At(image, 24, line.top() + 1), qRgb(255, 255, 255) & 0xFFFFFF);
    // The tick and the radio circle are black in the gutter.
    const QRect tick = menu.actionGeometry(grid);
    // The tick's first stroke goes from (4, 7) to (6, 13) below the item's top, so at height 10 it
    // passes x 5.
    EXPECT_EQ(At(image, 5, tick.top() + 10), 0u);
    const QRect radio = menu.actionGeometry(layers);
    // The circle spans 3 to 12 across and 3 to 12 down, so (7, 7) is close to its centre and shows
    // that it is filled.
    EXPECT_EQ(At(image, 7, radio.top() + 7), 0u);
    menu.hide();
}

TEST(MenuStyle, MenuBarIsNeverNativeAndItsMenusShareTheLook)
{
    QMenuBar bar;
    // Set to true first, so that the false below must come from UseMenuLook and not from a
    // default.
    bar.setNativeMenuBar(true);
    QMenu* file = bar.addMenu(W("Файл"));
    file->addAction(W("Открыть SDE"));
    QMenu* recent = file->addMenu(W("Недавние"));
    bar.addAction(W("Настройки"));
    UseMenuLook(&bar);
    EXPECT_FALSE(bar.isNativeMenuBar());
    EXPECT_NE(dynamic_cast<TMenuStyle*>(bar.style()), nullptr);
    // The same style object is expected in the menu and in the menu nested in it, not just one of
    // the same type.
    EXPECT_EQ(file->style(), bar.style());
    EXPECT_EQ(recent->style(), bar.style());

    bar.resize(300, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // The open menu's bar item is light blue.
    bar.setActiveAction(file->menuAction());
    const QRect item = bar.actionGeometry(file->menuAction());
    const QImage image = bar.grab().toImage();
    EXPECT_TRUE(
        image.save(QDir::current().absoluteFilePath(QStringLiteral("MenuLook_Bar.png")), "PNG"));
    // Two pixels in is past the frame's one-pixel edge and before the caption, which starts 5
    // pixels from the left.
    EXPECT_EQ(At(image, item.left() + 2, item.center().y()), qRgb(224, 224, 255) & 0xFFFFFF);
    file->hide();
}

}  // namespace
