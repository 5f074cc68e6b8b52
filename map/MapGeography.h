#pragma once
// The geographic reference of a map page: map units tied to latitude and
// longitude on a spherical earth, and the view origin that wraps round it.
//
// Map x grows to the east, y to the south, as on the screen. Half a great
// circle (HalfCircumference = c map units) spans 180 degrees of latitude:
//     latitude  = y * 180 / c + LatitudeOffset    (positive = south)
//     longitude = x * 180 / w + LongitudeOffset   (positive = east)
// where w = c * cos(latitude) is the half-length of the parallel through y.
//
// Every float-to-integer conversion saturates (NaN gives 0), and nothing
// divides by c or w when they are 0, whatever the fields hold.

#include <cstdint>

class TMapGeography {
public:
    // Radius of a new page, map units (centimetres of the earth's radius).
    static constexpr int32_t DefaultEarthRadius = 637103200;
    // Radius taken when the one given yields no usable half circumference.
    static constexpr int32_t FallbackEarthRadius = 6300000;

    // Radius of the earth, map units.
    int32_t EarthRadius = DefaultEarthRadius;
    // Half a great circle, map units; derived from EarthRadius by
    // InitHalfCircumference and always 1 or more after it.
    int32_t HalfCircumference = 2001518720;
    // Distance labels read a coordinate v as v * UnitScale / 100.
    int32_t UnitScale = 100;
    // Latitude of map y = 0 and longitude of map x = 0, degrees.
    float LatitudeOffset = 0.0f;
    float LongitudeOffset = 0.0f;
    // View origin: the map point at the top-left corner of the viewport.
    // Set only through SetOffset.
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;

    // Derives HalfCircumference from EarthRadius: EarthRadius * pi rounded to
    // a 32-bit float, cut toward zero. `fallback` is the construction rule
    // (the radius becomes FallbackEarthRadius and UnitScale 100 when the
    // product passes 2^31); without it, as when a page is read, the stored
    // radius is kept when usable. A radius that gives no usable value (0 or
    // less, or a product of 2^31 or more) is replaced by FallbackEarthRadius
    // in both cases; reading then keeps the stored UnitScale.
    void InitHalfCircumference(bool fallback);

    // Sets the view origin after wrapping it once round the globe: first the
    // latitude by c, then the longitude by twice the parallel's half-length.
    void SetOffset(int32_t x, int32_t y);
    void GetOffset(int32_t& x, int32_t& y) const;

    // Latitude of map y, split into degrees, minutes and seconds; sign +1 is
    // south (and the equator), -1 north.
    void MapToLatitude(int32_t y, int& sign, int& degrees, int& minutes, int& seconds) const;
    // Longitude of map x on the parallel through y; sign +1 is east, -1 west.
    void MapToLongitude(int32_t x, int32_t y, int& sign, int& degrees, int& minutes,
                        int& seconds) const;

    // Map point of a geographic position. The sign of each angle is the sign
    // of its degrees, 0 counting as positive; minutes and seconds are used
    // with the sign they carry.
    void GeoToMap(int lonDeg, int lonMin, int lonSec, int latDeg, int latMin, int latSec,
                  int32_t& x, int32_t& y) const;

    // Latitude and longitude of a map point in degrees with their signs, the
    // angles from the origin scaled by the factors before the offsets are
    // added (the compass rose passes 1.0 for both).
    void MapToGeo(int32_t x, int32_t y, float& latitude, float& longitude, float latitudeFactor,
                  float longitudeFactor) const;

    // Splits an angle in degrees into whole degrees, whole minutes and the
    // rest of the minute in 1/10000 minute, with a separate sign (negative =
    // 1 below 0). Degrees and minutes saturate to a byte.
    static void SplitDegrees(uint8_t& degrees, uint8_t& minutes, float value,
                             uint16_t& tenThousandths, uint8_t& negative);

private:
    // Latitude of map y in degrees, wrapped by 2c and folded into -90..90.
    double LatitudeOf(int32_t y) const;
};
