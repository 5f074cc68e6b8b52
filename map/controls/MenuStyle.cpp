/*
 * Routes Qt's drawing of menu items to the look's handlers. For a menu or bar item, drawControl
 * translates the style option into a TMenuItemView and a TMenuRect and wraps the painter in a new
 * canvas; other elements go to the base style. The size and metric overrides supply the geometry
 * the handlers count on. UseMenuLook installs one shared style on a menu or bar and on the
 * submenus it has at the time of the call.
 */
#include "map/controls/MenuStyle.h"

#include "map/controls/MenuLook.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>

namespace {

// QRect::right() is the last pixel inside, while TMenuRect excludes its right edge: a QRect at 0
// of width 120 has right() 119 and gives Right 120. The same holds for the bottom.
TMenuRect ToMenuRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// A Qt menu item as the look reads it. Qt gives the shortcut after a tab in
// the text, separators as a kind of their own.
TMenuItemView ItemView(const QStyleOptionMenuItem& option, int iconSize)
{
    TMenuItemView view;
    // "Open\tCtrl+O" gives the caption "Open" and the shortcut "Ctrl+O"; without a tab the whole
    // text is the caption.
    const qsizetype tab = option.text.indexOf(QLatin1Char('\t'));
    view.Caption = tab < 0 ? option.text : option.text.left(tab);
    if (tab >= 0)
        view.Shortcut = option.text.mid(tab + 1);
    // Replaces any text the separator carries, since the look knows separators by this caption
    // alone.
    if (option.menuItemType == QStyleOptionMenuItem::Separator)
        view.Caption = QStringLiteral("-");
    view.Enabled = (option.state & QStyle::State_Enabled) != 0;
    view.Checked = option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
    view.RadioItem = option.checkType == QStyleOptionMenuItem::Exclusive;
    if (!option.icon.isNull())
        view.Bitmap = option.icon.pixmap(iconSize, iconSize);
    return view;
}

bool PointerIn(const QWidget* widget, const QRect& rect)
{
    // The rectangle is in the widget's coordinates, so the global pointer position is mapped
    // first. underMouse() rules out a pointer that is over another widget covering the same spot.
    return widget != nullptr && widget->underMouse() &&
           rect.contains(widget->mapFromGlobal(QCursor::pos()));
}

}  // namespace

TMenuStyle::TMenuStyle() = default;

void TMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    // The cast gives null for an option of another type, and the call then falls through to the
    // base style.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (item != nullptr && element == CE_MenuItem &&
        item->menuItemType != QStyleOptionMenuItem::Scroller &&
        item->menuItemType != QStyleOptionMenuItem::TearOff &&
        item->menuItemType != QStyleOptionMenuItem::EmptyArea) {
        TPainterMenuCanvas canvas(*painter, item->font);
        const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
        DrawMenuItem(canvas, ItemView(*item, iconSize), ToMenuRect(item->rect),
                     (item->state & State_Selected) != 0);
        return;
    }
    if (item != nullptr && element == CE_MenuBarItem) {
        // Qt marks the bar item under the pointer or the keyboard as selected,
        // and as sunken too while its menu is open.
        const bool open = (item->state & State_Sunken) != 0;
        const bool current = (item->state & State_Selected) != 0;
        TMenuBarItemState state;
        state.Selected = open;
        // While the menu is open the item stays selected even after the pointer has moved into the
        // menu, so the real pointer position decides. With no menu open, being current is enough,
        // which lets the keyboard light an item too.
        state.HotLight = current && (!open || PointerIn(widget, item->rect));
        TPainterMenuCanvas canvas(*painter, item->font);
        // DrawMenuBarItem sets its own colours only for a selected or hot item, so the palette's
        // must be in place before it runs.
        canvas.SetBrushColor(QColorToColor(item->palette.color(QPalette::Window)));
        canvas.SetFontColor(QColorToColor(item->palette.color(QPalette::WindowText)));
        DrawMenuBarItem(canvas, ItemView(*item, 0), ToMenuRect(item->rect), state);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const
{
    QSize measured = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        int width = measured.width(), height = measured.height();
        MeasureMenuItem(width, height);
        measured = QSize(width, height);
    }
    return measured;
}

int TMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const
{
    // DrawMenuItem paints the gutter from x = 0 and the text at x = 28 whatever the item's left
    // edge is; a frame or margin here would shift the item rectangles away from those positions.
    if (metric == PM_MenuPanelWidth || metric == PM_MenuHMargin)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

namespace {

QStyle* SharedMenuStyle()
{
    // setStyle does not take ownership, so the application is made the parent. When it deletes the
    // style the QPointer turns null, and a later call creates a new style instead of using a
    // dangling one.
    static QPointer<TMenuStyle> style;
    if (style.isNull()) {
        style = new TMenuStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

}  // namespace

void UseMenuLook(QMenu* menu)
{
    // Also ends the recursion: an action without a submenu passes null.
    if (menu == nullptr)
        return;
    menu->setStyle(SharedMenuStyle());
    for (QAction* action : menu->actions())
        UseMenuLook(action->menu());
}

void UseMenuLook(QMenuBar* bar)
{
    if (bar == nullptr)
        return;
    bar->setNativeMenuBar(false);
    bar->setStyle(SharedMenuStyle());
    for (QAction* action : bar->actions())
        UseMenuLook(action->menu());
}
