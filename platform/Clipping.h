#pragma once
// Clipping of device coordinates to a box, the view grown by a margin, before
// they reach QPainter: its fixed-point rasterizer overflows on coordinates far
// beyond the view, and what lies beyond the margin is never seen. The
// arithmetic is in extended precision, in which the differences of 64-bit
// coordinates are exact.

#include <vector>

struct TClipBox {
    long double Left, Top, Right, Bottom;
};

struct TPointL {
    long double X, Y;
};

// Liang-Barsky: the part t0..t1 of the segment a + t * (b - a), 0 <= t <= 1,
// that lies in the box; false when none does.
bool ClipSegment(const TPointL& a, const TPointL& b, const TClipBox& box, long double& t0,
                 long double& t1);

// The point a + t * (b - a), the ends exactly at t <= 0 and t >= 1.
TPointL SegmentPoint(const TPointL& a, const TPointL& b, long double t);

// Sutherland-Hodgman: the polygon cut to the box, in place (scratch is a
// buffer of the caller's, kept between calls). Points beyond a side are
// replaced by points on it, which keeps the alternate fill inside the box as
// it was; the result may have fewer than three points.
void ClipPolygon(std::vector<TPointL>& polygon, const TClipBox& box, std::vector<TPointL>& scratch);
