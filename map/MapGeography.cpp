#include "map/MapGeography.h"

#include "platform/Numeric.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// A double held as a 32-bit float; beyond the float range it becomes the
// infinity of its sign, as the hardware rounds it.
float ToSingle(double value)
{
    constexpr double max = std::numeric_limits<float>::max();
    if (value > max)
        return std::numeric_limits<float>::infinity();
    if (value < -max)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// EarthRadius * pi in double, rounded to a float: the float step is why the
// default radius gives 2001518720 and not 2001518732.
float RadiusTimesPi(int32_t radius) { return static_cast<float>(static_cast<double>(radius) * Pi); }

// A product is usable when its truncation is a positive int32: 0 would divide
// by zero in every conversion, and 2^31 itself is one past the int32 range.
bool UsableProduct(float product) { return product >= 1.0f && product < 2147483648.0f; }

// Splits an angle into sign (+1 for 0 or more), degrees, minutes, seconds.
// The fraction is taken from the unsaturated degrees, so minutes and seconds
// stay in 0..59 even for angles beyond the int range.
void SplitAngle(double angle, int& sign, int& degrees, int& minutes, int& seconds)
{
    sign = angle < 0 ? -1 : 1;
    const double a = std::fabs(angle);
    const double d = std::trunc(a);
    const double r = (a - d) * 60.0;
    const double m = std::trunc(r);
    degrees = TruncToInt32(d);
    minutes = TruncToInt32(m);
    seconds = TruncToInt32((r - m) * 60.0);
}

// Degrees, minutes and seconds as one angle; the sign is that of the degrees,
// 0 counting as positive, and minutes and seconds keep their own signs.
double JoinAngle(int degrees, int minutes, int seconds)
{
    const double sign = degrees >= 0 ? 1.0 : -1.0;
    return (std::fabs(static_cast<double>(degrees)) + minutes / 60.0 + seconds / 3600.0) * sign;
}

}  // namespace

// The construction rule falls back only when the product passes 2^31; a page
// read from a file takes its stored radius. Neither says what to do with a
// radius of 0 or less (c = 0 divides by zero, a negative c turns the globe
// inside out) or with a product of exactly 2^31 (its truncation leaves the
// int32 range). Any such radius is replaced by FallbackEarthRadius in both
// modes, so HalfCircumference is always 1 or more. Construction also resets
// UnitScale to 100 as its rule says; reading keeps the stored UnitScale,
// which only scales the distance labels and has nothing wrong with it.
void TMapGeography::InitHalfCircumference(bool fallback)
{
    float product = RadiusTimesPi(EarthRadius);
    if (!UsableProduct(product)) {
        EarthRadius = FallbackEarthRadius;
        if (fallback)
            UnitScale = 100;
        product = RadiusTimesPi(EarthRadius);
    }
    HalfCircumference = TruncToInt32(product);
}

// Each wrap is one period only. With a sound c every result fits in 32 bits;
// the sums are formed in 64 bits and clamped anyway, for the case of a tiny c
// where y stays beyond a pole after its one wrap, the parallel's half-length w
// comes out negative and x - 2w would grow past the int32 range.
void TMapGeography::SetOffset(int32_t x, int32_t y)
{
    int64_t nx = x;
    int64_t ny = y;
    const int64_t c = HalfCircumference;
    if (c > 0) {
        const int64_t h = c / 2;
        if (ny > h)
            ny -= c;
        else if (ny <= -h)
            ny += c;
        const double cd = static_cast<double>(c);
        const int64_t w = TruncToInt64(cd * std::cos(Pi * static_cast<double>(ny) / cd));
        if (nx > w)
            nx -= 2 * w;
        else if (nx <= -w)
            nx += 2 * w;
    }
    OffsetX = ClampToInt32(nx);
    OffsetY = ClampToInt32(ny);
}

void TMapGeography::GetOffset(int32_t& x, int32_t& y) const
{
    x = OffsetX;
    y = OffsetY;
}

double TMapGeography::LatitudeOf(int32_t y) const
{
    const int64_t c = HalfCircumference;
    double latitude = LatitudeOffset;
    // Without a positive c there is no scale; every y lies at the offset.
    if (c > 0) {
        int64_t v = y;
        if (v > c)
            v -= 2 * c;
        else if (v <= -c)
            v += 2 * c;
        latitude += static_cast<double>(v) * 180.0 / static_cast<double>(c);
    }
    if (latitude > 90.0)
        latitude -= 180.0;
    else if (latitude < -90.0)
        latitude += 180.0;
    return latitude;
}

void TMapGeography::MapToLatitude(int32_t y, int& sign, int& degrees, int& minutes,
                                  int& seconds) const
{
    SplitAngle(LatitudeOf(y), sign, degrees, minutes, seconds);
}

void TMapGeography::MapToLongitude(int32_t x, int32_t y, int& sign, int& degrees, int& minutes,
                                   int& seconds) const
{
    const double latitude = LatitudeOf(y);
    const double c = HalfCircumference > 0 ? static_cast<double>(HalfCircumference) : 0.0;
    // The parallel's half-length in whole map units; 0 at a pole.
    const int64_t w = TruncToInt64(c * std::cos(latitude * Pi / 180.0));
    int64_t v = x;
    if (v > w)
        v -= 2 * w;
    else if (v <= -w)
        v += 2 * w;
    double longitude =
        w == 0 ? LongitudeOffset + 180.0
               : static_cast<double>(v) * 180.0 / static_cast<double>(w) + LongitudeOffset;
    if (longitude > 180.0)
        longitude -= 360.0;
    else if (longitude < -180.0)
        longitude += 360.0;
    SplitAngle(longitude, sign, degrees, minutes, seconds);
}

void TMapGeography::GeoToMap(int lonDeg, int lonMin, int lonSec, int latDeg, int latMin, int latSec,
                             int32_t& x, int32_t& y) const
{
    const double c = HalfCircumference;
    // The angles are held as 32-bit floats at each step, as the positions
    // have always been computed; the float rounding shows in the last unit.
    float lon = ToSingle(JoinAngle(lonDeg, lonMin, lonSec) - LongitudeOffset);
    const float lat = ToSingle(JoinAngle(latDeg, latMin, latSec));
    float l = lat - LatitudeOffset;
    if (l > 90.0f)
        l -= 180.0f;
    else if (l < -90.0f)
        l += 180.0f;
    y = TruncToInt32(static_cast<double>(l) / 180.0 * c);
    if (lon > 180.0f)
        lon -= 360.0f;
    else if (lon < -180.0f)
        lon += 360.0f;
    // The parallel is that of the geographic latitude, before the offset.
    x = TruncToInt32(c * std::cos(static_cast<double>(lat) * Pi / 180.0) *
                     static_cast<double>(lon) / 180.0);
}

// The pole: the text takes longitude 180 only when w is exactly 0, which this
// untruncated w never is, so x / w would give longitudes of 10^11 degrees that
// no fold brings back. A parallel shorter than one map unit is taken as the
// pole, as MapToLongitude does through its whole-unit w.
void TMapGeography::MapToGeo(int32_t x, int32_t y, float& latitude, float& longitude,
                             float latitudeFactor, float longitudeFactor) const
{
    const double c = HalfCircumference > 0 ? static_cast<double>(HalfCircumference) : 0.0;
    double v = y;
    if (v > c / 2.0)
        v = std::trunc(v - c);
    else if (v <= -c / 2.0)
        v = std::trunc(v + c);
    const float fromOrigin = c > 0.0 ? ToSingle(v * 180.0 / c) : 0.0f;
    float lat = ToSingle(static_cast<double>(fromOrigin) * latitudeFactor + LatitudeOffset);
    if (lat > 90.0f)
        lat -= 180.0f;
    else if (lat < -90.0f)
        lat += 180.0f;

    const double w = c * std::cos(static_cast<double>(lat) * Pi / 180.0);
    double u = x;
    if (u > w)
        u = std::trunc(u - 2.0 * w);
    else if (u <= -w)
        u = std::trunc(u + 2.0 * w);
    const double fromMeridian = std::fabs(w) < 1.0 ? 180.0 : u * 180.0 / w;
    float lon = ToSingle(fromMeridian * longitudeFactor + LongitudeOffset);
    if (lon > 180.0f)
        lon -= 360.0f;
    else if (lon < -180.0f)
        lon += 360.0f;

    latitude = lat;
    longitude = lon;
}

void TMapGeography::SplitDegrees(uint8_t& degrees, uint8_t& minutes, float value,
                                 uint16_t& tenThousandths, uint8_t& negative)
{
    negative = value < 0.0f ? 1 : 0;
    const double a = std::fabs(static_cast<double>(value));
    const double d = std::trunc(a);
    const double r = (a - d) * 60.0;
    const double m = std::trunc(r);
    degrees = TruncSat<uint8_t>(d);
    minutes = TruncSat<uint8_t>(m);
    tenThousandths = TruncSat<uint16_t>((r - m) * 10000.0);
}
