#include "platform/CaptionFont.h"
#include "platform/Cp1251.h"

#include "GuiApp.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <climits>

namespace {

int Cell(const QFont& font)
{
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

TEST(CaptionFont, TimesNewRomanResolvesToLiberationSerif)
{
    ASSERT_EQ(CaptionFontFamily().toStdString(), "Liberation Serif")
        << "\"Times New Roman\" does not resolve to Liberation Serif, so captions and their "
           "boxes get other metrics. Install the package fonts-liberation "
           "(apt-get install fonts-liberation) and run the tests again.";
}

TEST(CaptionFont, IsBoldAntialiasedTimesNewRoman)
{
    const QFont font = CaptionFont(16);
    EXPECT_EQ(font.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(font.weight(), 700);
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.styleStrategy() & QFont::PreferAntialias);
    const QFontInfo resolved(font);
    EXPECT_TRUE(resolved.bold());
    EXPECT_FALSE(resolved.italic());
}

// The height is the cell height (ascent + descent), not the em size.
TEST(CaptionFont, CellHeightIsTheRequestedHeight)
{
    for (const int height : {8, 16, 24, 48})
        EXPECT_NEAR(Cell(CaptionFont(height)), height, 1) << "height " << height;

    // Every height a caption may have, and the size never shrinks as the height grows.
    int previousSize = 0;
    for (int height = 1; height <= 400; ++height) {
        const QFont font = CaptionFont(height);
        EXPECT_NEAR(Cell(font), height, 1) << "height " << height;
        EXPECT_GE(font.pixelSize(), previousSize) << "height " << height;
        previousSize = font.pixelSize();
    }
}

TEST(CaptionFont, HeightsOutsideTheUsableRangeAreClamped)
{
    for (const int height : {0, -1, INT_MIN})
        EXPECT_EQ(CaptionFont(height).pixelSize(), 1) << "height " << height;

    // Qt's metrics wrap around above some 18000 pixels; the font stops growing first.
    for (const int height : {20000, 100000, INT_MAX}) {
        const QFont font = CaptionFont(height);
        EXPECT_EQ(font.pixelSize(), CaptionFontMaxPixelSize) << "height " << height;
        const QFontMetrics metrics(font);
        EXPECT_GT(metrics.ascent(), CaptionFontMaxPixelSize / 2) << "height " << height;
        EXPECT_GT(metrics.descent(), 0) << "height " << height;
    }
    EXPECT_NEAR(Cell(CaptionFont(9000)), 9000, 1);
}

TEST(CaptionFont, CoversCyrillic)
{
    // Russian text with ё and Ё, and the other Cyrillic letters of code page 1251.
    const QString text = FromCp1251(Cp1251("Съешь ещё Ёжиков ЎўІіЇїЄєҐґ"));
    ASSERT_EQ(text.size(), 27);
    const QFontMetrics metrics(CaptionFont(16));
    for (const QChar c : text)
        EXPECT_TRUE(metrics.inFont(c)) << "U+" << std::hex << int(c.unicode());
    EXPECT_GT(metrics.horizontalAdvance(text), 0);
}

}  // namespace
