#include "platform/DeviceContext.h"
#include "platform/CaptionFont.h"
#include "platform/Cp1251.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"

#include "GuiApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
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

// Writes the image as <name>.png into the working directory and names the file,
// for failure messages (gtest evaluates them only when the check fails).
std::string Saved(const QImage& image, const std::string& name)
{
    const QString path = QDir::current().absoluteFilePath(QString::fromStdString(name) + ".png");
    const bool ok = image.save(path, "PNG");
    return (ok ? "image written to " : "could not write ") + path.toStdString();
}

}  // namespace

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
        {kThinPen, ".........\n"
                   ".######..\n"
                   ".#oooo#..\n"
                   ".#oooo#..\n"
                   ".######..\n"
                   ".........\n"},
        // Without a pen GDI fills one pixel less to the right and below.
        {kNoPen, ".........\n"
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
    EXPECT_EQ(Picture(image), "oooooooo\n"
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
        {{2, 3}, {12, 3}},   {{12, 3}, {2, 3}},   {{4, 1}, {4, 13}},  {{4, 13}, {4, 1}},
        {{1, 1}, {13, 13}},  {{13, 1}, {1, 13}},  {{2, 4}, {10, 8}},  {{10, 8}, {2, 4}},
        {{18, 12}, {14, 4}}, {{14, 4}, {18, 12}}, {{0, 0}, {19, 13}}, {{19, 2}, {3, 9}},
    };
    for (const auto& c : cases) {
        const TPoint a = c[0], b = c[1];
        SCOPED_TRACE(testing::Message()
                     << "(" << a.X << "," << a.Y << ") to (" << b.X << "," << b.Y << ")");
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
    EXPECT_EQ(Picture(image), "...........\n"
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
                EXPECT_EQ(Black(image, x, 1), step % s.Period < s.On)
                    << "start " << start << " x " << x;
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
        {Pen(0), 1, -1},
        {Pen(1), 1, -1},
        {Pen(3), 3, 1},
        {Pen(5), 5, 2},
        {Pen(9), 9, 4},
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
        EXPECT_TRUE(Black(image, 0, cy) && Black(image, int(f.Right - 1), cy) &&
                    Black(image, cx, 0) && Black(image, cx, int(f.Bottom - 1)))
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
    EXPECT_EQ(Picture(rectangle), "################\n"
                                  "################\n"
                                  "################\n"
                                  "oooooooooooooooo\n"
                                  "oooooooooooooooo\n");
    const QImage ellipse = Render(16, 5, [](TDeviceContext& dc) {
        dc.SetPen(kThinPen);
        dc.SetBrush(kRedBrush);
        dc.Ellipse(-k2p40, -k2p40, k2p40, k2p40);
    });
    EXPECT_EQ(Picture(ellipse), "oooooooooooooooo\n"
                                "oooooooooooooooo\n"
                                "oooooooooooooooo\n"
                                "oooooooooooooooo\n"
                                "oooooooooooooooo\n");
}

TEST(PainterDC, ExtremeValuesDrawNothingWrong)
{
    const int64_t values[] = {kMin, kMin + 1, -k2p40, -1, 0, 7, k2p40, kMax - 1, kMax};
    const TPenSpec pens[] = {kThinPen, Pen(0, TPenStyle::Dash), Pen(3),
                             Pen(std::numeric_limits<int>::max()),
                             Pen(std::numeric_limits<int>::min())};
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
    EXPECT_EQ(ToString(dc.Calls[0]),
              "LineTo (1,2) (3,4) pen Dash 2 0x00123456 brush Solid 0x00FFFFFF");
}

namespace {

constexpr TColorRef kBlue = 0x00FF0000;

QImage Blank(int width, int height, QRgb color = qRgb(255, 255, 255))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Pixels that differ from the background colour.
std::set<std::pair<int, int>> PaintedPixels(const QImage& image,
                                            QRgb background = qRgb(255, 255, 255))
{
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                pixels.insert({x, y});
    return pixels;
}

// The transform turning the plane counter-clockwise on the screen by a quarter
// about (cx, cy): (1, 0) goes to (0, -1) and (0, 1) to (1, 0).
TXForm QuarterTurn(float cx, float cy) { return {0, -1, 1, 0, cx - cy, cy + cx}; }

TPoint QuarterTurned(TPoint p, int64_t cx, int64_t cy)
{
    return {cx + (p.Y - cy), cy - (p.X - cx)};
}

}  // namespace

TEST(PainterDC, PatternBrushIsTiledFromTheBrushOrigin)
{
    // Two colours in a 3 x 2 tile that no shift or transposition maps onto itself.
    const QRgb a = qRgb(200, 0, 0), b = qRgb(0, 0, 200);
    const int bits[2][3] = {{0, 1, 1}, {1, 0, 1}};
    QImage rgb(3, 2, QImage::Format_RGB32);
    QImage mono(3, 2, QImage::Format_Mono);
    mono.setColorTable({a, b});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            rgb.setPixel(x, y, bits[y][x] ? b : a);
            mono.setPixel(x, y, uint(bits[y][x]));
        }
    const TPoint triangle[] = {{4, 2}, {27, 12}, {3, 18}};
    const std::function<void(TDeviceContext&, const TBrushSpec&)> fills[] = {
        [](TDeviceContext& dc, const TBrushSpec&) { dc.Rectangle(2, 1, 25, 19); },
        [&](TDeviceContext& dc, const TBrushSpec&) { dc.Polygon(triangle, 3); },
        [](TDeviceContext& dc, const TBrushSpec&) { dc.Ellipse(1, 1, 28, 20); },
        [](TDeviceContext& dc, const TBrushSpec& brush) { dc.FillRect(3, 2, 26, 17, brush); },
    };
    const TPoint origins[] = {{0, 0}, {1, 2}, {2, 1}, {2 - 3 * k2p40, 1 + 6 * k2p40}, {kMin, kMax}};
    for (const QImage& pattern : {rgb, mono})
        for (const TPoint& origin : origins)
            for (size_t f = 0; f < std::size(fills); ++f) {
                const TBrushSpec brush{TBrushStyle::Pattern, kRed, pattern};
                QImage image = Blank(30, 22);
                {
                    TPainterDC dc(image);
                    dc.SetPen(kNoPen);
                    dc.SetBrush(brush);
                    dc.SetBrushOrigin(origin.X, origin.Y);
                    fills[f](dc, brush);
                }
                const auto painted = PaintedPixels(image);
                ASSERT_GT(painted.size(), 100u) << "fill " << f << ", " << Saved(image, "pattern");
                // kMin and kMax leave remainders -2 (3 - 2 = 1) and 1 (of 2).
                const int64_t ox = origin.X == kMin ? 1 : origin.X,
                              oy = origin.Y == kMax ? 1 : origin.Y;
                for (const auto& [x, y] : painted) {
                    const int px = int(((x - ox) % 3 + 3) % 3), py = int(((y - oy) % 2 + 2) % 2);
                    ASSERT_EQ(image.pixel(x, y), bits[py][px] ? b : a)
                        << "fill " << f << " origin " << origin.X << "," << origin.Y << " pixel "
                        << x << "," << y << ", " << Saved(image, "pattern");
                }
            }

    // A null pattern fills nothing.
    const QImage none = Render(10, 10, [](TDeviceContext& dc) {
        dc.SetPen(kNoPen);
        dc.SetBrush({TBrushStyle::Pattern, kRed, QImage()});
        dc.Rectangle(0, 0, 10, 10);
        dc.FillRect(0, 0, 10, 10, dc.Brush());
    });
    EXPECT_TRUE(PaintedBox(none).isEmpty());
}

TEST(PainterDC, OpaqueModeFillsTheGapsOfStyledThinLinesWithTheBackground)
{
    const TPoint path[] = {{0, 1}, {50, 1}, {50, 22}};
    auto solid = Render(60, 24, [&](TDeviceContext& dc) {
        dc.SetPen(kThinPen);
        dc.Polyline(path, 3);
    });
    const auto line = BlackPixels(solid);
    for (TPenStyle style : {TPenStyle::Dot, TPenStyle::Dash})
        for (TBkMode mode : {TBkMode::Opaque, TBkMode::Transparent}) {
            QImage image = Render(60, 24, [&](TDeviceContext& dc) {
                dc.SetPen(Pen(0, style));
                dc.SetBkMode(mode);
                dc.SetBkColor(kRed);
                dc.Polyline(path, 3);
            });
            int gaps = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 60; ++x) {
                    const bool onLine = line.count({x, y}) > 0;
                    const bool black = Black(image, x, y), red = Red(image, x, y);
                    gaps += onLine && !black;
                    ASSERT_TRUE(onLine ? black || (mode == TBkMode::Opaque ? red : !red)
                                       : !black && !red)
                        << int(style) << " mode " << int(mode) << " at " << x << "," << y << ", "
                        << Saved(image, "gaps");
                }
            EXPECT_GT(gaps, 10);
        }

    // An ellipse's dotted outline in the opaque mode covers its solid outline
    // (QPainter's dashes may reach a pixel beyond it).
    auto ellipse = [](TPenStyle style, TBkMode mode) {
        return Render(30, 20, [&](TDeviceContext& dc) {
            dc.SetPen(Pen(0, style));
            dc.SetBkMode(mode);
            dc.SetBkColor(kRed);
            dc.SetBrush(kHollow);
            dc.Ellipse(1, 1, 29, 19);
        });
    };
    const QImage dotted = ellipse(TPenStyle::Dot, TBkMode::Opaque);
    const auto covered = PaintedPixels(dotted);
    for (const auto& pixel : BlackPixels(ellipse(TPenStyle::Solid, TBkMode::Opaque)))
        ASSERT_TRUE(covered.count(pixel))
            << pixel.first << "," << pixel.second << ", " << Saved(dotted, "dotted_ellipse");
    EXPECT_TRUE(PaintedBox(ellipse(TPenStyle::Dot, TBkMode::Transparent)).isValid());
}

TEST(PainterDC, TextSitsInItsCellTurnedByTheEscapement)
{
    constexpr int kHeight = 30;
    const std::string text = "MgW";
    const QFontMetricsF metrics(CaptionFont(kHeight));
    const int advance = int(std::ceil(metrics.horizontalAdvance(QString::fromStdString(text))));
    const int cell = int(std::ceil(metrics.ascent() + metrics.descent()));
    ASSERT_GT(advance, 40);
    const QRgb textColor = qRgb(0, 0, 255), bkColor = qRgb(255, 0, 0);
    const struct {
        int Escapement;
        QRect Cell;  // where the turned cell lies, a pixel of slack around
    } cases[] = {
        {0, QRect(60, 100, advance, cell)},
        {900, QRect(60, 100 - advance, cell, advance)},
        {3600 + 900, QRect(60, 100 - advance, cell, advance)},
        {1800, QRect(60 - advance, 100 - cell, advance, cell)},
        {-900, QRect(60 - cell, 100, cell, advance)},
    };
    for (const auto& c : cases)
        for (TBkMode mode : {TBkMode::Opaque, TBkMode::Transparent}) {
            const QImage image = Render(200, 200, [&](TDeviceContext& dc) {
                dc.SetTextColor(kBlue);
                dc.SetBkColor(kRed);
                dc.SetBkMode(mode);
                dc.SetFont({kHeight, c.Escapement});
                dc.TextOut(60, 100, text);
            });
            auto where = [&] {
                return "escapement " + std::to_string(c.Escapement) + " mode " +
                       std::to_string(int(mode)) + ", " + Saved(image, "text");
            };
            const QRect slack = c.Cell.adjusted(-1, -1, 1, 1);
            int textPixels = 0, bkPixels = 0, blended = 0;
            for (const auto& [x, y] : PaintedPixels(image)) {
                ASSERT_TRUE(slack.contains(x, y)) << x << "," << y << ", " << where();
                const QRgb p = image.pixel(x, y);
                textPixels += p == textColor;
                bkPixels += p == bkColor;
                blended += p != textColor && p != bkColor;
            }
            EXPECT_GT(textPixels, 50) << where();
            EXPECT_GT(blended, 20) << where();  // antialiased edges
            if (mode == TBkMode::Opaque) {
                EXPECT_GT(bkPixels, c.Cell.width() * c.Cell.height() / 3) << where();
                // Near the anchor the cell holds no glyph: background.
                const QPoint inner = c.Cell.center() + (QPoint(60, 100) - c.Cell.center()) * 0.9;
                EXPECT_EQ(image.pixel(inner), bkColor)
                    << inner.x() << "," << inner.y() << ", " << where();
            } else {
                EXPECT_EQ(bkPixels, 0) << where();
            }
        }

    // Height 0: the small default font, a cell of at most 16 pixels; code page
    // 1251 bytes are decoded (a Cyrillic word draws other pixels than '?' marks).
    auto small = [](const std::string& s) {
        return Render(100, 40, [&](TDeviceContext& dc) {
            dc.SetBkMode(TBkMode::Transparent);
            dc.TextOut(10, 10, s);
        });
    };
    const QImage label = small(Cp1251("Жук 12°"));
    const QRect box = PaintedBox(label);
    EXPECT_TRUE(box.top() >= 10 && box.bottom() < 10 + 16 && box.left() >= 10 && box.width() > 20)
        << Saved(label, "label");
    EXPECT_NE(Picture(label), Picture(small("??? 12?")));
    EXPECT_TRUE(PaintedBox(small("")).isEmpty());
}

TEST(PainterDC, WorldTransformMapsEveryPointBeforeDrawing)
{
    // A quarter turn about (20, 15): polylines, polygons and wide pens land where
    // the turned points, drawn without a transform, land.
    const TPoint points[] = {{12, 9}, {31, 13}, {26, 24}, {9, 21}, {17, 14}};
    TPoint turned[5];
    for (int i = 0; i < 5; ++i)
        turned[i] = QuarterTurned(points[i], 20, 15);
    for (const TPenSpec& pen : {kThinPen, Pen(0, TPenStyle::Dot), Pen(3)}) {
        auto draw = [&](const TPoint* p, const TXForm& transform) {
            return Render(44, 40, [&](TDeviceContext& dc) {
                dc.SetWorldTransform(transform);
                dc.SetPen(pen);
                dc.SetBrush(kRedBrush);
                dc.Polyline(p, 5);
                dc.Polygon(p + 1, 3);
                dc.MoveTo(p[4].X, p[4].Y);
                dc.LineTo(p[0].X, p[0].Y);
            });
        };
        const QImage image = draw(points, QuarterTurn(20, 15));
        EXPECT_EQ(Picture(image), Picture(draw(turned, TXForm())))
            << "pen width " << pen.Width << ", " << Saved(image, "turned");
    }

    // A whole-pixel shift draws every call's pixels shifted, text included.
    auto scene = [](int64_t dx, int64_t dy) {
        return [=](TDeviceContext& dc) {
            dc.SetPen(kThinPen);
            dc.SetBrush(kRedBrush);
            dc.Rectangle(2 + dx, 3 + dy, 12 + dx, 9 + dy);
            dc.Ellipse(14 + dx, 2 + dy, 30 + dx, 14 + dy);
            dc.Arc(2 + dx, 12 + dy, 20 + dx, 30 + dy, 20 + dx, 21 + dy, 11 + dx, 12 + dy);
            dc.SetPen(Pen(3));
            dc.Ellipse(22 + dx, 18 + dy, 36 + dx, 30 + dy);
            dc.SetPen(kNoPen);
            dc.FillRect(30 + dx, 2 + dy, 38 + dx, 6 + dy, kRedBrush);
            dc.SetBkMode(TBkMode::Transparent);
            dc.SetFont({12, 300});
            dc.TextOut(8 + dx, 34 + dy, "Ab");
        };
    };
    const QImage plain = Render(48, 52, scene(5, 4));
    const QImage shifted = Render(48, 52, [&](TDeviceContext& dc) {
        dc.SetWorldTransform({1, 0, 0, 1, 5, 4});
        scene(0, 0)(dc);
    });
    EXPECT_EQ(Picture(shifted), Picture(plain)) << Saved(shifted, "shifted");
    EXPECT_EQ(shifted, plain) << Saved(shifted, "shifted");

    // A turned world is the same as a turned font.
    auto text = [](const TXForm& transform, int escapement) {
        return Render(60, 60, [&](TDeviceContext& dc) {
            dc.SetWorldTransform(transform);
            dc.SetFont({20, escapement});
            dc.TextOut(20, 50, "Rq");
        });
    };
    EXPECT_EQ(text(QuarterTurn(20, 50), 0), text(TXForm(), 900));

    // Scaling widens wide pens by the square root of the determinant; the
    // thinnest pen stays one pixel; identity ends the transform.
    const QImage scaled = Render(60, 40, [](TDeviceContext& dc) {
        dc.SetWorldTransform({2, 0, 0, 2, 0, 0});
        dc.SetPen(Pen(3));
        dc.MoveTo(5, 5);
        dc.LineTo(25, 5);  // device (10, 10) to (50, 10), 6 wide
        dc.SetPen(kThinPen);
        dc.MoveTo(5, 15);
        dc.LineTo(25, 15);  // device row 30
        dc.SetWorldTransform(TXForm());
        dc.MoveTo(10, 35);
        dc.LineTo(50, 35);
    });
    int wide = 0;
    for (int y = 0; y < 25; ++y)
        wide += Black(scaled, 30, y);
    EXPECT_EQ(wide, 6) << Saved(scaled, "scaled");
    EXPECT_TRUE(Black(scaled, 30, 30) && !Black(scaled, 30, 29) && !Black(scaled, 30, 31));
    EXPECT_TRUE(Black(scaled, 10, 35) && Black(scaled, 49, 35) && !Black(scaled, 50, 35));
}

TEST(PainterDC, ClipRegionCutsEveryCall)
{
    const TPoint triangle[] = {{3, 2}, {27, 9}, {8, 21}};
    const QImage shape = Render(30, 24, [&](TDeviceContext& dc) {
        dc.SetPen(kNoPen);
        dc.SetBrush(kRedBrush);
        dc.Polygon(triangle, 3);
    });
    const auto inside = PaintedPixels(shape);
    ASSERT_GT(inside.size(), 150u);
    QImage full(4, 3, QImage::Format_Mono);
    full.fill(1);
    QImage redSource(2, 2, QImage::Format_RGB32);
    redSource.fill(qRgb(255, 0, 0));
    const std::function<void(TDeviceContext&)> fills[] = {
        [](TDeviceContext& dc) { dc.FillRect(0, 0, 30, 24, kRedBrush); },
        [](TDeviceContext& dc) {
            dc.SetPen(kNoPen);
            dc.SetBrush(kRedBrush);
            dc.Ellipse(-40, -40, 70, 64);
        },
        [&](TDeviceContext& dc) { dc.DrawRaster(0, 0, 30, 24, full, kRed); },
        [&](TDeviceContext& dc) { dc.StretchCopy(-5, -5, 40, 40, redSource, 0, 0, 2, 2); },
        [](TDeviceContext& dc) {
            dc.SetPen({TPenStyle::Solid, 0, kRed});
            for (int64_t y = 0; y < 24; ++y) {
                dc.MoveTo(0, y);
                dc.LineTo(30, y);
            }
        },
    };
    for (size_t f = 0; f < std::size(fills); ++f) {
        const QImage image = Render(30, 24, [&](TDeviceContext& dc) {
            dc.SelectClipRect(2, 2, 5, 5);  // replaced by the polygon
            dc.SelectClipPolygon(triangle, 3);
            fills[f](dc);
        });
        EXPECT_EQ(PaintedPixels(image), inside)
            << "fill " << f << ", " << Saved(image, "clip_polygon");
    }

    // A rectangle keeps its right column and bottom row out, whichever call draws;
    // an upright rectangle given as a polygon is the same region.
    const QRect rect(5, 4, 7, 6);
    std::set<std::pair<int, int>> inRect;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            inRect.insert({x, y});
    const TPoint upright[] = {{12, 4}, {12, 10}, {5, 10}, {5, 4}};
    for (size_t f = 0; f < std::size(fills); ++f)
        for (bool asPolygon : {false, true}) {
            const QImage image = Render(30, 24, [&](TDeviceContext& dc) {
                if (asPolygon)
                    dc.SelectClipPolygon(upright, 4);
                else
                    dc.SelectClipRect(12, 10, 5, 4);
                fills[f](dc);
            });
            EXPECT_EQ(PaintedPixels(image), inRect)
                << "fill " << f << ", " << Saved(image, "clip_rect");
        }

    // Empty regions clip everything away; the whole view brings everything back.
    const TPoint line[] = {{0, 0}, {30, 0}};
    for (const auto& empty : std::vector<std::function<void(TDeviceContext&)>>{
             [](TDeviceContext& dc) { dc.SelectClipRect(5, 5, 5, 20); },
             [&](TDeviceContext& dc) { dc.SelectClipPolygon(line, 2); },
             [&](TDeviceContext& dc) { dc.SelectClipPolygon(triangle, 0); },
             [](TDeviceContext& dc) { dc.SelectClipRect(100, 100, 200, 200); },
         }) {
        const QImage image = Render(30, 24, [&](TDeviceContext& dc) {
            empty(dc);
            for (const auto& fill : fills)
                fill(dc);
            dc.SetTextColor(kRed);
            dc.TextOut(2, 2, "Wm");
        });
        EXPECT_TRUE(PaintedBox(image).isEmpty()) << Saved(image, "clip_empty");
        const QImage back = Render(30, 24, [&](TDeviceContext& dc) {
            empty(dc);
            dc.SelectClipRect(0, 0, 30, 24);
            fills[0](dc);
        });
        EXPECT_EQ(PaintedPixels(back).size(), 30u * 24u);
    }
}

TEST(PainterDC, ClipCoveringTheWholeImageDrawsAsNoClip)
{
    QImage raster(5, 3, QImage::Format_Mono);
    raster.fill(0);
    raster.setPixel(1, 1, 1);
    raster.setPixel(4, 0, 1);
    const TPoint path[] = {{1, 1}, {47, 9}, {5, 30}, {40, 33}, {kMin, kMax}};
    const TPoint triangle[] = {{-10, -10}, {200, 5}, {3, 100}};
    auto scene = [&](const std::function<void(TDeviceContext&)>& clip) {
        return Render(48, 36, [&](TDeviceContext& dc) {
            clip(dc);
            dc.SetPen(kThinPen);
            dc.SetBrush(kRedBrush);
            dc.Polyline(path, 5);
            dc.SetPen(Pen(0, TPenStyle::Dash));
            dc.Polygon(path + 1, 3);
            dc.SetPen(Pen(2));
            dc.Ellipse(20, 2, 44, 20);
            dc.DrawRaster(3, 20, 15, 9, raster, kBlack);
            dc.SetFont({14, 450});
            dc.TextOut(10, 30, "Tx");
        });
    };
    const QImage plain = scene([](TDeviceContext&) {});
    const std::function<void(TDeviceContext&)> clips[] = {
        [](TDeviceContext& dc) { dc.SelectClipRect(0, 0, 48, 36); },
        [](TDeviceContext& dc) { dc.SelectClipRect(kMax, kMax, kMin, kMin); },
        [&](TDeviceContext& dc) {
            dc.SelectClipPolygon(triangle, 3);
            dc.SelectClipRect(-1, -1, 48, 36);  // still the whole image
            dc.SelectClipRect(0, 0, 48, 36);
        },
    };
    for (size_t c = 0; c < std::size(clips); ++c) {
        const QImage image = scene(clips[c]);
        EXPECT_EQ(image, plain) << "clip " << c << ", " << Saved(image, "clip_full");
    }
    // A rectangle one pixel short of the image is a real clip.
    const QImage cut = scene([](TDeviceContext& dc) { dc.SelectClipRect(0, 0, 48, 35); });
    EXPECT_NE(cut, plain);
    EXPECT_TRUE(PaintedBox(cut).bottom() < 35);
}

TEST(PainterDC, StretchCopyTakesTheNearestSourcePixelAndLeavesWhatMapsOutside)
{
    // A 3 x 2 source of six colours, written 'a'..'f' row by row.
    const QRgb colors[6] = {qRgb(200, 0, 0),   qRgb(0, 200, 0),   qRgb(0, 0, 200),
                            qRgb(200, 200, 0), qRgb(0, 200, 200), qRgb(200, 0, 200)};
    QImage source(3, 2, QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i)
        source.setPixel(i % 3, i / 3, colors[i]);
    auto picture = [&](const QImage& image) {
        std::string text;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const auto it = std::find(std::begin(colors), std::end(colors), p);
                text += it != std::end(colors)     ? char('a' + (it - std::begin(colors)))
                        : p == qRgb(255, 255, 255) ? '.'
                                                   : '?';
            }
            text += '\n';
        }
        return text;
    };
    const struct {
        int64_t X, Y, W, H, SX, SY, SW, SH;
        const char* Expected;
    } cases[] = {
        {1, 1, 3, 2, 0, 0, 3, 2,
         "........\n"
         ".abc....\n"
         ".def....\n"
         "........\n"
         "........\n"},
        // Destination pixel d takes source floor((d - x) * 3 / 7).
        {1, 0, 7, 5, 0, 0, 3, 2,
         ".aaabbcc\n"
         ".aaabbcc\n"
         ".aaabbcc\n"
         ".dddeeff\n"
         ".dddeeff\n"},
        {0, 0, 2, 1, 0, 0, 3, 2,
         "ab......\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"},
        // Source pixels beyond the image leave the destination as it was.
        // Columns -1, -1, 0, 1, 2, 3 and rows 1, 1, 2 of the source.
        {2, 1, 6, 3, -1, 1, 5, 2,
         "........\n"
         "....def.\n"
         "....def.\n"
         "........\n"
         "........\n"},
        {-2, -1, 8, 6, 1, 0, 2, 2,
         "bbcccc..\n"
         "bbcccc..\n"
         "eeffff..\n"
         "eeffff..\n"
         "eeffff..\n"},
        // Only destination pixel 0 maps into a source of 2^63 - 1 pixels.
        {0, 0, 8, 5, 0, 0, kMax, kMax,
         "a.......\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"},
        // Sizes of zero or less draw nothing.
        {0, 0, 0, 5, 0, 0, 3, 2, nullptr},
        {0, 0, 8, 5, 0, 0, 3, -2, nullptr},
        {7, 4, -7, -4, 0, 0, 3, 2, nullptr},
    };
    const std::string blank = picture(Blank(8, 5));
    for (const auto& c : cases) {
        const QImage image = Render(8, 5, [&](TDeviceContext& dc) {
            dc.SetWorldTransform({2, 0, 0, 2, 9, 9});  // not applied
            dc.StretchCopy(c.X, c.Y, c.W, c.H, source, c.SX, c.SY, c.SW, c.SH);
        });
        EXPECT_EQ(picture(image), c.Expected ? c.Expected : blank)
            << c.X << "," << c.Y << " " << c.W << "x" << c.H << ", " << Saved(image, "stretch");
    }

    // A zoomed picture: the destination is billions of pixels wide, but only
    // what lands in the image is done. The source column changes where
    // (d - x) * 3 / (3 * 2^31) passes 1, at column 5; the row where
    // (d - y) * 2 / (2 * 2^32) does, at row 2.
    const int64_t big = int64_t(1) << 31;
    const QImage zoomed = Render(8, 5, [&](TDeviceContext& dc) {
        dc.StretchCopy(5 - big, 2 - 2 * big, 3 * big, 4 * big, source, 0, 0, 3, 2);
    });
    EXPECT_EQ(picture(zoomed), "aaaaabbb\n"
                               "aaaaabbb\n"
                               "dddddeee\n"
                               "dddddeee\n"
                               "dddddeee\n")
        << Saved(zoomed, "stretch_zoomed");
    const QImage extreme = Render(8, 5, [&](TDeviceContext& dc) {
        dc.StretchCopy(kMin, kMin, kMax, kMax, source, kMin, kMax, kMax, kMax);
        dc.StretchCopy(-3, 0, kMax, kMax, source, 0, 0, kMax, kMax);
    });
    EXPECT_EQ(picture(extreme), blank);
}

TEST(PainterDC, RasterColoursItsSetBitsStretchedAndLeavesTheRest)
{
    const int bits[2][3] = {{1, 0, 1}, {0, 1, 1}};
    QImage msb(3, 2, QImage::Format_Mono), lsb(3, 2, QImage::Format_MonoLSB);
    for (QImage* raster : {&msb, &lsb}) {
        raster->setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});  // colours play no part
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                raster->setPixel(x, y, uint(bits[y][x]));
    }
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    auto picture = [&](const QImage& image) {
        std::string text;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                text += image.pixel(x, y) == blue ? '#' : image.pixel(x, y) == red ? '.' : '?';
            text += '\n';
        }
        return text;
    };
    auto draw = [&](const std::function<void(TDeviceContext&)>& call, QImage::Format format) {
        QImage image(8, 5, format);
        image.fill(red);
        {
            TPainterDC dc(image);
            call(dc);
        }
        return image.convertToFormat(QImage::Format_RGB32);
    };
    for (const QImage& raster : {msb, lsb})
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
            // Destination pixel d takes bit floor((d - x) * 3 / 6).
            const QImage image =
                draw([&](TDeviceContext& dc) { dc.DrawRaster(1, 1, 6, 4, raster, kBlue); }, format);
            EXPECT_EQ(picture(image), "........\n"
                                      ".##..##.\n"
                                      ".##..##.\n"
                                      "...####.\n"
                                      "...####.\n")
                << Saved(image, "raster");
            const int64_t big = int64_t(1) << 31;
            const QImage zoomed = draw(
                [&](TDeviceContext& dc) {
                    dc.DrawRaster(3 - big, 2 - big, 3 * big, 2 * big, raster, kBlue);
                },
                format);
            EXPECT_EQ(picture(zoomed), "###.....\n"
                                       "###.....\n"
                                       "...#####\n"
                                       "...#####\n"
                                       "...#####\n")
                << Saved(zoomed, "raster_zoomed");
        }

    // Nothing for sizes of zero or less, a null raster or one of more bits.
    const QImage untouched = draw(
        [&](TDeviceContext& dc) {
            dc.DrawRaster(0, 0, 0, 5, msb, kBlue);
            dc.DrawRaster(8, 5, -8, -5, msb, kBlue);
            dc.DrawRaster(0, 0, 8, 5, QImage(), kBlue);
            dc.DrawRaster(0, 0, 8, 5, msb.convertToFormat(QImage::Format_RGB32), kBlue);
            dc.DrawRaster(kMin, kMin, kMax, kMax, msb, kBlue);  // all of it lands before the image
        },
        QImage::Format_RGB32);
    EXPECT_EQ(picture(untouched), "........\n........\n........\n........\n........\n");
}

TEST(PainterDC, NewCallsAreSafeForAnyValues)
{
    const int64_t values[] = {kMin, -k2p40, -1, 0, 5, k2p40, kMax};
    const float inf = std::numeric_limits<float>::infinity();
    const TXForm transforms[] = {
        TXForm(),
        QuarterTurn(5, 5),
        {1e30f, 0, 0, 1e30f, 0, 0},
        {0, 0, 0, 0, 3, 3},
        {1e-30f, 1, -1, 1e-30f, -1e30f, 1e30f},
        {std::nanf(""), 0, 0, 1, 0, 0},
        {1, 0, 0, 1, inf, 0},
    };
    QImage raster(3, 2, QImage::Format_Mono);
    raster.fill(1);
    QImage pattern(2, 2, QImage::Format_RGB32);
    pattern.fill(qRgb(0, 128, 0));
    for (const TXForm& transform : transforms)
        for (int64_t a : values)
            for (int64_t b : values)
                Render(16, 16, [&](TDeviceContext& dc) {
                    dc.SetWorldTransform(transform);
                    dc.SetPen(Pen(3));
                    dc.SetBrush({TBrushStyle::Pattern, 0, pattern});
                    dc.SetBrushOrigin(a, b);
                    const TPoint clip[] = {{a, b}, {b, a}, {kMax, kMin}, {0, b}};
                    dc.SelectClipPolygon(clip, 4);
                    dc.FillRect(a, b, kMax, kMin, dc.Brush());
                    dc.Rectangle(a, a, b, b);
                    dc.Ellipse(b, a, kMax, kMin);
                    dc.Arc(a, b, b, a, kMin, kMax, a, b);
                    dc.SetPen(Pen(0, TPenStyle::Dot));
                    dc.Polygon(clip, 4);
                    dc.SelectClipRect(a, kMin, b, kMax);
                    dc.SetFont({int(a % 100), int(b % 100000)});
                    dc.TextOut(a, b, "Ab");
                    dc.StretchCopy(a, b, b, a, pattern, a, b, a, b);
                    dc.StretchCopy(a, b, kMax, kMax, pattern, b, a, kMax, 1);
                    dc.DrawRaster(a, b, b, a, raster, kRed);
                    dc.DrawRaster(b, a, kMax, kMax, raster, kRed);
                });
}
