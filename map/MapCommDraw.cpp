// Drawing of network lines: the polyline (or its repeated fill mark) or the
// line's single mark, the markers of its nodes and its caption.
#include "map/MapComm.h"

#include "map/DrawHelpers.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Marker colours (0x00BBGGRR).
constexpr TColorRef LinkedNodeColor = 0x00FF00;  // edit mode: the node has links
constexpr TColorRef LonelyNodeColor = 0xFF00FF;  // edit mode: the node has none
constexpr TColorRef SourceOnColor = 0x0000FF;    // feeding source, energized
constexpr TColorRef SourceOffColor = 0x00005F;
constexpr TColorRef CoupledOnColor = 0x00FF00;  // coupled node without a map object
constexpr TColorRef CoupledOffColor = 0x005F00;

// Pixel coordinates are held within +-2^60: such a point lies far outside any
// view, and every sum, difference and product with a length below then stays
// within 64 bits (products within 128).
constexpr int64_t PixelLimit = int64_t(1) << 60;

int64_t Pixel(long double value)
{
    return std::clamp<int64_t>(TruncToInt64(value), -PixelLimit, PixelLimit);
}

// A map coordinate v as a pixel of the view whose top-left map point is
// `origin`: trunc((v - origin) * zoom * 0.01) in extended precision (v -
// origin is exact there for any 32-bit v and 64-bit origin).
int64_t ToPixel(int64_t v, int64_t origin, float zoom)
{
    return Pixel((static_cast<long double>(v) - static_cast<long double>(origin)) * zoom * 0.01L);
}

// A map length in pixels: trunc(length * zoom * 0.01).
int64_t ToPixels(int64_t length, float zoom)
{
    return Pixel(static_cast<long double>(length) * zoom * 0.01L);
}

// a * b / c in integers, the quotient truncated toward zero; c is not 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    const __int128 q = static_cast<__int128>(a) * b / c;
    return static_cast<int64_t>(std::clamp<__int128>(q, INT64_MIN, INT64_MAX));
}

// Node 0 of a mark line relative to the view origin, map units, held within
// +-2^62 (only a vanishing zoom lets a line that far pass the culling) so that
// the mark's own 32-bit coordinates can still be added to it.
int64_t MarkOffset(int32_t v, int64_t origin)
{
    constexpr long double limit = static_cast<long double>(int64_t(1) << 62);
    return static_cast<int64_t>(
        std::clamp(static_cast<long double>(v) - static_cast<long double>(origin), -limit, limit));
}

// Puts the context's pen and brush back when drawing ends, whichever way.
class TPenBrushGuard {
public:
    explicit TPenBrushGuard(TDeviceContext& dc) : FDc(dc), FPen(dc.Pen()), FBrush(dc.Brush()) {}
    ~TPenBrushGuard()
    {
        FDc.SetPen(FPen);
        FDc.SetBrush(FBrush);
    }
    TPenBrushGuard(const TPenBrushGuard&) = delete;
    TPenBrushGuard& operator=(const TPenBrushGuard&) = delete;

private:
    TDeviceContext& FDc;
    TPenSpec FPen;
    TBrushSpec FBrush;
};

void Marker(TDeviceContext& dc, const TPoint& p, int64_t radius, const TPenSpec& pen,
            TColorRef fill)
{
    dc.SetPen(pen);
    dc.SetBrush({TBrushStyle::Solid, fill});
    dc.Ellipse(p.X - radius, p.Y - radius, p.X + radius, p.Y + radius);
}

}  // namespace

void TMapComm::Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth,
                    int viewHeight, float zoom) const
{
    // A zoom that is not a positive number shows nothing.
    if (!(zoom > 0) || !std::isfinite(zoom))
        return;

    // Culling by the bounding box, in map units.
    const long double mapWidth = std::trunc(viewWidth * 100.0L / zoom);
    const long double mapHeight = std::trunc(viewHeight * 100.0L / zoom);
    const long double left = static_cast<long double>(X) - static_cast<long double>(originX);
    const long double top = static_cast<long double>(Y) - static_cast<long double>(originY);
    if (left > mapWidth || top > mapHeight || left + Width < 0 || top + Height < 0)
        return;

    // Any mark index but -1 makes a mark line; one outside the library is an
    // empty mark: no body, but markers and caption as for any mark line.
    const bool markLine = MarkIndex != -1;
    const int n = NodeCount();
    if (n < (markLine ? 1 : 2))
        return;

    const TPenBrushGuard guard(dc);
    const TMapMarks* marks = Marks();
    auto libraryMark = [&](int32_t index) -> const TMapMark* {
        return marks && index >= 0 && index < marks->Count() ? marks->Get(index) : nullptr;
    };

    std::vector<TPoint> p(n);
    for (int k = 0; k < n; ++k)
        p[k] = {ToPixel(FNodes[k]->X, originX, zoom), ToPixel(FNodes[k]->Y, originY, zoom)};

    // Body.
    if (!markLine) {
        const TMapMark* fill = libraryMark(FillMark);
        int extentWidth = 0, extentHeight = 0;
        if (fill)
            fill->GetExtentSize(extentWidth, extentHeight);
        if (fill && static_cast<long double>(extentHeight) * zoom * 0.01L > 4.0L) {
            DrawMarkAlongLine(dc, p.data(), n, *fill, zoom, MarkModeLine, viewWidth, viewHeight);
            dc.SelectClipRect(0, 0, viewWidth, viewHeight);
        } else {
            const int width =
                std::max(0, TruncToInt32(static_cast<long double>(LineWidth) * zoom * 0.01L));
            dc.SetPen({TPenStyle::Solid, width, Color});
            dc.Polyline(p.data(), n);
        }
    } else if (const TMapMark* mark = libraryMark(MarkIndex)) {
        mark->Draw(dc, MarkOffset(FNodes[0]->X, originX), MarkOffset(FNodes[0]->Y, originY), zoom);
    }

    // Node markers, outlined by a one-pixel pen in the line's colour.
    const TPenSpec outline{TPenStyle::Solid, 1, Color};
    dc.SetPen(outline);
    if (EditMode) {
        for (int k = markLine ? 1 : 0; k < n; ++k) {
            const TColorRef c = FNodes[k]->LinkCount() > 0 ? LinkedNodeColor : LonelyNodeColor;
            Marker(dc, p[k], 3, {TPenStyle::Solid, 1, c}, c);
        }
    } else if (!markLine) {
        for (int k = 0; k < n; ++k) {
            const uint8_t flags = FNodes[k]->Flags();
            const bool on = flags & NodeEnergized;
            if (flags & NodeSource)
                Marker(dc, p[k], 5, outline, on ? SourceOnColor : SourceOffColor);
            else if ((flags & NodeCoupled) && FNodes[k]->LayerIndex == -1)
                Marker(dc, p[k], 5, outline, on ? CoupledOnColor : CoupledOffColor);
        }
    }

    // Caption.
    const std::string text = Values.GetValue(CommCaptionID);
    if (text.empty())
        return;
    const TLabelPlacement& label = Label();

    // The caption's segment in pixels: a polyline's segment from the label's
    // node to the next, run left to right; across a mark line's middle,
    // horizontally for node index 0, vertically otherwise.
    int64_t x1, y1, x2, y2;
    if (!markLine) {
        // An index past the last segment (possible in a file) has no segment.
        if (label.NodeIndex > n - 2)
            return;
        const TPoint& a = p[label.NodeIndex];
        const TPoint& b = p[label.NodeIndex + 1];
        const bool forward = a.X < b.X;
        x1 = forward ? a.X : b.X;
        y1 = forward ? a.Y : b.Y;
        x2 = forward ? b.X : a.X;
        y2 = forward ? b.Y : a.Y;
    } else {
        const int64_t w = ToPixels(Width, zoom);
        const int64_t h = ToPixels(Height, zoom);
        if (label.NodeIndex == 0) {
            x1 = p[0].X;
            y1 = p[0].Y + h / 2;
            x2 = p[0].X + w;
            y2 = y1;
        } else {
            x1 = p[0].X + w / 2;
            y1 = p[0].Y;
            x2 = x1;
            y2 = p[0].Y + h;
        }
    }
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    const int64_t len = TruncToInt64(
        std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
    // A segment whose ends fall on one pixel has no direction.
    if (len == 0)
        return;

    // Tenths of a degree counter-clockwise; a segment going down to the right
    // turns the text clockwise.
    const long double sine = std::clamp(static_cast<long double>(dy) / len, -1.0L, 1.0L);
    const int angle = -TruncToInt32(std::asin(sine) * 1800.0L / std::numbers::pi_v<long double>);
    const int fontHeight = TruncToInt32(static_cast<long double>(label.FontSize) * zoom * 0.01L);
    int textWidth = 0, textHeight = 0;
    MeasureText(textWidth, textHeight, fontHeight, text);

    // Along the segment: 0 centre, 2 right; 1 (left) and 3 stay at its start.
    const int along = label.Alignment & 3;
    if (along == 0 || along == 2) {
        const int64_t off = along == 0 ? (len - textWidth) / 2 : len - textWidth;
        x1 += MulDiv(dx, off, len);
        y1 += MulDiv(dy, off, len);
    }

    // Across it: 0 centre and 1 up move the text to the left of the segment's
    // direction (up the screen on a horizontal one), 2 down to the right; the
    // distance s is in map units, turned into pixels after the division.
    const int across = (label.Alignment >> 2) & 3;
    if (across != 3) {
        const int64_t half = markLine ? Height / 2 : LineWidth / 2;
        const int64_t s = across == 0   ? label.FontSize / 2 + 2
                          : across == 1 ? label.FontSize + half + 2
                                        : half;
        const long double sign = across == 2 ? -1.0L : 1.0L;
        const long double shiftX = static_cast<long double>(MulDiv(dy, s, len)) * zoom * 0.01L;
        const long double shiftY = static_cast<long double>(MulDiv(dx, s, len)) * zoom * 0.01L;
        x1 = TruncToInt64(static_cast<long double>(x1) + sign * shiftX);
        y1 = TruncToInt64(static_cast<long double>(y1) - sign * shiftY);
    }

    const TBkMode savedMode = dc.BkMode();
    dc.SetBkMode(TBkMode::Transparent);
    DrawRotatedText(dc, x1, y1, angle, static_cast<TColorRef>(label.Color), 0, fontHeight, text);
    dc.SetBkMode(savedMode);
}

void TMapComms::Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth,
                     int viewHeight, int zoom) const
{
    if (!Visible)
        return;
    for (const auto& line : FLines)
        line->Draw(dc, originX, originY, viewWidth, viewHeight, static_cast<float>(zoom));
}

void TMapCommLevels::Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth,
                          int viewHeight, int zoom) const
{
    // Later levels and later lines lie on top.
    for (const auto& level : FLevels)
        if (level->Visible)
            level->Draw(dc, originX, originY, viewWidth, viewHeight, zoom);
}
