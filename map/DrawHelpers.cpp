#include "map/DrawHelpers.h"

#include "map/MapMarks.h"
#include "map/ViewTransform.h"
#include "platform/CaptionFont.h"
#include "platform/Cp1251.h"
#include "platform/Numeric.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Qt sums the advances of a text in 26.6 fixed point in 32 bits, which
// overflows past some 33 million pixels: at the largest caption font (about
// 8000 pixels a letter) a text of 4000 letters. Long texts are therefore
// measured in pieces of this many characters and the pieces summed in 64 bits;
// a piece of the widest letters stays far below the limit. (The kerning across
// a piece boundary is lost, a fraction of a pixel per 1024 characters.)
constexpr qsizetype kMeasurePiece = 1024;

}  // namespace

namespace {

// x rounded halves away from zero, unbounded; NaN stays NaN.
long double RoundedHalfAway(double x)
{
    double whole = 0.0;
    const double fraction = std::modf(x, &whole);
    long double rounded = whole;
    if (fraction >= 0.5)
        rounded += 1;
    else if (fraction <= -0.5)
        rounded -= 1;
    return rounded;
}

}  // namespace

int RoundHalfAway(double x) { return std::isnan(x) ? 0 : TruncToInt32(RoundedHalfAway(x)); }

void MeasureText(int& width, int& height, int fontHeight, const std::string& text)
{
    width = 0;
    height = 0;
    if (fontHeight <= 0 || !CaptionFontMeasurable())
        return;

    const QFontMetrics metrics(CaptionFont(fontHeight));
    height = metrics.ascent() + metrics.descent();

    const QString unicode = FromCp1251(text);
    int64_t total = 0;
    for (qsizetype pos = 0; pos < unicode.size(); pos += kMeasurePiece)
        total += metrics.horizontalAdvance(unicode.mid(pos, kMeasurePiece));
    width = ClampToInt32(total);
}

void DrawRotatedText(TDeviceContext& dc, int64_t x, int64_t y, int escapement, TColorRef textColor,
                     TColorRef backColor, int height, const std::string& text)
{
    if (height < 5)
        return;
    const TDrawingStateGuard keep(dc);
    dc.SetBkColor(backColor);
    dc.SetTextColor(textColor);
    dc.SetFont(TFontSpec{height, escapement});
    if (!text.empty())
        dc.TextOut(x, y, text);
}

namespace {

// Positions along a line are kept within +-2^62 pixels (and map units), so
// that a mark coordinate added to one never overflows.
constexpr int64_t PositionLimit = int64_t(1) << 62;

// The copies drawn by one call of DrawMarkAlongLine. A million copies cover
// any view many times over for marks of a few pixels; the bound only matters
// for a hostile line (a huge segment at a huge zoom, or a polyline of millions
// of points zigzagging across the view), which then costs a bounded time.
constexpr int64_t MaxCopiesPerCall = int64_t(1) << 20;

// RoundHalfAway in 64 bits, saturating at PositionLimit.
int64_t RoundHalfAway64(double x)
{
    if (std::isnan(x))
        return 0;
    return std::clamp(TruncToInt64(RoundedHalfAway(x)), -PositionLimit, PositionLimit);
}

// How far (pixels) a copy of the mark laid at a point of the line's axis can
// reach from that point in any direction: its largest coordinate and pen
// width scaled by the zoom, a map unit each way for the rounding of its
// position to map units, the shift across by half its height, one step, and
// a few pixels for truncation.
long double MarkReach(const TMapMark& mark, const TViewTransform& scale, int w, int h, int64_t e2)
{
    int64_t reach = 0;
    int64_t pen = 0;
    for (const TMarkPrimitive& p : mark.Primitives) {
        for (const int32_t v : {p.X1, p.Y1, p.X2, p.Y2, p.X3, p.Y3, p.X4, p.Y4})
            reach = std::max(reach, std::abs(int64_t(v)));
        pen = std::max(pen, std::abs(int64_t(p.PenWidth)));
    }
    return scale.Scale(reach + pen + 2) + std::abs(int64_t(w)) + std::abs(int64_t(h)) + e2 + 4;
}

// Narrows [u0, u1] to the u for which a + u * d, on one axis, lies in [lo, hi];
// false when nothing is left.
bool NarrowToSlab(long double a, long double d, long double lo, long double hi, long double& u0,
                  long double& u1)
{
    if (d == 0)
        return a >= lo && a <= hi;
    long double t0 = (lo - a) / d;
    long double t1 = (hi - a) / d;
    if (t0 > t1)
        std::swap(t0, t1);
    u0 = std::max(u0, t0);
    u1 = std::min(u1, t1);
    return u0 <= u1;
}

}  // namespace

void DrawMarkAlongLine(TDeviceContext& dc, const TPoint* points, int count, const TMapMark& mark,
                       float zoom, int mode, int viewWidth, int viewHeight)
{
    // No zoom to scale by: nothing to lay (and no loop whose step is unknown).
    const bool drawable = points && count >= 2 && std::isfinite(zoom) && zoom > 0;
    // Only the scale matters here: the points are pixels already.
    const TViewTransform scale(0, 0, zoom);

    int markWidth = 1;
    int markHeight = 1;
    mark.GetSize(markWidth, markHeight);
    // The step, at least one pixel so that the loop always advances, and the height.
    const int w = std::max(1, RoundHalfAway(static_cast<double>(scale.Scale(markWidth))));
    const int h = RoundHalfAway(static_cast<double>(scale.Scale(markHeight)));
    // Margins of the clip box, pixels.
    const int64_t e1 = drawable ? TruncToInt32(scale.Scale(1)) : 0;
    const int64_t e2 = drawable ? TruncToInt32(scale.Scale(2)) : 0;
    const int64_t half = (int64_t(h) + e2) / 2;
    // With a view, copies that cannot reach it are skipped: the carry and the
    // positions of the copies drawn stay those of the plain walk.
    const bool bounded = drawable && viewWidth > 0 && viewHeight > 0;
    const long double reach = bounded ? MarkReach(mark, scale, w, h, e2) : 0;

    int64_t carry =
        0;  // pixels; where the first copy of a segment starts, from the segment's start
    int64_t budget = MaxCopiesPerCall;
    for (int i = 0; drawable && i + 1 < count; ++i) {
        const TPoint a = points[i];
        const TPoint b = points[i + 1];
        const float dx = static_cast<float>(static_cast<long double>(b.X) - a.X);
        const float dy = static_cast<float>(static_cast<long double>(b.Y) - a.Y);
        const float len = std::sqrt(dx * dx + dy * dy);
        // Two equal points have no direction: nothing is drawn and the carry
        // stays. (So does a segment too long for a single-precision length.)
        if (!(len > 0) || !std::isfinite(len))
            continue;
        const float cosA = dx / len;
        const float sinA = dy / len;
        const long double ax = a.X;
        const long double ay = a.Y;

        // Segment space: x from A along the segment, y across it, turned about A.
        const long double shiftX = ax - ax * cosA + ay * sinA;
        const long double shiftY = ay - ax * sinA - ay * cosA;
        const TXForm turn{
            cosA, sinA, -sinA, cosA, static_cast<float>(shiftX), static_cast<float>(shiftY)};
        dc.SetWorldTransform(turn);
        const auto toDevice = [&](long double u, long double v) {
            // The segment-space point (Ax + u, Ay + v) turned about A.
            return TPoint{TruncToInt64(ax + u * cosA - v * sinA),
                          TruncToInt64(ay + u * sinA + v * cosA)};
        };
        const TPoint clip[4] = {
            toDevice(-e1, -half), toDevice(len + static_cast<long double>(e1), -half),
            toDevice(len + static_cast<long double>(e1), half), toDevice(-e1, half)};
        dc.SelectClipPolygon(clip, 4);

        // Copies k = 0, 1, ... start at carry + k * w from A while that is
        // before the rounded end.
        const int64_t end = RoundHalfAway64(len);
        const int64_t copies = carry < end ? (end - carry + w - 1) / w : 0;
        int64_t first = 0;
        int64_t last = copies;
        if (bounded) {
            // The part of the axis near enough to the view for a copy laid
            // there to reach it, with room for the rounding of the transform's
            // shift to single precision (pixels, for far-off segments).
            const long double grow =
                2 * reach + std::fabs(turn.Dx - shiftX) + std::fabs(turn.Dy - shiftY) + 1;
            long double u0 = -std::numeric_limits<long double>::infinity();
            long double u1 = std::numeric_limits<long double>::infinity();
            if (NarrowToSlab(ax, cosA, -grow, viewWidth + grow, u0, u1) &&
                NarrowToSlab(ay, sinA, -grow, viewHeight + grow, u0, u1)) {
                const long double k0 = std::ceil((u0 - carry) / w);
                const long double k1 = std::floor((u1 - carry) / w) + 1;
                first = k0 <= 0 ? 0 : k0 >= copies ? copies : static_cast<int64_t>(k0);
                last = k1 <= 0 ? 0 : k1 >= copies ? copies : static_cast<int64_t>(k1);
            } else {
                last = 0;
            }
        }
        last = std::min(last, first + budget);
        // Each copy's top-left corner, (pos, Ay - h / 2) of segment space, in
        // map units for the mark to scale back, rounded half away from zero.
        const int64_t top = RoundHalfAway64(static_cast<double>(scale.Unscale(ay - h / 2)));
        for (int64_t k = first; k < last; ++k) {
            const long double pos = ax + carry + static_cast<long double>(k) * w;
            mark.DrawEx(dc, RoundHalfAway64(static_cast<double>(scale.Unscale(pos))), top, zoom,
                        mode);
        }
        budget -= std::max<int64_t>(0, last - first);

        // The overshoot o of the last copy past the end gives c = o - w: the
        // next segment's first copy starts w - o before its start and shows the
        // o pixels cut off here.
        const int64_t after = carry + copies * w;
        carry = std::abs(end - after) - w;
    }
    dc.SetWorldTransform(TXForm());
}
