/*
 * Cuts segments and polygons to a box by plain arithmetic on long double coordinates, keeping no
 * state between calls. ClipSegment yields parameters rather than points, and SegmentPoint turns
 * such a parameter into a point. ClipPolygon runs ClipSide once per side, each pass taking the
 * previous pass's output.
 */
#include "platform/Clipping.h"

#include <algorithm>
#include <cstddef>

bool ClipSegment(const TPointL& a, const TPointL& b, const TClipBox& box, long double& t0,
                 long double& t1)
{
    const long double dx = b.X - a.X;
    const long double dy = b.Y - a.Y;
    const long double p[4] = {-dx, dx, -dy, dy};
    const long double q[4] = {a.X - box.Left, box.Right - a.X, a.Y - box.Top, box.Bottom - a.Y};
    // From (-10, 5) to (10, 5) with box X 0..5, Y 0..10: Left raises t0 to 10/20 = 0.5, Right
    // lowers t1 to 15/20 = 0.75. On a false return both may hold partial values.
    t0 = 0;
    t1 = 1;
    for (int k = 0; k < 4; ++k) {
        // Parallel to this side, so there is no crossing to divide for; the start point alone
        // decides.
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const long double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    return true;
}

TPointL SegmentPoint(const TPointL& a, const TPointL& b, long double t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    return {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
}

namespace {

// One side of the box: side 0 keeps x >= Left, 1 x <= Right, 2 y >= Top, 3 y <= Bottom.
void ClipSide(const std::vector<TPointL>& in, std::vector<TPointL>& out, int side,
              const TClipBox& box)
{
    out.clear();
    const bool vertical = side < 2;
    const long double edge = side == 0   ? box.Left
                             : side == 1 ? box.Right
                             : side == 2 ? box.Top
                                         : box.Bottom;
    auto inside = [&](const TPointL& p) {
        const long double v = vertical ? p.X : p.Y;
        return side % 2 == 0 ? v >= edge : v <= edge;
    };
    // Called only for points on opposite sides of the edge, so the divisor is never zero.
    auto cross = [&](const TPointL& p, const TPointL& q) -> TPointL {
        if (vertical)
            return {edge, p.Y + (edge - p.X) / (q.X - p.X) * (q.Y - p.Y)};
        return {p.X + (edge - p.Y) / (q.Y - p.Y) * (q.X - p.X), edge};
    };
    const size_t count = in.size();
    for (size_t i = 0; i < count; ++i) {
        // For i = 0 this wraps to the last point, which covers the closing edge.
        const TPointL& prev = in[(i + count - 1) % count];
        const TPointL& cur = in[i];
        if (inside(cur)) {
            if (!inside(prev))
                out.push_back(cross(prev, cur));
            out.push_back(cur);
        } else if (inside(prev)) {
            out.push_back(cross(prev, cur));
        }
    }
}

}  // namespace

void ClipPolygon(std::vector<TPointL>& polygon, const TClipBox& box, std::vector<TPointL>& scratch)
{
    for (int side = 0; side < 4 && !polygon.empty(); ++side) {
        ClipSide(polygon, scratch, side, box);
        // The next side reads polygon, so the result must be moved there; swapping keeps both
        // buffers' storage.
        polygon.swap(scratch);
    }
}
