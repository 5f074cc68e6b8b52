/*
 * Records each drawing call as one line in Calls, with the colours and pen width in force at that
 * moment, and paints nothing. The lines are meant to be compared as strings, so spacing, field
 * order and upper-case hex digits must stay stable. Calls the painting canvas skips, such as an
 * empty text or a null picture, are recorded as well.
 */
#include "map/controls/MenuCanvas.h"

#include <cstdio>

namespace {

// Pads to six digits in the order blue, green, red, so pure blue reads 0xFF0000.
std::string Hex(TColorRef color)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(color));
    return text;
}

std::string Point(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

std::string Box(const TMenuRect& r)
{
    return Point(r.Left, r.Top) + "-" + Point(r.Right, r.Bottom);
}

std::string Quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }

}  // namespace

void TRecordingMenuCanvas::TextRect(const TMenuRect& rect, int x, int y, const QString& text)
{
    Calls.push_back("TextRect " + Box(rect) + " at " + Point(x, y) + " " + Quoted(text) + " font " +
                    Hex(FFontColor) + " brush " + Hex(FBrushColor));
}

void TRecordingMenuCanvas::TextOut(int x, int y, const QString& text)
{
    Calls.push_back("TextOut " + Point(x, y) + " " + Quoted(text) + " font " + Hex(FFontColor) +
                    " brush " + Hex(FBrushColor));
}

// Independent of fonts, so positions computed from it are the same on every machine: "Ctrl+O" is
// 36 wide. The query itself adds no line.
int TRecordingMenuCanvas::TextWidth(const QString& text) { return CharWidth * int(text.size()); }

void TRecordingMenuCanvas::Rectangle(const TMenuRect& rect)
{
    Calls.push_back("Rectangle " + Box(rect) + " pen " + Hex(FPenColor) + " " +
                    std::to_string(FPenWidth) + " brush " + Hex(FBrushColor));
}

void TRecordingMenuCanvas::Ellipse(const TMenuRect& rect)
{
    Calls.push_back("Ellipse " + Box(rect) + " pen " + Hex(FPenColor) + " " +
                    std::to_string(FPenWidth) + " brush " + Hex(FBrushColor));
}

void TRecordingMenuCanvas::Polyline(const std::vector<QPoint>& points)
{
    std::string call = "Polyline";
    for (const QPoint& p : points)
        call += " " + Point(p.x(), p.y());
    // No brush is noted, since a polyline fills nothing.
    Calls.push_back(call + " pen " + Hex(FPenColor) + " " + std::to_string(FPenWidth));
}

void TRecordingMenuCanvas::Draw(int x, int y, const QPixmap& picture)
{
    // Only the picture's size is kept, not its pixels.
    Calls.push_back("Draw " + Point(x, y) + " " + std::to_string(picture.width()) + "x" +
                    std::to_string(picture.height()));
}
