#pragma once
// A view of a map: the map point at its top-left corner (the origin, map
// units) and its zoom (percent: 100 = one pixel per map unit), and the ways
// between map units and device pixels. A pixel of the view is the device
// pixel of the context the view is drawn into.
//
// Two rules are in use. Both truncate toward zero; they keep apart because
// each one's results are pinned to the pixel by what was drawn and clicked
// before, and they part at the ends of the 64-bit range:
//
// - The whole-number rule (ToDevice..., ToMap...): exact integer arithmetic on
//   the zoom as a whole number, the product formed first in 128 bits and the
//   quotient truncated toward zero, the result saturated to 64 bits:
//   device = (v - origin) * zoom / 100 and map = p * 100 / zoom + origin. The
//   page places its grid and selection frame and picks the objects a view can
//   show by it, and the map control turns mouse pixels into map points by it.
// - The scaled rule (MapOffset..., Scale, Pixel..., Unscale, MapSpan): the
//   drawing of objects, network lines and marks takes the zoom as a
//   single-precision number (a preview draws at any zoom) and forms
//   trunc(zoom * (v - origin) * 0.01) in extended precision. For a
//   whole-number zoom both rules give the same pixel while |zoom * (v -
//   origin)| stays below 2^56: the extended 0.01 lies below a hundredth by
//   less than half a unit in the last place of any product, so an exact
//   multiple never truncates to one pixel less.
//
// One more rounding belongs to the drawing, not to this type: the copies of a
// mark laid along a line are placed in map units rounded half away from zero
// (RoundHalfAway in map/DrawHelpers.h), so that the mark, scaling its map
// units back, lands within half a map unit of the pixel it was meant for.

#include "platform/DeviceContext.h"
#include "platform/Numeric.h"

#include <cmath>
#include <cstdint>

class TViewTransform {
public:
    // The whole-number rule reads the zoom truncated and held to the 32-bit
    // range; the scaled rule reads it as given (a float or a 32-bit integer
    // passes exactly).
    TViewTransform(int64_t originX, int64_t originY, double zoom)
        : FOriginX(originX)
        , FOriginY(originY)
        , FZoom(zoom)
        , FWholeZoom(ClampToInt32(TruncToInt64(zoom)))
    {
    }

    int64_t OriginX() const { return FOriginX; }
    int64_t OriginY() const { return FOriginY; }
    // The zoom in percent, as given.
    double Zoom() const { return static_cast<double>(FZoom); }

    // ---- The whole-number rule ----

    // A map coordinate as a pixel: (v - origin) * zoom / 100.
    int64_t ToDeviceX(int64_t x) const { return Whole(static_cast<__int128>(x) - FOriginX); }
    int64_t ToDeviceY(int64_t y) const { return Whole(static_cast<__int128>(y) - FOriginY); }
    TPoint ToDevice(const TPoint& map) const { return {ToDeviceX(map.X), ToDeviceY(map.Y)}; }
    // A map length in pixels: length * zoom / 100.
    int64_t ToDeviceLength(int64_t length) const { return Whole(length); }

    // A pixel as a map coordinate: p * 100 / zoom + origin. At zoom 0 every
    // pixel is the origin.
    int64_t ToMapX(int64_t x) const { return SaturateToInt64(Unwhole(x) + FOriginX); }
    int64_t ToMapY(int64_t y) const { return SaturateToInt64(Unwhole(y) + FOriginY); }
    TPoint ToMap(const TPoint& device) const { return {ToMapX(device.X), ToMapY(device.Y)}; }
    // A length in pixels as map units: pixels * 100 / zoom; 0 at zoom 0.
    int64_t ToMapLength(int64_t pixels) const { return SaturateToInt64(Unwhole(pixels)); }

    // ---- The scaled rule ----

    // A map coordinate's distance from the origin, map units, in extended
    // precision (exact while it stays below 2^64 in magnitude).
    long double MapOffsetX(int64_t x) const
    {
        return static_cast<long double>(x) - static_cast<long double>(FOriginX);
    }
    long double MapOffsetY(int64_t y) const
    {
        return static_cast<long double>(y) - static_cast<long double>(FOriginY);
    }
    // A map distance in pixels, unrounded: distance * zoom * 0.01.
    long double Scale(long double distance) const { return distance * FZoom * 0.01L; }
    // The same truncated to whole pixels (saturated to 64 bits; NaN gives 0).
    int64_t Pixels(long double distance) const { return TruncToInt64(Scale(distance)); }
    // A map coordinate as a pixel: trunc(zoom * (v - origin) * 0.01).
    int64_t PixelX(int64_t x) const { return Pixels(MapOffsetX(x)); }
    int64_t PixelY(int64_t y) const { return Pixels(MapOffsetY(y)); }
    TPoint Pixel(const TPoint& map) const { return {PixelX(map.X), PixelY(map.Y)}; }
    // A distance in pixels as map units, unrounded: pixels * 100 / zoom.
    long double Unscale(long double pixels) const { return pixels * 100 / FZoom; }
    // The map units a view of that many pixels spans: trunc(pixels * 100 / zoom).
    long double MapSpan(long double pixels) const { return std::trunc(Unscale(pixels)); }

private:
    int64_t Whole(__int128 distance) const { return SaturateToInt64(distance * FWholeZoom / 100); }
    __int128 Unwhole(int64_t pixels) const
    {
        return FWholeZoom == 0 ? 0 : static_cast<__int128>(pixels) * 100 / FWholeZoom;
    }

    int64_t FOriginX;
    int64_t FOriginY;
    long double FZoom;
    int32_t FWholeZoom;
};
