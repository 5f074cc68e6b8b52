// Drawing of network lines: the polyline (or its repeated fill mark) or the
// line's single mark, the markers of its nodes and its caption, a function
// each.
#include "map/MapComm.h"

#include "map/CaptionSegment.h"
#include "map/DrawHelpers.h"
#include "map/ViewTransform.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <new>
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

int64_t Held(int64_t pixel) { return std::clamp<int64_t>(pixel, -PixelLimit, PixelLimit); }

// Node 0 of a mark line relative to the view origin, map units, held within
// +-2^62 (only a vanishing zoom lets a line that far pass the culling) so that
// the mark's own 32-bit coordinates can still be added to it.
int64_t MarkOffset(long double offset)
{
    constexpr long double limit = static_cast<long double>(int64_t(1) << 62);
    return static_cast<int64_t>(std::clamp(offset, -limit, limit));
}

// What the drawing of one line needs besides the line: the view, the zoom as
// the caller gave it (handed on to marks), the line's pixel points and the
// marks library.
struct TLineView {
    TViewTransform Transform;
    int Width = 0;
    int Height = 0;
    float Zoom = 100;
    std::vector<TPoint> Points;
    const TMapMarks* Marks = nullptr;
    bool MarkLine = false;

    const TMapMark* LibraryMark(int32_t index) const
    {
        return Marks && index >= 0 && index < Marks->Count() ? Marks->Get(index) : nullptr;
    }
};

// The polyline, or its fill mark repeated along it once the mark is more than
// 4 pixels high; for a mark line, its mark at node 0 (none for an index
// outside the library).
void DrawBody(TDeviceContext& dc, const TMapComm& line, const TLineView& view)
{
    const TViewTransform& t = view.Transform;
    const int n = static_cast<int>(view.Points.size());
    if (view.MarkLine) {
        if (const TMapMark* mark = view.LibraryMark(line.MarkIndex)) {
            const TMapCommNode& first = *line.GetNode(0);
            mark->Draw(dc, MarkOffset(t.MapOffsetX(first.X)), MarkOffset(t.MapOffsetY(first.Y)),
                       view.Zoom);
        }
        return;
    }
    const TMapMark* fill = view.LibraryMark(line.FillMark);
    int extentWidth = 0, extentHeight = 0;
    if (fill)
        fill->GetExtentSize(extentWidth, extentHeight);
    if (fill && t.Scale(extentHeight) > 4.0L) {
        DrawMarkAlongLine(dc, view.Points.data(), n, *fill, view.Zoom, MarkModeLine, view.Width,
                          view.Height);
        dc.SelectClipRect(0, 0, view.Width, view.Height);
    } else {
        const int width = std::max(0, TruncToInt32(t.Scale(line.LineWidth)));
        dc.SetPen({TPenStyle::Solid, width, line.Color});
        dc.Polyline(view.Points.data(), n);
    }
}

void Marker(TDeviceContext& dc, const TPoint& p, int64_t radius, const TPenSpec& pen,
            TColorRef fill)
{
    dc.SetPen(pen);
    dc.SetBrush({TBrushStyle::Solid, fill});
    dc.Ellipse(p.X - radius, p.Y - radius, p.X + radius, p.Y + radius);
}

// Node markers, outlined by a one-pixel pen in the line's colour: in edit
// mode every node but a mark line's node 0 by whether it has links;
// otherwise, on polylines only, sources and coupled nodes that found no map
// object, by whether they are energized.
void DrawNodeMarkers(TDeviceContext& dc, const TMapComm& line, const TLineView& view)
{
    const int n = static_cast<int>(view.Points.size());
    const std::vector<TPoint>& p = view.Points;
    const TPenSpec outline{TPenStyle::Solid, 1, line.Color};
    dc.SetPen(outline);
    if (line.EditMode) {
        for (int k = view.MarkLine ? 1 : 0; k < n; ++k) {
            const TColorRef c =
                line.GetNode(k)->LinkCount() > 0 ? LinkedNodeColor : LonelyNodeColor;
            Marker(dc, p[k], 3, {TPenStyle::Solid, 1, c}, c);
        }
    } else if (!view.MarkLine) {
        for (int k = 0; k < n; ++k) {
            const TMapCommNode& node = *line.GetNode(k);
            const uint8_t flags = node.Flags();
            const bool on = flags & NodeEnergized;
            if (flags & NodeSource)
                Marker(dc, p[k], 5, outline, on ? SourceOnColor : SourceOffColor);
            else if ((flags & NodeCoupled) && node.LayerIndex == -1)
                Marker(dc, p[k], 5, outline, on ? CoupledOnColor : CoupledOffColor);
        }
    }
}

// The caption along its segment (pixels), turned to it, moved along and
// across it by the label's alignment.
void DrawCaption(TDeviceContext& dc, const TMapComm& line, const TLineView& view)
{
    const std::string text = line.Values.GetValue(CommCaptionID);
    if (text.empty())
        return;
    const TLabelPlacement& label = line.Label();
    const TViewTransform& t = view.Transform;
    const std::vector<TPoint>& p = view.Points;

    // An index past the last segment (possible in a file) has no segment.
    const std::optional<TCaptionSegment> segment =
        CaptionSegment(view.MarkLine, label.NodeIndex, Held(t.Pixels(line.Width)),
                       Held(t.Pixels(line.Height)), [&](int k) -> std::optional<TPoint> {
                           if (k >= static_cast<int>(p.size()))
                               return std::nullopt;
                           return p[k];
                       });
    if (!segment)
        return;
    int64_t x1 = segment->From.X, y1 = segment->From.Y;
    const int64_t dx = segment->To.X - x1;
    const int64_t dy = segment->To.Y - y1;
    const int64_t len = TruncToInt64(
        std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
    // A segment whose ends fall on one pixel has no direction.
    if (len == 0)
        return;

    // Tenths of a degree counter-clockwise; a segment going down to the right
    // turns the text clockwise.
    const long double sine = std::clamp(static_cast<long double>(dy) / len, -1.0L, 1.0L);
    const int angle = -TruncToInt32(std::asin(sine) * 1800.0L / std::numbers::pi_v<long double>);
    const int fontHeight = TruncToInt32(t.Scale(label.FontSize));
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
        const int64_t half = view.MarkLine ? line.Height / 2 : line.LineWidth / 2;
        const int64_t s = across == 0   ? label.FontSize / 2 + 2
                          : across == 1 ? label.FontSize + half + 2
                                        : half;
        const long double sign = across == 2 ? -1.0L : 1.0L;
        const long double shiftX = t.Scale(MulDiv(dy, s, len));
        const long double shiftY = t.Scale(MulDiv(dx, s, len));
        x1 = TruncToInt64(static_cast<long double>(x1) + sign * shiftX);
        y1 = TruncToInt64(static_cast<long double>(y1) - sign * shiftY);
    }

    const TDrawingStateGuard keep(dc);
    dc.SetBkMode(TBkMode::Transparent);
    DrawRotatedText(dc, x1, y1, angle, static_cast<TColorRef>(label.Color), 0, fontHeight, text);
}

}  // namespace

// Whether the line's box meets the view, in map units; spanX and spanY are
// the map units the view spans (MapSpan of its width and height).
static bool MeetsView(const TMapComm& line, const TViewTransform& t, long double spanX,
                      long double spanY)
{
    const long double left = t.MapOffsetX(line.X);
    const long double top = t.MapOffsetY(line.Y);
    return !(left > spanX || top > spanY || left + line.Width < 0 || top + line.Height < 0);
}

void TMapComm::Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth,
                    int viewHeight, float zoom) const
{
    // A zoom that is not a positive number shows nothing.
    if (!(zoom > 0) || !std::isfinite(zoom))
        return;
    TLineView view{
        TViewTransform(originX, originY, zoom), viewWidth, viewHeight, zoom, {}, nullptr, false};
    const TViewTransform& t = view.Transform;

    // Culling by the bounding box, in map units.
    if (!MeetsView(*this, t, t.MapSpan(viewWidth), t.MapSpan(viewHeight)))
        return;

    // Any mark index but -1 makes a mark line; one outside the library is an
    // empty mark: no body, but markers and caption as for any mark line.
    view.MarkLine = MarkIndex != -1;
    const int n = NodeCount();
    if (n < (view.MarkLine ? 1 : 2))
        return;

    view.Marks = Marks();
    view.Points.resize(n);
    for (int k = 0; k < n; ++k)
        view.Points[k] = {Held(t.PixelX(FNodes[k]->X)), Held(t.PixelY(FNodes[k]->Y))};

    // The caption is written with the pen and brush the markers leave; the
    // caller's come back when the whole line is drawn.
    const TDrawingStateGuard keep(dc);
    DrawBody(dc, *this, view);
    DrawNodeMarkers(dc, *this, view);
    DrawCaption(dc, *this, view);
}

void TMapComms::Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth,
                     int viewHeight, int zoom) const
{
    if (!Visible)
        return;
    const float z = static_cast<float>(zoom);
    const bool cull = z > 0 && std::isfinite(z);
    const TViewTransform t(originX, originY, z);
    // At a whole-number zoom a float holds exactly, the box test of a line's
    // drawing is X - originX <= L, X - originX + Width >= 0 (and so for Y)
    // with L = trunc(viewWidth * 100 / zoom): the spatial index gives the
    // lines that pass it, in index order (as the page's layers do).
    if (!PlainLineSearch && zoom >= 1 && zoom <= (1 << 24)) {
        try {
            std::vector<int32_t> positions;
            if (ReadyIndex().InView(originX, originY, t.ToMapX(viewWidth), t.ToMapY(viewHeight),
                                    positions)) {
                for (const int32_t p : positions)
                    FLines[size_t(p)]->Draw(dc, originX, originY, viewWidth, viewHeight, z);
                return;
            }
        } catch (const std::bad_alloc&) {
            // As CommAt: the level is walked, the next query builds the index anew.
            FLineIndex.reset();
        }
    }
    // The lines outside the view are passed over here, without setting up a
    // drawing for each.
    const long double spanX = t.MapSpan(viewWidth), spanY = t.MapSpan(viewHeight);
    for (const auto& line : FLines)
        if (!cull || MeetsView(*line, t, spanX, spanY))
            line->Draw(dc, originX, originY, viewWidth, viewHeight, z);
}

void TMapCommLevels::Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth,
                          int viewHeight, int zoom) const
{
    // Later levels and later lines lie on top.
    for (const auto& level : FLevels)
        if (level->Visible)
            level->Draw(dc, originX, originY, viewWidth, viewHeight, zoom);
}
