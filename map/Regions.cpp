#include "map/Regions.h"

#include <algorithm>

bool PtInRectRegion(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x, int64_t y)
{
    return x >= std::min(x1, x2) && x < std::max(x1, x2) && y >= std::min(y1, y2) &&
           y < std::max(y1, y2);
}

bool PtInEllipseRegion(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x, int64_t y)
{
    if (!PtInRectRegion(x1, y1, x2, y2, x, y))
        return false;
    // In doubled coordinates everything is an integer: centre 2c = x1 + x2,
    // pixel centre 2x + 1, semi-axes 2a = |x2 - x1|.
    const long double a = static_cast<long double>(std::max(x1, x2) - std::min(x1, x2));
    const long double b = static_cast<long double>(std::max(y1, y2) - std::min(y1, y2));
    const long double dx = static_cast<long double>(2 * x + 1 - (x1 + x2));
    const long double dy = static_cast<long double>(2 * y + 1 - (y1 + y2));
    return (dx * dx) / (a * a) + (dy * dy) / (b * b) <= 1.0L;
}
