#include "platform/DeviceContext.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t k2p40 = int64_t(1) << 40;

constexpr TColorRef kBlack = 0x00000000;
constexpr TColorRef kRed = 0x000000FF;

const TPenSpec kThinPen{TPenStyle::Solid, 0, kBlack};
const TPenSpec kNoPen{TPenStyle::None, 0, kBlack};
const TBrushSpec kRedBrush{TBrushStyle::Solid, kRed};
const TBrushSpec kHollow{TBrushStyle::None, kRed};

TPenSpec Pen(int width, TPenStyle style = TPenStyle::Solid) { return {style, width, kBlack}; }

QImage Render(int width, int height, const std::function<void(TDeviceContext&)>& draw,
             QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::white);
    TPainterDC dc(image);
    draw(dc);
    return image.convertToFormat(QImage::Format_RGB32);
}

// The image as text, one line a row: '.' white, '#' black, 'o' red, '?' anything else.
std::string Picture(const QImage& image)
{
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            text += c == qRgb(255, 255, 255) ? '.'
                    : c == qRgb(0, 0, 0)     ? '#'
                    : c == qRgb(255, 0, 0)   ? 'o'
                                             : '?';
        }
        text += '\n';
    }
    return text;
}

bool Black(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); }
bool Red(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); }

std::set<std::pair<int, int>> BlackPixels(const QImage& image)
{
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Black(image, x, y))
                pixels.insert({x, y});
    return pixels;
}

// The smallest rectangle holding every pixel that is not white.
QRect PaintedBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(ColorToQColor, ReadsRedFromTheLowByteAndIgnoresTheTopByte)
{
    const struct {
        TColorRef Color;
        int R, G, B;
    } cases[] = {
        {0x000000FF, 255, 0, 0},
        {0x0000FF00, 0, 255, 0},
        {0x00FF0000, 0, 0, 255},
        {0xFF563412, 0x12, 0x34, 0x56},
    };
    for (const auto& c : cases) {
        const QColor color = ColorToQColor(c.Color);
        EXPECT_EQ(color, QColor(c.R, c.G, c.B)) << std::hex << c.Color;
        EXPECT_EQ(color.alpha(), 255);
    }
}

TEST(PainterDC, RectangleLeavesOutTheRightColumnAndBottomRowInAnyCornerOrder)
{
    const struct {
        TPenSpec Pen;
        const char* Expected;
    } cases[] = {
        {kThinPen,
         ".........\n"
         ".######..\n"
         ".#oooo#..\n"
         ".#oooo#..\n"
         ".######..\n"
         ".........\n"},
        // Without a pen GDI fills one pixel less to the right and below.
        {kNoPen,
         ".........\n"
         ".ooooo...\n"
         ".ooooo...\n"
         ".ooooo...\n"
         ".........\n"
         ".........\n"},
    };
    const int64_t corners[][4] = {{1, 1, 7, 5}, {7, 5, 1, 1}, {7, 1, 1, 5}, {1, 5, 7, 1}};
    for (const auto& c : cases)
        for (const auto& k : corners)
            EXPECT_EQ(Picture(Render(9, 6,
                                     [&](TDeviceContext& dc) {
                                         dc.SetPen(c.Pen);
                                         dc.SetBrush(kRedBrush);
                                         dc.Rectangle(k[0], k[1], k[2], k[3]);
                                     })),
                      c.Expected)
                << k[0] << "," << k[1] << "," << k[2] << "," << k[3];
}

TEST(PainterDC, HollowBrushLeavesTheInteriorAsItWas)
{
    const QImage image = Render(8, 6, [](TDeviceContext& dc) {
        dc.SetPen(kNoPen);
        dc.SetBrush(kRedBrush);
        dc.Rectangle(0, 0, 9, 7);
        dc.SetPen(kThinPen);
        dc.SetBrush(kHollow);
        dc.Rectangle(1, 1, 6, 5);
    });
    EXPECT_EQ(Picture(image),
              "oooooooo\n"
              "o#####oo\n"
              "o#ooo#oo\n"
              "o#ooo#oo\n"
              "o#####oo\n"
              "oooooooo\n");
}

TEST(PainterDC, EllipseKeepsToTheBoxOfRectangleAndItsFillToTheOutline)
{
    // The painted box for a box (l, t, r, b): the pixels l..r-1, t..b-1 with a
    // one-pixel pen, one less to the right and below with none, half the width
    // more around with a wide pen.
    const struct {
        TPenSpec Pen;
        int Grow, Shrink;
    } pens[] = {{kThinPen, 0, 0}, {kNoPen, 0, 1}, {Pen(3), 1, 0}};
    const QRect boxes[] = {QRect(QPoint(2, 2), QPoint(13, 10)), QRect(QPoint(2, 3), QPoint(18, 8)),
                           QRect(QPoint(3, 2), QPoint(8, 14)), QRect(QPoint(2, 1), QPoint(17, 16))};
    for (const auto& p : pens)
        for (const QRect& box : boxes) {
            const QImage image = Render(20, 18, [&](TDeviceContext& dc) {
                dc.SetPen(p.Pen);
                dc.SetBrush(kRedBrush);
                dc.Ellipse(box.left(), box.top(), box.right(), box.bottom());
            });
            SCOPED_TRACE(Picture(image));
            const int outside = p.Grow - p.Shrink - 1;  // past the box's right and bottom
            const QRect painted(QPoint(box.left() - p.Grow, box.top() - p.Grow),
                                QPoint(box.right() + outside, box.bottom() + outside));
            EXPECT_EQ(PaintedBox(image), painted) << "pen width " << p.Pen.Width;
            EXPECT_TRUE(Red(image, box.center().x(), box.center().y()));
            if (p.Pen.Style == TPenStyle::None)
                continue;
            // No brush pixel outside the outline: each row begins and ends with the pen.
            for (int y = painted.top(); y <= painted.bottom(); ++y) {
                int first = -1, last = -1;
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                        if (first < 0)
                            first = x;
                        last = x;
                    }
                EXPECT_TRUE(Black(image, first, y) && Black(image, last, y)) << "row " << y;
            }
        }
}

TEST(PainterDC, LineToLeavesOutItsEndAndLightsThePixelsOfItsReverse)
{
    const TPoint cases[][2] = {
        {{2, 3}, {12, 3}},  {{12, 3}, {2, 3}},    {{4, 1}, {4, 13}},  {{4, 13}, {4, 1}},
        {{1, 1}, {13, 13}}, {{13, 1}, {1, 13}},   {{2, 4}, {10, 8}},  {{10, 8}, {2, 4}},
        {{18, 12}, {14, 4}}, {{14, 4}, {18, 12}}, {{0, 0}, {19, 13}}, {{19, 2}, {3, 9}},
    };
    for (const auto& c : cases) {
        const TPoint a = c[0], b = c[1];
        SCOPED_TRACE(testing::Message() << "(" << a.X << "," << a.Y << ") to (" << b.X << "," << b.Y << ")");
        auto line = [](TPoint from, TPoint to) {
            return Render(20, 14, [&](TDeviceContext& dc) {
                dc.SetPen(kThinPen);
                dc.MoveTo(from.X, from.Y);
                dc.LineTo(to.X, to.Y);
            });
        };
        const QImage forward = line(a, b);
        EXPECT_TRUE(Black(forward, int(a.X), int(a.Y)));
        EXPECT_FALSE(Black(forward, int(b.X), int(b.Y)));
        auto pixels = BlackPixels(forward);
        EXPECT_EQ(pixels.size(), size_t(std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y))));
        auto reverse = BlackPixels(line(b, a));
        pixels.insert({int(b.X), int(b.Y)});
        reverse.insert({int(a.X), int(a.Y)});
        EXPECT_EQ(pixels, reverse);
    }
}

TEST(PainterDC, LinesAreTheSameOnEveryImageFormat)
{
    // One-pixel lines are written straight into 32-bit images and go through
    // QPainter on the others.
    auto draw = [](TDeviceContext& dc) {
        const TPoint points[] = {{1, 1}, {30, 7}, {4, 19}, {25, 23}, {kMin, kMax}};
        dc.SetPen(kThinPen);
        dc.Polyline(points, 5);
        dc.SetPen(Pen(0, TPenStyle::Dot));
        dc.SetBrush(kRedBrush);
        dc.Polygon(points, 4);
    };
    const QImage reference = Render(32, 24, draw);
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888})
        EXPECT_EQ(Picture(Render(32, 24, draw, format)), Picture(reference)) << format;
}

TEST(PainterDC, PolylineLeavesOutItsLastPointAndKeepsTheCurrentPosition)
{
    const QImage image = Render(11, 7, [](TDeviceContext& dc) {
        dc.SetPen(kThinPen);
        dc.MoveTo(1, 1);
        const TPoint points[] = {{3, 3}, {9, 3}, {9, 6}};
        dc.Polyline(points, 3);
        dc.LineTo(1, 4);
    });
    EXPECT_EQ(Picture(image),
              "...........\n"
              ".#.........\n"
              ".#.........\n"
              ".#.#######.\n"
              ".........#.\n"
              ".........#.\n"
              "...........\n");
}

TEST(PainterDC, DashesAndDotsKeepTheirPhaseOverVerticesAndClipping)
{
    const struct {
        TPenStyle Style;
        int On, Period;
    } styles[] = {{TPenStyle::Dash, 18, 24}, {TPenStyle::Dot, 3, 6}};
    for (const auto& s : styles)
        for (int64_t start : {int64_t(0), int64_t(-5), -k2p40 + 7}) {
            const QImage image = Render(60, 3, [&](TDeviceContext& dc) {
                dc.SetPen(Pen(0, s.Style));
                const TPoint points[] = {{start, 1}, {13, 1}, {20, 1}, {60, 1}};
                dc.Polyline(points, 4);
            });
            for (int x = 0; x < 60; ++x) {
                const int64_t step = x - start;
                EXPECT_EQ(Black(image, x, 1), step % s.Period < s.On) << "start " << start << " x " << x;
            }
        }
}

TEST(PainterDC, WidePenCoversItsWidthWithRoundEnds)
{
    const struct {
        TPenSpec Pen;
        int Rows;   // rows covered at the middle of the line
        int Reach;  // how far the ends reach past the end points
    } cases[] = {
        {Pen(0), 1, -1}, {Pen(1), 1, -1}, {Pen(3), 3, 1}, {Pen(5), 5, 2}, {Pen(9), 9, 4},
        {Pen(5, TPenStyle::Dash), 5, 2},  // a styled pen wider than one pixel draws solid
    };
    for (const auto& c : cases) {
        const QImage image = Render(40, 25, [&](TDeviceContext& dc) {
            dc.SetPen(c.Pen);
            dc.MoveTo(10, 12);
            dc.LineTo(30, 12);
        });
        SCOPED_TRACE(Picture(image));
        const int half = c.Rows / 2;
        for (int y = 0; y < 25; ++y)
            EXPECT_EQ(Black(image, 20, y), y >= 12 - half && y <= 12 + half) << "row " << y;
        const int left = c.Reach < 0 ? 10 : 10 - c.Reach;
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(Black(image, x, 12), x >= left && x <= 30 + c.Reach) << "column " << x;
    }
}

TEST(PainterDC, PolygonFillsByTheAlternateRule)
{
    // A pentagram: its inner pentagon is crossed twice from outside and stays empty.
    const TPoint star[] = {{12, 2}, {18, 20}, {2, 9}, {22, 9}, {6, 20}};
    for (const TPenSpec& pen : {kNoPen, kThinPen}) {
        const QImage image = Render(25, 23, [&](TDeviceContext& dc) {
            dc.SetPen(pen);
            dc.SetBrush(kRedBrush);
            dc.Polygon(star, 5);
        });
        SCOPED_TRACE(Picture(image));
        EXPECT_FALSE(Red(image, 12, 12));
        EXPECT_TRUE(Red(image, 12, 6));  // the tips are filled
        EXPECT_TRUE(Red(image, 17, 10));
        for (const TPoint& p : star)
            EXPECT_EQ(Black(image, int(p.X), int(p.Y)), pen.Style != TPenStyle::None);
    }
}

TEST(PainterDC, ArcRunsCounterClockwiseFromTheStartRayToTheEndRay)
{
    auto arc = [](int64_t right, int64_t bottom, TPoint start, TPoint end) {
        return Render(int(right), int(bottom), [&](TDeviceContext& dc) {
            dc.SetPen(kThinPen);
            dc.SetBrush(kRedBrush);
            dc.Arc(0, 0, right, bottom, start.X, start.Y, end.X, end.Y);
        });
    };
    // A circle with centre (10, 10): from 3 o'clock to 12 o'clock is the upper right quarter.
    {
        const QImage quarter = arc(21, 21, {20, 10}, {10, 0});
        SCOPED_TRACE(Picture(quarter));
        for (const auto& [x, y] : BlackPixels(quarter))
            EXPECT_TRUE(x >= 10 && y <= 10) << x << "," << y;
        EXPECT_TRUE(Black(quarter, 17, 3));
        EXPECT_TRUE(Black(quarter, 20, 10) && Black(quarter, 10, 0));  // both ends
        EXPECT_FALSE(Red(quarter, 15, 5));                             // outline only
    }

    // From 12 o'clock round to 3 o'clock: the other three quarters.
    const QImage rest = arc(21, 21, {10, 0}, {20, 10});
    int quarters[2][2] = {};
    for (const auto& [x, y] : BlackPixels(rest))
        if (x != 10 && y != 10)
            ++quarters[x > 10][y > 10];
    EXPECT_EQ(quarters[1][0], 0) << Picture(rest);
    EXPECT_GT(quarters[0][0], 10);
    EXPECT_GT(quarters[0][1], 10);
    EXPECT_GT(quarters[1][1], 10);

    // Rays that coincide give the whole ellipse, whatever the distance of the
    // points; the last pair differs in the last bit of a long double angle.
    const struct {
        int64_t Right, Bottom;
        TPoint Start, End;
    } full[] = {
        {21, 21, {3, 3}, {3, 3}},
        {21, 21, {15, 10}, {kMax, 10}},
        {21, 21, {12, 8}, {18, 2}},
        {35, 11, {10, 0}, {-2574732511306224490, -1839094650933017500}},
    };
    for (const auto& f : full) {
        const QImage image = arc(f.Right, f.Bottom, f.Start, f.End);
        const int cx = int(f.Right - 1) / 2, cy = int(f.Bottom - 1) / 2;
        EXPECT_TRUE(Black(image, 0, cy) && Black(image, int(f.Right - 1), cy) && Black(image, cx, 0) &&
                    Black(image, cx, int(f.Bottom - 1)))
            << Picture(image);
    }

    // On an ellipse the arc ends where the ray meets it, not at the angle of its
    // parameter. Centre (20, 10); the end ray at 45 degrees meets the ellipse near
    // (28.9, 1.1); the parameter's 45 degrees lies at (34.1, 2.9). The pen may end
    // a pixel or two off the ray.
    const QImage flat = arc(41, 21, {40, 10}, {30, 0});
    SCOPED_TRACE(Picture(flat));
    EXPECT_TRUE(Black(flat, 31, 1) || Black(flat, 31, 2));
    for (const auto& [x, y] : BlackPixels(flat))
        EXPECT_TRUE(y <= 10 && (x - 20) >= (10 - y) - 2) << x << "," << y;
}

TEST(PainterDC, HugeCoordinatesDrawWhatLandsInTheImage)
{
    for (int width : {0, 3}) {
        const QImage image = Render(32, 12, [&](TDeviceContext& dc) {
            dc.SetPen(Pen(width));
            dc.MoveTo(-k2p40, 5);
            dc.LineTo(k2p40, 5);
        });
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(Black(image, x, y), y >= 5 - width / 2 && y <= 5 + width / 2)
                    << "width " << width << " at " << x << "," << y;
    }

    // The same line through (10, 10) with slope 1/3, once with near and once with
    // far end points: the pixels in the image do not change.
    for (int width : {0, 3}) {
        auto line = [&](int64_t k) {
            return Render(64, 32, [&](TDeviceContext& dc) {
                dc.SetPen(Pen(width));
                const TPoint points[] = {{10 - 3 * k, 10 - k}, {10 + 3 * k, 10 + k}};
                dc.Polyline(points, 2);
            });
        };
        const QImage near = line(100);
        EXPECT_EQ(Picture(line(k2p40)), Picture(near)) << "width " << width;
        EXPECT_EQ(Picture(line(int64_t(1) << 61)), Picture(near)) << "width " << width;
    }

    // A triangle whose far side lies below the image: only that side moves away.
    for (const TPenSpec& pen : {kNoPen, kThinPen, Pen(3)}) {
        auto triangle = [&](int64_t k) {
            return Render(40, 20, [&](TDeviceContext& dc) {
                dc.SetPen(pen);
                dc.SetBrush(kRedBrush);
                const TPoint points[] = {{20, 5}, {20 + k, 5 + 2 * k}, {20 - 3 * k, 5 + 2 * k}};
                dc.Polygon(points, 3);
            });
        };
        const QImage near = triangle(10);
        EXPECT_TRUE(Red(near, 20, 12));
        EXPECT_EQ(Picture(triangle(k2p40)), Picture(near)) << "pen width " << pen.Width;
        EXPECT_EQ(Picture(triangle(int64_t(1) << 60)), Picture(near)) << "pen width " << pen.Width;
    }

    // Boxes far larger than the image are clamped; the view lies inside them.
    const QImage rectangle = Render(16, 5, [](TDeviceContext& dc) {
        dc.SetPen(Pen(3));
        dc.SetBrush(kRedBrush);
        dc.Rectangle(-k2p40, 1, k2p40, k2p40);
    });
    EXPECT_EQ(Picture(rectangle),
              "################\n"
              "################\n"
              "################\n"
              "oooooooooooooooo\n"
              "oooooooooooooooo\n");
    const QImage ellipse = Render(16, 5, [](TDeviceContext& dc) {
        dc.SetPen(kThinPen);
        dc.SetBrush(kRedBrush);
        dc.Ellipse(-k2p40, -k2p40, k2p40, k2p40);
    });
    EXPECT_EQ(Picture(ellipse),
              "oooooooooooooooo\n"
              "oooooooooooooooo\n"
              "oooooooooooooooo\n"
              "oooooooooooooooo\n"
              "oooooooooooooooo\n");
}

TEST(PainterDC, ExtremeValuesDrawNothingWrong)
{
    const int64_t values[] = {kMin, kMin + 1, -k2p40, -1, 0, 7, k2p40, kMax - 1, kMax};
    const TPenSpec pens[] = {kThinPen, Pen(0, TPenStyle::Dash), Pen(3),
                             Pen(std::numeric_limits<int>::max()), Pen(std::numeric_limits<int>::min())};
    for (const TPenSpec& pen : pens)
        for (int64_t a : values)
            for (int64_t b : values) {
                Render(16, 16, [&](TDeviceContext& dc) {
                    dc.SetPen(pen);
                    dc.SetBrush(kRedBrush);
                    dc.MoveTo(a, b);
                    dc.LineTo(b, a);
                    const TPoint points[] = {{a, b}, {b, a}, {a, a}, {kMax, kMin}, {b, b}};
                    dc.Polyline(points, 5);
                    dc.Polygon(points, 5);
                    dc.Rectangle(a, b, kMax, kMin);
                    dc.Ellipse(a, a, b, b);
                    dc.Ellipse(b, kMin, a, kMax);
                    dc.Arc(a, b, kMax, kMin, b, a, kMin, kMax);
                    dc.Arc(kMin, kMin, kMax, kMax, a, b, a, b);
                });
            }

    const QImage image = Render(16, 16, [](TDeviceContext& dc) {
        dc.SetPen(kThinPen);
        dc.SetBrush(kRedBrush);
        dc.Rectangle(kMin, kMin, kMax, kMax);
        dc.MoveTo(kMin, kMin);
        dc.LineTo(kMax, kMax);  // slope exactly 1 through the origin
    });
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(Black(image, x, y), x == y) << x << "," << y;
    EXPECT_TRUE(Red(image, 7, 8));
}

TEST(RecordingDC, RecordsEachCallWithThePenAndBrushInEffect)
{
    TRecordingDC dc;
    const TPenSpec dash{TPenStyle::Dash, 2, 0x00123456};
    dc.SetPen(dash);
    dc.MoveTo(1, 2);
    dc.LineTo(3, 4);
    const TPoint points[] = {{5, 6}, {7, 8}, {9, 10}};
    dc.Polyline(points, 3);
    dc.LineTo(kMin, kMax);  // from (3, 4): a polyline does not move the current position
    dc.SetBrush(kHollow);
    dc.Polygon(points, 2);
    dc.SetPen(kNoPen);
    dc.Rectangle(7, 5, 1, 1);
    dc.Ellipse(-1, -2, -3, -4);
    dc.Arc(0, 0, 10, 10, 10, 5, 5, 0);

    const TBrushSpec white;
    using K = TDrawCall::TKind;
    const std::vector<TDrawCall> expected = {
        {K::LineTo, {{1, 2}, {3, 4}}, dash, white},
        {K::Polyline, {{5, 6}, {7, 8}, {9, 10}}, dash, white},
        {K::LineTo, {{3, 4}, {kMin, kMax}}, dash, white},
        {K::Polygon, {{5, 6}, {7, 8}}, dash, kHollow},
        {K::Rectangle, {{7, 5}, {1, 1}}, kNoPen, kHollow},
        {K::Ellipse, {{-1, -2}, {-3, -4}}, kNoPen, kHollow},
        {K::Arc, {{0, 0}, {10, 10}, {10, 5}, {5, 0}}, kNoPen, kHollow},
    };
    EXPECT_EQ(dc.Calls, expected) << ToString(dc.Calls);
    EXPECT_EQ(dc.Pen(), kNoPen);
    EXPECT_EQ(dc.Brush(), kHollow);
    EXPECT_EQ(ToString(dc.Calls[0]), "LineTo (1,2) (3,4) pen Dash 2 0x00123456 brush Solid 0x00FFFFFF");
}
