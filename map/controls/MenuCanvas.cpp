/*
 * Carries out the menu look's drawing calls on a QPainter, taking the brush, pen and font colours
 * and the pen width that were last set on the base canvas. The methods that change the painter's
 * state do so between save and restore, so a pen, clip or hint set for one call does not reach the
 * next. WriteText has no such bracket and relies on TextRect and TextOut, which save before
 * calling it.
 */
#include "map/controls/MenuCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <climits>

namespace {

// Both forms mean the same pixels without a +1, because Right and Bottom are excluded:
// (0,0)-(20,19) becomes 20 wide and 19 high.
QRect ToQRect(const TMenuRect& r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

}  // namespace

TPainterMenuCanvas::TPainterMenuCanvas(QPainter& painter, const QFont& font)
    : FPainter(painter)
    , FFont(font)
{
}

// The layout box is made huge so that it never cuts the text; only a clip set by the caller does.
void TPainterMenuCanvas::WriteText(int x, int y, const QString& text)
{
    FPainter.setFont(FFont);
    FPainter.setPen(ColorToQColor(FFontColor));
    FPainter.setRenderHint(QPainter::TextAntialiasing, true);
    // The text's cell has its top-left at (x, y): the ascent lies below y.
    FPainter.drawText(QRect(x, y, INT_MAX / 4, INT_MAX / 4),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void TPainterMenuCanvas::TextRect(const TMenuRect& rect, int x, int y, const QString& text)
{
    FPainter.save();
    const QRect box = ToQRect(rect);
    FPainter.fillRect(box, ColorToQColor(FBrushColor));
    // Intersecting keeps a clip the painter already had, such as that of a partial repaint;
    // replacing it would let text out of that area.
    FPainter.setClipRect(box, Qt::IntersectClip);
    WriteText(x, y, text);
    FPainter.restore();
}

void TPainterMenuCanvas::TextOut(int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    FPainter.save();
    const QFontMetrics metrics(FFont);
    // The filled cell is as wide as the text's advance and as high as the font, and no clip is set
    // here, unlike in TextRect.
    FPainter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()),
                      ColorToQColor(FBrushColor));
    WriteText(x, y, text);
    FPainter.restore();
}

int TPainterMenuCanvas::TextWidth(const QString& text)
{
    return QFontMetrics(FFont).horizontalAdvance(text);
}

void TPainterMenuCanvas::Rectangle(const TMenuRect& rect)
{
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    FPainter.save();
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    FPainter.fillRect(ToQRect(rect), ColorToQColor(FBrushColor));
    // The pen lies inside the rectangle: a one-pixel pen on its outer pixels.
    const int w = FPenWidth < 1 ? 1 : FPenWidth;
    // Insetting by half the pen keeps the stroke inside: (0,0)-(20,19) with pen 1 gives an outline
    // at 0.5, 0.5 of 19 by 18, which covers exactly those pixels. The mitre join keeps the corners
    // of a wide pen square.
    QPen pen(ColorToQColor(FPenColor), w);
    pen.setJoinStyle(Qt::MiterJoin);
    FPainter.setPen(pen);
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawRect(QRectF(rect.Left + w / 2.0, rect.Top + w / 2.0, rect.Right - rect.Left - w,
                             rect.Bottom - rect.Top - w));
    FPainter.restore();
}

void TPainterMenuCanvas::Ellipse(const TMenuRect& rect)
{
    FPainter.save();
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    // Same inset as in Rectangle: (3,3)-(12,12) with pen 2 gives an ellipse at 4, 4 of 7 by 7,
    // whose stroke reaches back to 3 and 12.
    const int w = FPenWidth < 1 ? 1 : FPenWidth;
    FPainter.setPen(QPen(ColorToQColor(FPenColor), w));
    FPainter.setBrush(ColorToQColor(FBrushColor));
    FPainter.drawEllipse(QRectF(rect.Left + w / 2.0, rect.Top + w / 2.0, rect.Right - rect.Left - w,
                                rect.Bottom - rect.Top - w));
    FPainter.restore();
}

void TPainterMenuCanvas::Polyline(const std::vector<QPoint>& points)
{
    FPainter.save();
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    // A pen wider than one pixel has round ends and joins.
    FPainter.setPen(QPen(ColorToQColor(FPenColor), FPenWidth < 1 ? 1 : FPenWidth, Qt::SolidLine,
                         Qt::RoundCap, Qt::RoundJoin));
    FPainter.drawPolyline(points.data(), int(points.size()));
    FPainter.restore();
}

void TPainterMenuCanvas::Draw(int x, int y, const QPixmap& picture)
{
    if (!picture.isNull())
        FPainter.drawPixmap(x, y, picture);
}
