#include "platform/DeviceContext.h"

QColor ColorToQColor(TColorRef color)
{
    // 0x00BBGGRR: red in the low byte; the top byte carries nothing.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

TColorRef QColorToColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return TColorRef(rgb.red()) | TColorRef(rgb.green()) << 8 | TColorRef(rgb.blue()) << 16;
}
