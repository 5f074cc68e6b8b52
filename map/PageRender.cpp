// Drawing of a map page: the content (background, picture, layers, network
// levels, selection frame) and, for the whole view, the grid with its labels
// and the compass rose.
//
// Positions on the screen follow the whole-number rule of map/ViewTransform.h
// at the page's ScalePercent: (v - o) * zoom / 100 for a map coordinate v on
// an axis with origin o, truncated toward zero.

#include "map/MapPage.h"

#include "map/ViewTransform.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

bool ShowCompassRose = true;

// The four-pointed star round (23, 23) with its axes, then the letters N, S, W
// and O (east) round it; 13, 4, 12, 5 and 8 points.
const TPoint CompassRosePoints[42] = {
    {23, 8},  {20, 20}, {8, 23},  {20, 26}, {23, 38}, {26, 26}, {38, 23}, {26, 20},
    {23, 8},  {23, 38}, {23, 23}, {8, 23},  {38, 23},  //
    {21, 5},  {21, 0},  {25, 5},  {25, -1},            //
    {26, 42}, {25, 41}, {23, 41}, {22, 42}, {22, 43}, {23, 44}, {25, 44}, {26, 45},
    {26, 46}, {25, 47}, {23, 47}, {22, 45},           //
    {0, 21},  {2, 27},  {3, 23},  {4, 27},  {6, 20},  //
    {42, 20}, {42, 25}, {43, 26}, {45, 26}, {46, 25}, {46, 20}, {45, 19}, {42, 19},
};

namespace {

constexpr int CompassRoseCounts[5] = {13, 4, 12, 5, 8};

constexpr TColorRef SelectionColor = 0xCFCFCF;

// How far left of (or above) the view a grid label may start and still show:
// a label is at most a dozen characters of the small default font.
constexpr int64_t LabelReach = 1024;

// ---- Grid -------------------------------------------------------------------------

// One family of grid lines: the vertical lines (across the x axis) or the
// horizontal ones.
//
// The lines are those of a counter g = offset + k s, k = 0, 1, ... while
// g < offset + extent + s; line k lies p = trunc(g / s) s - offset map units
// from the view origin, at screen position X = p zoom / 100, and is major when
// trunc(g / (10 s)) 10 s - offset = p. With a grid step of 1 at a huge extent
// that counter would run billions of times, nearly all of them off the view.
// X moves monotonically with k (p grows by s with every k, but once by 0 where
// g changes sign, as trunc turns toward zero), so the lines that can show form
// one run of k, found by bisection: lines on the view (0 <= X < view size) and,
// when labels are drawn, lines up to LabelReach pixels before it, whose label
// (written 3 pixels after the line) may still reach into the view. Only that
// run is drawn, in the same order and with the same calls as the whole counter
// would make for it; what lies outside draws no pixel of the view.
struct TGridAxis {
    bool Vertical = true;
    int64_t Offset = 0;  // view origin on the axis, map units
    int64_t Extent = 0;  // map units
    int64_t Size = 0;    // view pixels across the lines
    int64_t Length = 0;  // view pixels along the lines
};

void DrawGridAxis(TMapPage& page, TDeviceContext& dc, const TGridAxis& axis)
{
    const int64_t s = page.GridStep;
    const int64_t zoom = page.ScalePercent;
    const TViewTransform view(page.OffsetX, page.OffsetY, page.ScalePercent);
    const int64_t span = axis.Extent + s;  // g - offset < span
    if (span <= 0)
        return;
    const int64_t count = (span + s - 1) / s;
    const bool labels = (page.GridFlags & 0xFF) != 0;
    const int kind = page.GridFlags & 0xFF00;

    const auto offsetOf = [&](int64_t k) {
        const int64_t g = axis.Offset + k * s;
        return (g / s) * s - axis.Offset;
    };
    const auto screenOf = [&](int64_t k) { return view.ToDeviceLength(offsetOf(k)); };
    // The first k in [0, count] for which the (monotonic) test holds.
    const auto firstWhere = [&](auto&& test) {
        int64_t lo = 0, hi = count;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (test(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int64_t low = labels ? -(LabelReach + 3) : 0;
    const int64_t high = axis.Size;
    int64_t k0, k1;
    if (zoom > 0) {
        k0 = firstWhere([&](int64_t k) { return screenOf(k) >= low; });
        k1 = firstWhere([&](int64_t k) { return screenOf(k) >= high; });
    } else {
        k0 = firstWhere([&](int64_t k) { return screenOf(k) < high; });
        k1 = firstWhere([&](int64_t k) { return screenOf(k) < low; });
    }

    for (int64_t k = k0; k < k1; ++k) {
        const int64_t g = axis.Offset + k * s;
        const int64_t p = (g / s) * s - axis.Offset;
        const int64_t m = (g / (10 * s)) * 10 * s - axis.Offset;
        const bool major = p == m;
        // With the black background the gaps of the dotted pen fill on a major
        // line: every tenth line shows solid.
        dc.SetBkMode(major ? TBkMode::Opaque : TBkMode::Transparent);
        // Below zoom 100 only the major lines (and their labels) appear.
        if (zoom < 100 && !major)
            continue;
        const int64_t at = view.ToDeviceLength(p);
        if (at >= 0 && at < axis.Size) {
            if (axis.Vertical) {
                dc.MoveTo(at, 0);
                dc.LineTo(at, axis.Length);
            } else {
                dc.MoveTo(0, at);
                dc.LineTo(axis.Length, at);
            }
        }
        if (!labels || (kind != 0x100 && kind != 0))
            continue;  // other label kinds have no text
        const TDrawingStateGuard keep(dc);
        dc.SetBkMode(TBkMode::Transparent);
        const int32_t v = ClampToInt32(axis.Offset + p);
        std::string text;
        if (kind == 0x100)
            text = axis.Vertical ? page.FormatLongitude(v, page.OffsetY) : page.FormatLatitude(v);
        else
            text = page.FormatDistance(v);
        if (axis.Vertical)
            dc.TextOut(at + 3, 3, text);
        else
            dc.TextOut(3, at + 3, text);
    }
}

void DrawGrid(TMapPage& page, TDeviceContext& dc)
{
    // A zoom of 0 would put every line of the counter on the first pixel: no grid.
    if (page.ScalePercent == 0)
        return;
    const TDrawingStateGuard keep(dc);
    dc.SetPen(TPenSpec{TPenStyle::Dot, 1, 0});
    dc.SetBkColor(0);
    dc.SetFont(TFontSpec{});
    DrawGridAxis(page, dc, {true, page.OffsetX, page.ExtentWidth, page.ViewWidth, page.ViewHeight});
    DrawGridAxis(page, dc,
                 {false, page.OffsetY, page.ExtentHeight, page.ViewHeight, page.ViewWidth});
}

// ---- Compass rose ------------------------------------------------------------------

void DrawCompassRose(TMapPage& page, TDeviceContext& dc)
{
    TPoint points[42];
    const int64_t dx = int64_t(page.ViewWidth) - 52, dy = int64_t(page.ViewHeight) - 52;
    for (int i = 0; i < 42; ++i)
        points[i] = {CompassRosePoints[i].X + dx, CompassRosePoints[i].Y + dy};
    // Red when the view's bottom edge lies at latitude 0 or south of it, blue north.
    float latitude = 0, longitude = 0;
    page.MapToGeo(0, ClampToInt32(int64_t(page.OffsetY) + page.ExtentHeight), latitude, longitude,
                  1.0f, 1.0f);
    const TColorRef color = latitude >= 0 ? 0x0000FF : 0xFF0000;
    const TDrawingStateGuard keep(dc);
    dc.SetPen(TPenSpec{TPenStyle::Solid, 1, color});
    int first = 0;
    for (const int n : CompassRoseCounts) {
        dc.Polyline(points + first, n);
        first += n;
    }
}

// ---- Labels ----------------------------------------------------------------------

std::string Angle(int degrees, int minutes, int seconds, char letter)
{
    return std::to_string(degrees) + '\xB0' + std::to_string(minutes) + '\'' +
           std::to_string(seconds) + "\" " + letter;
}

}  // namespace

// ---- Render ---------------------------------------------------------------------

void TMapPage::Render(TDeviceContext& dc, int64_t originX, int64_t originY, int width, int height)
{
    const int32_t zoom = ScalePercent;

    dc.FillRect(0, 0, width, height, BackBrush);

    // The picture: Scale picture pixels per 100 map units.
    if (Picture.Visible && !Picture.Bitmap.isNull() && zoom != 0) {
        const int64_t scale = Picture.Scale;
        const int64_t sx = MulDiv(SaturateToInt64(__int128(originX) - Picture.X), scale, 100);
        const int64_t sy = MulDiv(SaturateToInt64(__int128(originY) - Picture.Y), scale, 100);
        const int64_t sw = MulDiv(width, scale, zoom);
        const int64_t sh = MulDiv(height, scale, zoom);
        dc.StretchCopy(0, 0, width, height, Picture.Bitmap, sx, sy, sw, sh);
    }

    // The objects of a layer whose bounds can pass an object's own view test:
    // X - originX <= L, Y - originY <= M, X - originX + Width >= 0 and
    // Y - originY + Height >= 0 with L = trunc(width * 100 / zoom) and M
    // likewise. The index answers exactly when the zoom is a whole number a
    // float holds exactly, as every zoom from 1 up to 2^24 is; any other zoom
    // walks every object, and the drawing culls.
    const bool cull = zoom >= 1 && zoom <= (1 << 24);
    const TViewTransform view(originX, originY, zoom);
    std::vector<TMapObject*> objects;
    for (const auto& layer : FLayers) {
        if (!layer->Visible)
            continue;  // keeps the list of its last render
        layer->Drawn.clear();
        if (cull)
            layer->ObjectsToDraw(originX, originY, view.ToMapX(width), view.ToMapY(height),
                                 objects);
        else
            layer->ObjectsToDraw(objects);
        for (TMapObject* object : objects)
            if (object->Draw(dc, originX, originY, width, height, float(zoom)) != 0)
                layer->Drawn.push_back(object);
    }

    if (Levels)
        Levels->Draw(dc, originX, originY, width, height, zoom);

    const TSelectionRect& r = SelectionRect;
    if (r.X1 != r.X2 && r.Y1 != r.Y2) {
        const TDrawingStateGuard keep(dc);
        dc.SetPen(TPenSpec{TPenStyle::Dash, 1, SelectionColor});
        dc.SetBrush(BackBrush);
        dc.SetBkMode(TBkMode::Transparent);
        const int64_t x1 = view.ToDeviceX(r.X1);
        const int64_t y1 = view.ToDeviceY(r.Y1);
        const int64_t x2 = view.ToDeviceX(r.X2);
        const int64_t y2 = view.ToDeviceY(r.Y2);
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y1);
        dc.LineTo(x2, y2);
        dc.LineTo(x1, y2);
        dc.LineTo(x1, y1);
        if (!SelectionNoHandles) {
            const TPoint corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
            for (const TPoint& c : corners)
                dc.Rectangle(c.X - 3, c.Y - 3, c.X + 3, c.Y + 3);
        }
    }
}

void TMapPage::PaintView(TDeviceContext& dc)
{
    Render(dc, OffsetX, OffsetY, ViewWidth, ViewHeight);
    if (GridStep > 0)
        DrawGrid(*this, dc);
    if (ShowCompassRose)
        DrawCompassRose(*this, dc);
}

// ---- Labels -----------------------------------------------------------------------

std::string TMapPage::FormatDistance(int32_t v) const
{
    // Metres when the map unit times UnitScale / 100 is a metre: "12 050".
    const int64_t d = int64_t(v) * UnitScale / 100;
    const int64_t k = d / 1000, r = d % 1000;
    if (k == 0)
        return std::to_string(r);
    std::string metres = std::to_string(r < 0 ? -r : r);
    return std::to_string(k) + ' ' + std::string(3 - metres.size(), '0') + metres;
}

std::string TMapPage::FormatLatitude(int32_t y) const
{
    int sign = 0, degrees = 0, minutes = 0, seconds = 0;
    MapToLatitude(y, sign, degrees, minutes, seconds);
    return Angle(degrees, minutes, seconds, sign < 0 ? 'N' : 'S');
}

std::string TMapPage::FormatLongitude(int32_t x, int32_t y) const
{
    int sign = 0, degrees = 0, minutes = 0, seconds = 0;
    MapToLongitude(x, y, sign, degrees, minutes, seconds);
    return Angle(degrees, minutes, seconds, sign < 0 ? 'W' : 'O');
}
