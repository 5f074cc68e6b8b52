#include "map/ViewTransform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace {

constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();

TEST(ViewTransform, WholeNumberRuleBothWays)
{
    const struct {
        int64_t originX, originY;
        int32_t zoom;
        TPoint map, device;  // map -> device
        TPoint pixel, back;  // device -> map
    } cases[] = {
        // A mouse pixel at zoom 50 and 300 from the view origin (1000, 2000).
        {1000, 2000, 50, {1020, 2042}, {10, 21}, {10, 21}, {1020, 2042}},
        {1000, 2000, 300, {1003, 2003}, {9, 9}, {10, 10}, {1003, 2003}},
        // Quotients go toward zero on both sides of the origin: -10 pixels at
        // zoom 300 are -3 map units (not -4), -1 map unit at zoom 50 is pixel 0.
        {1000, 2000, 300, {999, 1999}, {-3, -3}, {-10, -11}, {997, 1997}},
        {1000, 2000, 50, {999, 1998}, {0, -1}, {-1, -3}, {998, 1994}},
        // A negative zoom mirrors the view.
        {0, 0, -50, {10, -10}, {-5, 5}, {10, -10}, {-20, 20}},
        // Products are formed before the quotient, in 128 bits, and the
        // result saturates.
        {Min64, Max64, 1 << 30, {Max64, Min64}, {Max64, Min64}, {0, 0}, {Min64, Max64}},
        {Max64, Min64, 1, {Max64, Min64}, {0, 0}, {Max64, Min64}, {Max64, Min64}},
        // At zoom 0 every pixel is the origin and every map point pixel 0.
        {7, -7, 0, {100, 100}, {0, 0}, {123, -5}, {7, -7}},
    };
    for (const auto& c : cases) {
        const TViewTransform view(c.originX, c.originY, c.zoom);
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " origin " << c.originX);
        EXPECT_EQ(view.ToDevice(c.map), c.device);
        EXPECT_EQ(view.ToDeviceX(c.map.X), c.device.X);
        EXPECT_EQ(view.ToMap(c.pixel), c.back);
        EXPECT_EQ(view.ToMapY(c.pixel.Y), c.back.Y);
    }
}

TEST(ViewTransform, LengthsOfBothRules)
{
    // Whole-number rule: lengths without the origin, truncated toward zero.
    const TViewTransform page(500, 500, 300);
    EXPECT_EQ(page.ToDeviceLength(-1), -3);
    EXPECT_EQ(page.ToMapLength(-5), -1);  // -5 * 100 / 300 = -1.67
    EXPECT_EQ(page.ToMapLength(400), 133);
    EXPECT_EQ(TViewTransform(0, 0, 0).ToMapLength(400), 0);

    // Scaled rule at a fractional zoom: unrounded and truncated.
    const TViewTransform preview(-20, 40, 137.5f);
    EXPECT_EQ(preview.Scale(4), 5.5L);
    EXPECT_EQ(preview.Pixels(4), 5);
    EXPECT_EQ(preview.Pixels(-4), -5);
    EXPECT_EQ(preview.MapOffsetX(-21), -1.0L);
    EXPECT_EQ(preview.Pixel({-24, 36}), (TPoint{-5, -5}));
    EXPECT_EQ(preview.Unscale(11), 8.0L);
    EXPECT_EQ(preview.MapSpan(400), 290.0L);  // 290.9
    EXPECT_EQ(preview.MapSpan(-400), -290.0L);
    // Far beyond 64 bits the pixel saturates.
    EXPECT_EQ(TViewTransform(Min64, 0, 3e38f).PixelX(0), Max64);
}

// The page picks the objects to draw by the whole-number rule and the objects
// draw themselves by the scaled rule; for a whole-number zoom both must land
// on the same pixel and span the same map units, or an object at the edge of
// the view would be skipped or drawn one pixel off.
TEST(ViewTransform, RulesAgreeOnWholeNumberZooms)
{
    std::mt19937_64 rng(118);
    for (int i = 0; i < 200000; ++i) {
        const int32_t zoom =
            i % 4 == 0 ? int32_t(1 + rng() % (1 << 24)) : int32_t(1 + rng() % 1000);
        // |zoom * (v - origin)| below 2^56.
        const int64_t reach = (int64_t(1) << 56) / zoom;
        const int64_t origin = int64_t(rng() % (1ull << 62)) - (int64_t(1) << 61);
        const int64_t offset = i % 3 == 0 ? int64_t(rng() % 2001) - 1000
                                          : int64_t(rng() % uint64_t(2 * reach + 1)) - reach;
        const int64_t v = origin + offset;
        const TViewTransform view(origin, -origin, static_cast<float>(zoom));
        ASSERT_EQ(view.PixelX(v), view.ToDeviceX(v)) << "zoom " << zoom << " v - origin " << offset;
        ASSERT_EQ(view.PixelY(-v), view.ToDeviceY(-v))
            << "zoom " << zoom << " v - origin " << offset;
        const int32_t pixels = int32_t(rng() % 100000);
        ASSERT_EQ(view.MapSpan(pixels), static_cast<long double>(view.ToMapLength(pixels)))
            << "zoom " << zoom << " pixels " << pixels;
    }
}

}  // namespace
