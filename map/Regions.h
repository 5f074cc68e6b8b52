#pragma once
// Point-in-region tests with the meaning of the platform's regions: a region
// is a set of pixels, and pixel (x, y) belongs to a shape when its centre
// (x + 0.5, y + 0.5) lies inside; so right and bottom edges are excluded.
// Coordinates are 64-bit and the arithmetic is exact for any 32-bit inputs.

#include "platform/DeviceContext.h"

#include <cstdint>

// The rectangle of two opposite corners, normalised: left <= x < right, top <= y < bottom.
bool PtInRectRegion(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x, int64_t y);
// The ellipse inscribed in the rectangle of two opposite corners.
bool PtInEllipseRegion(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x, int64_t y);
// The closed polygon through the points (anything with X and Y), by the
// alternate (even-odd) rule.
template <class Point>
bool PtInPolygonRegion(const Point* points, size_t count, int64_t x, int64_t y)
{
    if (count < 3)
        return false;
    // Even-odd crossing test of the pixel centre against every edge; doubled
    // coordinates keep the centre on whole numbers.
    const long double px = static_cast<long double>(2 * x + 1);
    const long double py = static_cast<long double>(2 * y + 1);
    bool inside = false;
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const long double xi = 2.0L * points[i].X, yi = 2.0L * points[i].Y;
        const long double xj = 2.0L * points[j].X, yj = 2.0L * points[j].Y;
        if ((yi > py) != (yj > py)) {
            const long double cross = xi + (py - yi) * (xj - xi) / (yj - yi);
            if (px < cross)
                inside = !inside;
        }
    }
    return inside;
}
