#include "map/DrawHelpers.h"
#include "map/MapMarks.h"
#include "platform/CaptionFont.h"
#include "platform/Cp1251.h"
#include "platform/RecordingDC.h"

#include "GuiApp.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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
        {0.49999999999999994, 0},  // the largest double below 0.5: adding 0.5 would round it up
        {1.4999, 1},
        {-1.4999, -1},
        {-1.5, -2},
        {2.5, 3},
        {-2.5, -3},
        {2.49, 2},
        {-2.49, -2},
        {4503599627370497.0, INT_MAX},  // 2^52 + 1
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
    EXPECT_EQ(width,
              QFontMetrics(CaptionFont(16)).horizontalAdvance(QStringLiteral("Подстанция №5")));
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

using K = TDrawCall::TKind;

TEST(DrawHelpers, DrawRotatedTextFromHeightFiveInItsOwnState)
{
    TRecordingDC dc;
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetBkColor(0x111111);
    dc.SetTextColor(0x222222);
    dc.SetFont({12, 30});

    DrawRotatedText(dc, 10, 20, 900, 0x0000FF, 0x00FF00, 4, "10 kV");
    EXPECT_TRUE(dc.Calls.empty());
    DrawRotatedText(dc, 10, 20, 900, 0x0000FF, 0x00FF00, -16, "10 kV");
    EXPECT_TRUE(dc.Calls.empty());
    DrawRotatedText(dc, 10, 20, 900, 0x0000FF, 0x00FF00, 5, "");
    EXPECT_TRUE(dc.Calls.empty());

    DrawRotatedText(dc, -3, 20, 900, 0x0000FF, 0x00FF00, 5, Cp1251("ТП-5"));
    ASSERT_EQ(dc.Calls.size(), 1u);
    const TDrawCall& c = dc.Calls[0];
    EXPECT_EQ(c.Kind, K::TextOut);
    EXPECT_EQ(c.Points, (std::vector<TPoint>{{-3, 20}}));
    EXPECT_EQ(c.Text, Cp1251("ТП-5"));
    EXPECT_EQ(c.Font, (TFontSpec{5, 900}));
    EXPECT_EQ(c.TextColor, 0x0000FFu);
    EXPECT_EQ(c.BkColor, 0x00FF00u);
    EXPECT_EQ(c.BkMode, TBkMode::Transparent);  // the caller's

    EXPECT_EQ(dc.BkColor(), 0x111111u);
    EXPECT_EQ(dc.TextColor(), 0x222222u);
    EXPECT_EQ(dc.Font(), (TFontSpec{12, 30}));
    EXPECT_EQ(dc.BkMode(), TBkMode::Transparent);
}

// A mark of one rectangle from (0, 0) to (size, height), layout size (size, height).
struct TBoxMark {
    explicit TBoxMark(int size, int height = -1)
    {
        Lib.Get(Lib.Add())->AddPrimitive(MarkRectangle, 0, 0, size, height < 0 ? size : height, 0,
                                         0, 0, 0, 0x0000FF, -1, 1);
    }
    const TMapMark& Mark() const { return *Lib.Get(0); }
    TMapMarks Lib;
};

// Where a copy's rectangle lands in device space, through the transform of its call.
struct TBox {
    long double Left, Top, Right, Bottom;
};

TBox DeviceBox(const TDrawCall& c)
{
    const TXForm& t = c.Transform;
    TBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const int64_t x : {c.Points[0].X, c.Points[1].X})
        for (const int64_t y : {c.Points[0].Y, c.Points[1].Y}) {
            const long double dx =
                x * static_cast<long double>(t.M11) + y * static_cast<long double>(t.M21) + t.Dx;
            const long double dy =
                x * static_cast<long double>(t.M12) + y * static_cast<long double>(t.M22) + t.Dy;
            box = {std::min(box.Left, dx), std::min(box.Top, dy), std::max(box.Right, dx),
                   std::max(box.Bottom, dy)};
        }
    return box;
}

std::vector<int64_t> CopyLefts(const std::vector<TDrawCall>& rects)
{
    std::vector<int64_t> lefts;
    for (const TDrawCall& c : rects)
        lefts.push_back(c.Points[0].X);
    return lefts;
}

std::vector<int64_t> Steps(int64_t from, int64_t to, int64_t step)
{
    std::vector<int64_t> v;
    for (int64_t x = from; x < to; x += step)
        v.push_back(x);
    return v;
}

TEST(DrawHelpers, DrawMarkAlongLineLaysCopiesEndToEnd)
{
    const TBoxMark box(10);
    const TPoint line[2] = {{0, 50}, {100, 50}};
    struct Case {
        float zoom;
        int64_t step, top, bottom;  // copy height: the mark scaled
        std::vector<TPoint> clip;   // e1 = trunc(zoom / 100), half = (h + trunc(2 zoom / 100)) / 2
    };
    for (const Case& c : {Case{100, 10, 45, 55, {{-1, 44}, {101, 44}, {101, 56}, {-1, 56}}},
                          Case{50, 5, 48, 53, {{0, 47}, {100, 47}, {100, 53}, {0, 53}}}}) {
        SCOPED_TRACE(c.zoom);
        TRecordingDC dc;
        DrawMarkAlongLine(dc, line, 2, box.Mark(), c.zoom, MarkModeLine);
        ASSERT_GE(dc.Calls.size(), 3u);
        EXPECT_EQ(dc.Calls.front().Kind, K::WorldTransform);
        EXPECT_EQ(dc.Calls.front().Transform, (TXForm{1, 0, -0.f, 1, 0, 0}));
        EXPECT_EQ(dc.Calls[1].Kind, K::ClipPolygon);
        EXPECT_EQ(dc.Calls[1].Points, c.clip);
        EXPECT_EQ(dc.Calls.back().Kind, K::WorldTransform);
        EXPECT_TRUE(dc.WorldTransform().IsIdentity());

        const auto rects = dc.CallsOf(K::Rectangle);
        EXPECT_EQ(CopyLefts(rects), Steps(0, 100, c.step));
        for (const TDrawCall& r : rects) {
            EXPECT_EQ(r.Points[1].X - r.Points[0].X, c.step);
            EXPECT_EQ(r.Points[0].Y, c.top);
            EXPECT_EQ(r.Points[1].Y, c.bottom);
        }
    }
}

TEST(DrawHelpers, DrawMarkAlongLineCarriesTheCutCopyRoundACorner)
{
    const TBoxMark box(10);
    // 96 pixels right, then 50 down: the first segment's last copy (90..100)
    // overshoots its end by 4, so the second segment's first copy starts 6
    // before the corner.
    const TPoint line[3] = {{0, 0}, {96, 0}, {96, 50}};
    TRecordingDC dc;
    DrawMarkAlongLine(dc, line, 3, box.Mark(), 100, MarkModeObject);
    const auto transforms = dc.CallsOf(K::WorldTransform);
    ASSERT_EQ(transforms.size(), 3u);
    EXPECT_EQ(transforms[1].Transform, (TXForm{0, 1, -1, 0, 96, -96}));

    const auto clips = dc.CallsOf(K::ClipPolygon);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1].Points, (std::vector<TPoint>{{102, -1}, {102, 51}, {90, 51}, {90, -1}}));

    const auto rects = dc.CallsOf(K::Rectangle);
    ASSERT_EQ(rects.size(), 16u);
    EXPECT_EQ(CopyLefts({rects.begin(), rects.begin() + 10}), Steps(0, 100, 10));
    // In segment space the second segment runs from x = 96 (its start A) to 146.
    EXPECT_EQ(CopyLefts({rects.begin() + 10, rects.end()}), Steps(90, 146, 10));
    const TBox first = DeviceBox(rects[10]);
    EXPECT_EQ(first.Top, -6);
    EXPECT_EQ(first.Bottom, 4);
    EXPECT_EQ(first.Left, 91);
    EXPECT_EQ(first.Right, 101);

    // Two equal consecutive points add nothing: no transform, no clip, the same carry.
    const TPoint repeated[5] = {{0, 0}, {96, 0}, {96, 0}, {96, 0}, {96, 50}};
    TRecordingDC again;
    DrawMarkAlongLine(again, repeated, 5, box.Mark(), 100, MarkModeObject);
    EXPECT_EQ(ToString(again.Calls), ToString(dc.Calls));
}

TEST(DrawHelpers, DrawMarkAlongLineAlwaysEnds)
{
    // A step that rounds to 0 pixels is 1 pixel; positions go to DrawEx in map units.
    const TBoxMark tiny(1);
    const TPoint line[2] = {{0, 0}, {20, 0}};
    TRecordingDC dc;
    DrawMarkAlongLine(dc, line, 2, tiny.Mark(), 10, MarkModeObject);
    EXPECT_EQ(dc.CallsOf(K::Rectangle).size(), 20u);

    // Nothing to lay: too few points, no points, or a zoom that is no positive number.
    const TBoxMark box(10);
    struct Case {
        const TPoint* points;
        int count;
        float zoom;
    };
    for (const Case c :
         {Case{line, 1, 100}, Case{line, 0, 100}, Case{nullptr, 2, 100}, Case{line, -5, 100},
          Case{line, 2, 0}, Case{line, 2, -100}, Case{line, 2, NAN}, Case{line, 2, INFINITY}}) {
        TRecordingDC none;
        none.SetWorldTransform({2, 0, 0, 2, 5, 5});
        none.Calls.clear();
        DrawMarkAlongLine(none, c.points, c.count, box.Mark(), c.zoom, MarkModeObject, 800, 600);
        EXPECT_EQ(none.Calls.size(), 1u) << c.count << " " << c.zoom;
        EXPECT_TRUE(none.WorldTransform().IsIdentity());
    }
}

// Counts the copies a call draws without keeping them.
class TCountingDC : public TRecordingDC {
public:
    int64_t Rectangles = 0;
    void Rectangle(int64_t, int64_t, int64_t, int64_t) override { ++Rectangles; }
};

TEST(DrawHelpers, DrawMarkAlongLineHugeLinesCostWhatIsVisible)
{
    const TBoxMark tiny(1);
    const TPoint huge[2] = {{-(int64_t(1) << 40), 300}, {int64_t(1) << 40, 300}};
    // With the view: the copies that can reach it (800 pixels and a margin).
    TCountingDC viewed;
    DrawMarkAlongLine(viewed, huge, 2, tiny.Mark(), 100, MarkModeObject, 800, 600);
    EXPECT_GT(viewed.Rectangles, 800);
    EXPECT_LT(viewed.Rectangles, 1000);
    // Without it the walk is still bounded.
    TCountingDC blind;
    DrawMarkAlongLine(blind, huge, 2, tiny.Mark(), 100, MarkModeObject);
    EXPECT_GT(blind.Rectangles, 0);
    EXPECT_LE(blind.Rectangles, int64_t(1) << 20);
}

// The view-bounded walk draws exactly the copies of the plain walk that can
// show in the view, at the same positions with the same carries.
TEST(DrawHelpers, DrawMarkAlongLineInAViewDrawsTheVisibleCopiesOfThePlainWalk)
{
    const TBoxMark box(10, 4);
    constexpr int64_t W = 800, H = 600;
    struct Case {
        float zoom;
        std::vector<TPoint> line;
    };
    const Case cases[] = {
        // A long diagonal through the view at a high zoom.
        {400, {{-200000, -149700}, {300007, 225300}}},
        // Far-off segments before and after the view change the carry only.
        {350, {{-90000, 77}, {-30000, 91234}, {-3, 300}, {40021, 297}, {41000, -70000}}},
        // A segment that never comes near the view, and one that only grazes it.
        {250, {{-50000, -4000}, {50000, -4000}, {50000, 30}, {-50000, -30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        const int n = static_cast<int>(c.line.size());
        TRecordingDC plain;
        DrawMarkAlongLine(plain, c.line.data(), n, box.Mark(), c.zoom, MarkModeObject);
        TRecordingDC viewed;
        DrawMarkAlongLine(viewed, c.line.data(), n, box.Mark(), c.zoom, MarkModeObject, W, H);

        // The viewed calls are a subsequence of the plain ones; a plain copy
        // left out does not reach the view.
        size_t next = 0;
        int visible = 0;
        for (const TDrawCall& call : plain.Calls) {
            const bool touches = call.Kind != K::Rectangle || [&] {
                const TBox b = DeviceBox(call);
                return b.Right >= -1 && b.Left <= W + 1 && b.Bottom >= -1 && b.Top <= H + 1;
            }();
            visible += call.Kind == K::Rectangle && touches;
            if (next < viewed.Calls.size() && viewed.Calls[next] == call) {
                ++next;
                continue;
            }
            ASSERT_FALSE(touches) << call;
        }
        EXPECT_EQ(next, viewed.Calls.size());
        const size_t drawn = viewed.CallsOf(K::Rectangle).size();
        EXPECT_GT(visible, 0);
        EXPECT_LT(drawn, size_t(visible) * 3 + 20) << "of " << plain.CallsOf(K::Rectangle).size();
    }
}

}  // namespace
