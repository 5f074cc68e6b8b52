#pragma once
// The owner-drawn menu look (MenuLook.h) as a Qt style: menu-bar items and the
// items of drop-down and popup menus are drawn by the look's handlers, every
// drop-down item is measured 20 pixels wider, and menus have no frame and no
// horizontal margin, so item rectangles start at the menu's left edge. All
// else is the application's style.

#include <QProxyStyle>

class QMenu;
class QMenuBar;

class TMenuStyle : public QProxyStyle {
public:
    TMenuStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Gives the menu bar, its menus and their submenus the look (one style shared
// by all, owned by the application). The bar is never native: a desktop's
// global menu would show it without the look.
void UseMenuLook(QMenuBar* bar);
// The same for a popup menu and its submenus.
void UseMenuLook(QMenu* menu);
