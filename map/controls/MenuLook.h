#pragma once
// The one look of the program's owner-drawn menus (the main window's menu bar
// and drop-downs, the popup menus of the element-collection window and of the
// layers editor): a light-blue gutter on the left, black text at a fixed
// indent, grey text for disabled items, the shortcut right-aligned, a thin
// black line for separators, blue for the selected item. Three handlers: a
// menu-bar item, a drop-down or popup item, and the measure of a drop-down item.
//
// Colours are 0x00BBGGRR. x positions of drop-down items (28, 0 and 20) are
// counted from the menu's left edge, where drop-down item rectangles start.

#include "map/controls/MenuCanvas.h"

#include <QPixmap>
#include <QString>

constexpr TColorRef MenuLightBlue = 0xFFE0E0;  // gutter, selected and hot bar items
constexpr TColorRef MenuBlue = 0xFF0000;       // selected bar text, frames
constexpr TColorRef MenuMidBlue = 0xFF7070;    // fill of a selected drop-down item
constexpr TColorRef MenuWhite = 0xFFFFFF;      // fill of an unselected drop-down item
constexpr TColorRef MenuBlack = 0x000000;      // text, separator line, check marks
constexpr TColorRef MenuGrey = 0x9F9F9F;       // disabled text

// What the handlers read of a menu item.
struct TMenuItemView {
    // With its accelerator marks ("&"); "-" is a separator.
    QString Caption;
    bool Enabled = true;
    // Carries a check mark; with RadioItem, a radio mark.
    bool Checked = false;
    bool RadioItem = false;
    // The platform's text of the item's shortcut; empty when it has none.
    QString Shortcut;
    // Drawn in the gutter; none when null.
    QPixmap Bitmap;
};

// The drawing state of a menu-bar item: Selected while its menu is open,
// HotLight while the pointer is over it.
struct TMenuBarItemState {
    bool Selected = false;
    bool HotLight = false;
};

// The caption without its accelerator marks: each "&" is dropped and the
// character after it kept as it is, so "&&" gives "&" and a trailing "&" is lost.
QString StripAccelerators(const QString& caption);

// A menu-bar item. The canvas comes with the brush and font colours the menu
// prepared for the item; the caption is drawn as it stands.
void DrawMenuBarItem(TMenuCanvas& canvas, const TMenuItemView& item, const TMenuRect& rect,
                     TMenuBarItemState state);

// A drop-down or popup item. A failure while drawing leaves the item as far as
// it was drawn and is not reported.
void DrawMenuItem(TMenuCanvas& canvas, const TMenuItemView& item, const TMenuRect& rect,
                  bool selected);

// Widens a drop-down item by 20 pixels over what the platform measured.
void MeasureMenuItem(int& width, int& height);
