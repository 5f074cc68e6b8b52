#include "map/DrawHelpers.h"
#include "platform/CaptionFont.h"
#include "platform/Cp1251.h"

#include "GuiApp.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(DrawHelpers, RoundHalfAwayTakesHalvesAwayFromZero)
{
    const struct {
        double x;
        int expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.5, 1},
        {-0.5, -1},
        {0.49999999999999994, 0}, // the largest double below 0.5: adding 0.5 would round it up
        {1.4999, 1},
        {-1.4999, -1},
        {-1.5, -2},
        {2.5, 3},
        {-2.5, -3},
        {2.49, 2},
        {-2.49, -2},
        {4503599627370497.0, INT_MAX}, // 2^52 + 1
        {2147483646.5, INT_MAX},
        {-2147483648.4, INT_MIN},
        {1e300, INT_MAX},
        {-1e300, INT_MIN},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {-std::numeric_limits<double>::infinity(), INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfAway(c.x), c.expected) << "x = " << c.x;
}

struct TExtent {
    int Width = -1;
    int Height = -1;
};

TExtent Measure(int fontHeight, const std::string& text)
{
    TExtent extent;
    MeasureText(extent.Width, extent.Height, fontHeight, text);
    return extent;
}

TEST(DrawHelpers, MeasureTextHeightIsTheCellOfTheCaptionFont)
{
    for (const int fontHeight : {5, 16, 48}) {
        const TExtent extent = Measure(fontHeight, "Ab");
        const QFontMetrics metrics(CaptionFont(fontHeight));
        EXPECT_EQ(extent.Height, metrics.ascent() + metrics.descent());
        EXPECT_NEAR(extent.Height, fontHeight, 1);
    }
    // Below 5 nothing is drawn, but measuring has no lower limit.
    EXPECT_NEAR(Measure(2, "Ab").Height, 2, 1);
    EXPECT_GT(Measure(1, "Ab").Height, 0);
}

TEST(DrawHelpers, MeasureTextWidthIsTheAdvanceOfTheWholeText)
{
    const TExtent empty = Measure(16, "");
    EXPECT_EQ(empty.Width, 0);
    EXPECT_NEAR(empty.Height, 16, 1);

    int previous = 0;
    for (const std::string text : {"1", "10", "10 kV", "10 kV line"}) {
        const int width = Measure(16, text).Width;
        EXPECT_GT(width, previous) << text;
        previous = width;
    }
    EXPECT_GT(Measure(32, "10 kV").Width, Measure(16, "10 kV").Width);

    // The text is 1251: its bytes are the letters, not Latin-1.
    const std::string cyrillic = Cp1251("Подстанция №5");
    ASSERT_EQ(cyrillic.size(), 13u);
    const int width = Measure(16, cyrillic).Width;
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, QFontMetrics(CaptionFont(16)).horizontalAdvance(QStringLiteral("Подстанция №5")));
}

TEST(DrawHelpers, MeasureTextNoFontHeightMeasuresNothing)
{
    for (const int fontHeight : {0, -1, -16, INT_MIN}) {
        const TExtent extent = Measure(fontHeight, "10 kV");
        EXPECT_EQ(extent.Width, 0) << fontHeight;
        EXPECT_EQ(extent.Height, 0) << fontHeight;
    }
}

// A long caption in the largest font is wider than Qt's 32-bit fixed-point sum holds.
TEST(DrawHelpers, MeasureTextLongTextInTheLargestFontDoesNotOverflow)
{
    const std::string letter = Cp1251("Ж");
    const int one = Measure(INT_MAX, letter).Width;
    ASSERT_GT(one, 1000);
    const int count = 5000;
    std::string text;
    for (int k = 0; k < count; ++k)
        text += letter;
    const TExtent extent = Measure(INT_MAX, text);
    EXPECT_NEAR(double(extent.Width), double(one) * count, double(count));
    EXPECT_GT(extent.Height, CaptionFontMaxPixelSize);

    // Beyond the int range the width saturates.
    std::string huge(300000, letter[0]);
    EXPECT_EQ(Measure(INT_MAX, huge).Width, INT_MAX);
}

} // namespace
