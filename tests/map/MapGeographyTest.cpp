#include "map/MapGeography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace {

constexpr int32_t C = 2001518720;  // half circumference of the default radius
constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

struct TDms {
    int Sign, Degrees, Minutes, Seconds;
    friend bool operator==(const TDms&, const TDms&) = default;
};

std::ostream& operator<<(std::ostream& os, const TDms& a)
{
    return os << a.Sign << " " << a.Degrees << "d " << a.Minutes << "' " << a.Seconds << "\"";
}

TDms Latitude(const TMapGeography& g, int32_t y)
{
    TDms a{};
    g.MapToLatitude(y, a.Sign, a.Degrees, a.Minutes, a.Seconds);
    return a;
}

TDms Longitude(const TMapGeography& g, int32_t x, int32_t y)
{
    TDms a{};
    g.MapToLongitude(x, y, a.Sign, a.Degrees, a.Minutes, a.Seconds);
    return a;
}

// Signed angle in whole seconds.
long Seconds(const TDms& a) { return a.Sign * (a.Degrees * 3600L + a.Minutes * 60L + a.Seconds); }

}  // namespace

TEST(MapGeographyTest, HalfCircumferenceFromRadius)
{
    TMapGeography fresh;
    EXPECT_EQ(fresh.EarthRadius, 637103200);
    EXPECT_EQ(fresh.HalfCircumference, C);

    struct Case {
        int32_t Radius;
        bool Fallback;
        int32_t Radius2, C2, UnitScale2;
    };
    // UnitScale starts at 250 to show when it is reset.
    const Case cases[] = {
        // The float step: 637103200 * pi = 2001518732.7, as a float 2001518720.
        {637103200, true, 637103200, C, 250},
        {637103200, false, 637103200, C, 250},
        // Past 2^31: construction falls back to 6300000 and unit scale 100.
        {700000000, true, 6300000, 19792034, 100},
        // The largest radius whose float product stays below 2^31 is kept.
        {683565255, true, 683565255, 2147483520, 250},
        {683565255, false, 683565255, 2147483520, 250},
        // A product of exactly 2^31 would truncate outside int32.
        {683565256, true, 6300000, 19792034, 100},
        {683565256, false, 6300000, 19792034, 250},
        // Unusable stored radii: replaced, the stored unit scale kept.
        {700000000, false, 6300000, 19792034, 250},
        {Max, false, 6300000, 19792034, 250},
        {0, false, 6300000, 19792034, 250},
        {-637103200, false, 6300000, 19792034, 250},
        {Min, false, 6300000, 19792034, 250},
        {0, true, 6300000, 19792034, 100},
        {-1, true, 6300000, 19792034, 100},
        // The smallest usable radius.
        {1, false, 1, 3, 250},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Radius << (k.Fallback ? " construction" : " read"));
        TMapGeography g;
        g.EarthRadius = k.Radius;
        g.UnitScale = 250;
        g.InitHalfCircumference(k.Fallback);
        EXPECT_EQ(g.EarthRadius, k.Radius2);
        EXPECT_EQ(g.HalfCircumference, k.C2);
        EXPECT_EQ(g.UnitScale, k.UnitScale2);
    }
}

TEST(MapGeographyTest, SetOffsetWrapsOncePerAxis)
{
    struct Case {
        int32_t X, Y, WantX, WantY;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        // Latitude: y > c/2 loses c, y <= -c/2 gains c.
        {0, 1000759361, 0, -1000759359},
        {0, 1000759360, 0, 1000759360},
        {0, -1000759360, 0, 1000759360},
        {0, -1000759359, 0, -1000759359},
        // Longitude on the equator (w = c): x > c loses 2c, x <= -c gains 2c.
        {2001518721, 0, -2001518719, 0},
        {C, 0, C, 0},
        {-2001518720, 0, 2001518720, 0},
        {-2001518719, 0, -2001518719, 0},
        // At 45 degrees north w = 1415287459.
        {1415287460, -500379680, 1 - 1415287459, -500379680},
        {1415287459, -500379680, 1415287459, -500379680},
        {-1415287459, -500379680, 1415287459, -500379680},
        // At the pole w = 0: x never moves.
        {12345, -1000759360 + C, 12345, 1000759360},
        {-12345, 1000759360, -12345, 1000759360},
        // The int32 ends, one period each.
        {Max, 0, Max - 2 * int64_t(C), 0},
        {Min, 0, Min + 2 * int64_t(C), 0},
        {0, Max, 0, Max - C},
        {0, Min, 0, Min + C},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.X << ", " << k.Y);
        TMapGeography g;
        g.SetOffset(k.X, k.Y);
        int32_t x = -1, y = -1;
        g.GetOffset(x, y);
        EXPECT_EQ(x, k.WantX);
        EXPECT_EQ(y, k.WantY);
    }
}

TEST(MapGeographyTest, SetOffsetWithDegenerateCircumference)
{
    // A tiny globe leaves extreme y beyond a pole after its one wrap, where
    // the parallel's length turns negative; x is clamped, never overflows.
    TMapGeography tiny;
    tiny.EarthRadius = 1;
    tiny.InitHalfCircumference(false);
    ASSERT_EQ(tiny.HalfCircumference, 3);
    for (int32_t x : {Min, -1, 0, 1, Max})
        for (int32_t y : {Min, -2, 0, 2, Max}) {
            tiny.SetOffset(x, y);
            EXPECT_EQ(tiny.OffsetY, y > 1 ? y - 3 : y <= -1 ? y + 3 : y);
            EXPECT_LE(std::abs(int64_t(tiny.OffsetX) - x), 6);
        }

    // A c of 0 or less set by hand: no wrap and no division.
    for (int32_t c : {0, -5, Min}) {
        TMapGeography g;
        g.HalfCircumference = c;
        g.SetOffset(Max, Min);
        EXPECT_EQ(g.OffsetX, Max);
        EXPECT_EQ(g.OffsetY, Min);
    }
}

TEST(MapGeographyTest, MapToLatitude)
{
    struct Case {
        int32_t Y;
        float Offset;
        TDms Want;
    };
    const Case cases[] = {
        {0, 0.0f, {1, 0, 0, 0}},
        {C / 2, 0.0f, {1, 90, 0, 0}},
        {-C / 4, 0.0f, {-1, 45, 0, 0}},
        {C / 4, 0.0f, {1, 45, 0, 0}},
        // 135 degrees south folds to 45 north; c is 180 and folds to 0.
        {3 * (C / 4), 0.0f, {-1, 45, 0, 0}},
        {C, 0.0f, {1, 0, 0, 0}},
        // Beyond c the y wraps by 2c first: -c gives 180, folded to 0.
        {-C, 0.0f, {1, 0, 0, 0}},
        {C + 1, 0.0f, {1, 0, 0, 0}},
        // The offset is the latitude of y = 0; 80 + 45 folds to 55 north.
        {0, 10.5f, {1, 10, 30, 0}},
        {C / 4, 80.0f, {-1, 55, 0, 0}},
        {0, -0.25f, {-1, 0, 15, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Y << " offset " << k.Offset);
        TMapGeography g;
        g.LatitudeOffset = k.Offset;
        EXPECT_EQ(Latitude(g, k.Y), k.Want);
    }
}

TEST(MapGeographyTest, MapToLongitude)
{
    struct Case {
        int32_t X, Y;
        float Offset;
        TDms Want;
    };
    const Case cases[] = {
        {0, 0, 0.0f, {1, 0, 0, 0}},
        {C / 2, 0, 0.0f, {1, 90, 0, 0}},
        {-C / 2, 0, 0.0f, {-1, 90, 0, 0}},
        {C, 0, 0.0f, {1, 180, 0, 0}},
        // At 45 north the parallel is shorter (w = 1415287459): half of it
        // is 90 degrees, one unit less is a second short.
        {707643730, -C / 4, 0.0f, {1, 90, 0, 0}},
        {707643729, -C / 4, 0.0f, {1, 89, 59, 59}},
        // Past the parallel's end x wraps: 3/2 w is 90 west.
        {2122931188, -C / 4, 0.0f, {-1, 90, 0, 0}},
        // At the pole w = 0 and the longitude is the offset + 180, folded.
        {777, C / 2, 0.0f, {1, 180, 0, 0}},
        {777, C / 2, 10.0f, {-1, 170, 0, 0}},
        {C / 2, 0, 100.0f, {-1, 170, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.X << ", " << k.Y << " offset " << k.Offset);
        TMapGeography g;
        g.LongitudeOffset = k.Offset;
        EXPECT_EQ(Longitude(g, k.X, k.Y), k.Want);
    }
}

TEST(MapGeographyTest, GeoToMapSignComesFromDegrees)
{
    TMapGeography g;
    int32_t x = 0, y = 0;
    // Degrees 0 count as positive: 0d 30' is always half a degree south/east
    // (x on the parallel of half a degree, slightly shorter than the equator).
    g.GeoToMap(0, 30, 0, 0, 30, 0, x, y);
    EXPECT_EQ(y, 5559774);
    EXPECT_EQ(x, 5559562);
    g.GeoToMap(0, 30, 0, 0, 0, 0, x, y);
    EXPECT_EQ(x, 5559774);
    // Negative degrees carry the sign for minutes and seconds too.
    g.GeoToMap(-1, 30, 0, -1, 30, 0, x, y);
    EXPECT_EQ(y, -16679322);
    EXPECT_LT(x, 0);
    // Minutes keep their own sign.
    g.GeoToMap(0, -30, 0, 0, -30, 0, x, y);
    EXPECT_EQ(y, -5559774);
    EXPECT_EQ(x, -5559562);
}

TEST(MapGeographyTest, GeoToMapHoldsAnglesAsFloats)
{
    // The angles are rounded to 32-bit floats before scaling; in double
    // precision throughout these would come out as (1396091280, 376594395)
    // and (-623586824, -452707704).
    struct Case {
        int LonDeg, LonMin, LonSec, LatDeg, LatMin, LatSec;
        int32_t X, Y;
    };
    const Case cases[] = {
        {151, 12, 33, 33, 52, 4, 1396091271, 376594406},
        {-73, 59, 8, -40, 42, 46, -623586856, -452707687},
    };
    for (const Case& k : cases) {
        TMapGeography g;
        int32_t x = 0, y = 0;
        g.GeoToMap(k.LonDeg, k.LonMin, k.LonSec, k.LatDeg, k.LatMin, k.LatSec, x, y);
        EXPECT_EQ(x, k.X);
        EXPECT_EQ(y, k.Y);
    }
}

TEST(MapGeographyTest, GeoToMapRoundTrip)
{
    struct Case {
        int LonDeg, LonMin, LonSec, LatDeg, LatMin, LatSec;
        float LatOffset, LonOffset;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0.0f, 0.0f},
        {37, 37, 17, -55, 45, 21, 0.0f, 0.0f},
        {-73, 59, 8, -40, 42, 46, 0.0f, 0.0f},
        {151, 12, 33, 33, 52, 4, 0.0f, 0.0f},
        {-179, 30, 0, 10, 0, 1, 0.0f, 0.0f},
        {120, 0, 59, -80, 30, 30, 0.0f, 0.0f},
        // The cosine takes the geographic latitude, so offsets come back out.
        {30, 15, 15, 40, 20, 20, 12.5f, -20.25f},
        {-10, 1, 2, -60, 3, 4, -30.0f, 45.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.LonDeg << " " << k.LonMin << " " << k.LonSec << ", "
                                        << k.LatDeg << " " << k.LatMin << " " << k.LatSec);
        TMapGeography g;
        g.LatitudeOffset = k.LatOffset;
        g.LongitudeOffset = k.LonOffset;
        int32_t x = 0, y = 0;
        g.GeoToMap(k.LonDeg, k.LonMin, k.LonSec, k.LatDeg, k.LatMin, k.LatSec, x, y);
        const int latSign = k.LatDeg < 0 ? -1 : 1, lonSign = k.LonDeg < 0 ? -1 : 1;
        EXPECT_NEAR(Seconds(Latitude(g, y)),
                    latSign * (k.LatDeg * latSign * 3600L + k.LatMin * 60L + k.LatSec), 1);
        EXPECT_NEAR(Seconds(Longitude(g, x, y)),
                    lonSign * (k.LonDeg * lonSign * 3600L + k.LonMin * 60L + k.LonSec), 1);
    }
}

TEST(MapGeographyTest, MapToGeo)
{
    struct Case {
        int32_t X, Y;
        float LatFactor, LonFactor, LatOffset, LonOffset;
        float WantLat, WantLon;
    };
    const Case cases[] = {
        {0, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {C / 2, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 90.0f},
        {-C / 2, -C / 4, 1.0f, 1.0f, 0.0f, 0.0f, -45.0f, -127.2792f},
        // Past the parallel's end: wraps by 2w to 90 west.
        {2122931188, -C / 4, 1.0f, 1.0f, 0.0f, 0.0f, -45.0f, -90.0f},
        // y beyond c/2 wraps by c: 3/4 c is 45 north.
        {0, 3 * (C / 4), 1.0f, 1.0f, 0.0f, 0.0f, -45.0f, 0.0f},
        // Factors scale the angles from the origin, before the offsets.
        {C / 2, 0, 1.0f, 0.5f, 0.0f, 10.0f, 0.0f, 55.0f},
        {0, -C / 4, 2.0f, 1.0f, 0.0f, 0.0f, -90.0f, 180.0f},
        {0, -C / 4, 3.0f, 1.0f, 0.0f, 0.0f, 45.0f, 0.0f},
        {0, -C / 4, 2.0f, 1.0f, 10.0f, 0.0f, -80.0f, 0.0f},
        // The parallel is that of the scaled latitude: at 60 degrees w = c/2.
        {C / 4, C / 6, 2.0f, 1.0f, 0.0f, 0.0f, 60.0f, 90.0f},
        {0, 0, 1.0f, 1.0f, 100.0f, 200.0f, -80.0f, -160.0f},
        // At the pole (above: -45 doubled) the longitude is 180 plus the
        // offset, folded, whatever x is.
        {1000, C / 2, 1.0f, 1.0f, 0.0f, 0.0f, 90.0f, 180.0f},
        {-1000, -C / 2, 1.0f, 1.0f, 0.0f, 20.0f, 90.0f, -160.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.X << ", " << k.Y << " factors " << k.LatFactor << " " << k.LonFactor);
        TMapGeography g;
        g.LatitudeOffset = k.LatOffset;
        g.LongitudeOffset = k.LonOffset;
        float lat = NaN, lon = NaN;
        g.MapToGeo(k.X, k.Y, lat, lon, k.LatFactor, k.LonFactor);
        EXPECT_NEAR(lat, k.WantLat, 1e-4);
        EXPECT_NEAR(lon, k.WantLon, 1e-3);
    }
}

TEST(MapGeographyTest, SplitDegrees)
{
    struct Case {
        float Value;
        uint8_t Degrees, Minutes;
        uint16_t TenThousandths;
        uint8_t Negative;
    };
    const Case cases[] = {
        {0.0f, 0, 0, 0, 0},
        {-0.0f, 0, 0, 0, 0},
        {12.5f, 12, 30, 0, 0},
        {-12.5f, 12, 30, 0, 1},
        // Below one degree the sign survives in its own byte.
        {-0.25f, 0, 15, 0, 1},
        // 45.1234 as a float is 45.12340164: 7.404098 minutes.
        {45.1234f, 45, 7, 4040, 0},
        {-179.999f, 179, 59, 9395, 1},
        // Degrees saturate to a byte; the minutes still come from the fraction.
        {300.0f, 255, 0, 0, 0},
        {-1000.75f, 255, 45, 0, 1},
        {Inf, 255, 0, 0, 0},
        {-Inf, 255, 0, 0, 1},
        {NaN, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Value);
        uint8_t d = 1, m = 1, neg = 9;
        uint16_t t = 1;
        TMapGeography::SplitDegrees(d, m, k.Value, t, neg);
        EXPECT_EQ(d, k.Degrees);
        EXPECT_EQ(m, k.Minutes);
        EXPECT_EQ(t, k.TenThousandths);
        EXPECT_EQ(neg, k.Negative);
    }
}

// Every conversion on unusable radii, hand-set circumferences, extreme
// offsets and the int32 ends: no division by zero, no overflow (the
// sanitizer build checks), and split angles always in range.
TEST(MapGeographyTest, HostileValues)
{
    std::vector<TMapGeography> globes;
    for (int32_t r : {0, -1, Min, Max, 1, 683565256}) {
        TMapGeography g;
        g.EarthRadius = r;
        g.InitHalfCircumference(false);
        EXPECT_GE(g.HalfCircumference, 1);
        globes.push_back(g);
    }
    for (int32_t c : {0, -7, Min, Max, 1}) {
        TMapGeography g;
        g.HalfCircumference = c;
        globes.push_back(g);
    }
    for (float offset : {1e30f, -1e30f, 1e9f, Inf, NaN}) {
        TMapGeography g;
        g.LatitudeOffset = offset;
        g.LongitudeOffset = -offset;
        globes.push_back(g);
    }
    const int32_t coords[] = {Min, Min + 1, -C, -1, 0, 1, C, Max - 1, Max};
    const int angles[] = {std::numeric_limits<int>::min(), -181, 0, 90, 1000000,
                          std::numeric_limits<int>::max()};
    for (const TMapGeography& g0 : globes) {
        TMapGeography g = g0;
        const bool finite = std::isfinite(g.LatitudeOffset) && std::fabs(g.LatitudeOffset) < 1e6f;
        for (int32_t x : coords)
            for (int32_t y : coords) {
                g.SetOffset(x, y);
                for (const TDms& a : {Latitude(g, y), Longitude(g, x, y)}) {
                    EXPECT_TRUE(a.Sign == 1 || a.Sign == -1);
                    if (finite) {
                        EXPECT_GE(a.Degrees, 0) << a;
                        EXPECT_TRUE(a.Minutes >= 0 && a.Minutes < 60) << a;
                        EXPECT_TRUE(a.Seconds >= 0 && a.Seconds < 60) << a;
                    }
                }
                float lat = 0, lon = 0;
                g.MapToGeo(x, y, lat, lon, 1.0f, 1.0f);
                g.MapToGeo(x, y, lat, lon, 1e38f, -1e38f);
                g.MapToGeo(x, y, lat, lon, NaN, Inf);
            }
        int32_t x = 0, y = 0;
        for (int d : angles)
            for (int m : angles)
                g.GeoToMap(d, m, m, d, m, d, x, y);
    }
}
