#include "platform/ControlColor.h"

#include "GuiApp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

TEST(ControlColor, RgbAndSystemColours)
{
    const QPalette palette = QGuiApplication::palette();
    const struct {
        uint32_t Color;
        QColor Expected;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},
        {0x00FF0000, QColor(0, 0, 255)},
        {0x00102030, QColor(0x30, 0x20, 0x10)},
        // The top byte of an RGB colour carries nothing.
        {0x7F00FF00, QColor(0, 255, 0)},
        {ButtonFaceColor, palette.color(QPalette::Button)},
        {0x80000005, palette.color(QPalette::Base)},
        {0x80000008, palette.color(QPalette::Text)},
        {0x80000012, palette.color(QPalette::ButtonText)},
        // An index without a colour of its own is the window colour.
        {0x800000FF, palette.color(QPalette::Window)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlColorToQColor(c.Color), c.Expected) << std::hex << c.Color;
}
