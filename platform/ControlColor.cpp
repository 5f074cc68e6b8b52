#include "platform/ControlColor.h"

#include "platform/DeviceContext.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// The palette colour that stands for a system colour index (the indices of the
// desktop's colour table: 5 window, 8 window text, 15 button face, ...).
QColor SystemColor(uint32_t index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 4: return palette.color(QPalette::Window);                     // menu
    case 5: return palette.color(QPalette::Base);                       // window
    case 6: return palette.color(QPalette::Shadow);                     // window frame
    case 7: return palette.color(QPalette::WindowText);                 // menu text
    case 8: return palette.color(QPalette::Text);                       // window text
    case 13: return palette.color(QPalette::Highlight);                 // highlight
    case 14: return palette.color(QPalette::HighlightedText);           // highlighted text
    case 15: return palette.color(QPalette::Button);                    // button face
    case 16: return palette.color(QPalette::Dark);                      // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return palette.color(QPalette::ButtonText);                // button text
    case 20: return palette.color(QPalette::Light);                     // button highlight
    case 21: return palette.color(QPalette::Shadow);                    // dark shadow
    case 22: return palette.color(QPalette::Midlight);                  // 3D light
    case 23: return palette.color(QPalette::ToolTipText);               // tooltip text
    case 24: return palette.color(QPalette::ToolTipBase);               // tooltip background
    default: return palette.color(QPalette::Window);
    }
}

}  // namespace

QColor ControlColorToQColor(uint32_t color)
{
    if ((color & SystemColorFlag) != 0)
        return SystemColor(color & 0xFFu);
    return ColorToQColor(color);
}
