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
// The closed polygon through the points, by the alternate (even-odd) rule.
bool PtInPolygonRegion(const TPoint* points, int count, int64_t x, int64_t y);
