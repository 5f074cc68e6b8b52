// Page rendering: the content of a view (background, picture, layers, levels,
// selection frame), the grid with its labels, the compass rose, the objects
// a view can show as the layer's index finds them, and the image window.
#include "map/MapDocument.h"
#include "map/MapWindow.h"
#include "platform/RecordingDC.h"

#include "GuiApp.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using K = TDrawCall::TKind;

// A page of 400 x 300 pixels at zoom 100, no picture, no objects.
class PageRenderTest : public ::testing::Test {
protected:
    // The page is tied to Doc but is not in its page list, and it has no window: SetWindow only
    // gives it a size, and the tests paint into a recording device.
    PageRenderTest() : Page(&Doc)
    {
        Page.SetWindow(nullptr, 0, 0, 400, 300);
        ShowCompassRose = true;
    }
    // The switch is global. Resetting it here as well keeps a test that turned the rose off, or
    // stopped at a failed assertion, from changing the tests after it.
    ~PageRenderTest() override { ShowCompassRose = true; }

    // Each call paints the whole view afresh and returns the calls of one kind in drawing order,
    // so tests may change the page between two calls.
    std::vector<TDrawCall> Paint(K kind)
    {
        TRecordingDC dc;
        Page.PaintView(dc);
        return dc.CallsOf(kind);
    }

    // The grid lines as "V x" / "H y" with "*" for an opaque (solid) one.
    std::vector<std::string> GridLines()
    {
        std::vector<std::string> lines;
        for (const TDrawCall& c : Paint(K::LineTo)) {
            // Major and minor lines share one dotted black pen. What sets them apart is the
            // background mode: opaque fills the gaps with the background colour, black too, and
            // the line looks solid.
            EXPECT_EQ(c.Pen, (TPenSpec{TPenStyle::Dot, 1, 0}));
            EXPECT_EQ(c.BkColor, 0u);
            const TPoint a = c.Points[0], b = c.Points[1];
            const bool vertical = a.X == b.X;
            const int64_t length = vertical ? Page.ViewHeight : Page.ViewWidth;
            // Each line must cross the whole view, from edge 0 to the full height or width.
            EXPECT_EQ(vertical ? a.Y : a.X, 0);
            EXPECT_EQ(vertical ? b.Y : b.X, length);
            lines.push_back(std::string(vertical ? "V " : "H ") +
                            std::to_string(vertical ? a.X : a.Y) +
                            (c.BkMode == TBkMode::Opaque ? "*" : ""));
        }
        return lines;
    }

    // Doc comes before Page because the page is built from its address and must be destroyed
    // first.
    TMapDocument Doc;
    TMapPage Page;
};

using Lines = std::vector<std::string>;

TEST_F(PageRenderTest, GridLinesByZoomAndOrigin)
{
    Page.GridFlags = 0x100;  // no labels
    // Below zoom 100 the minor lines are dropped, and the next major line, at map 1000, lies
    // beyond both extents.
    Page.SetScale(50);       // extent 800 x 600: only map 0 is a major line
    EXPECT_EQ(GridLines(), (Lines{"V 0*", "H 0*"}));

    Page.SetScale(100);
    // Map 1000 falls on pixel 1000 - 900 = 100, which is the one solid vertical line.
    Page.SetOffset(900, 0);  // every 100 pixels, map multiples of 1000 solid
    EXPECT_EQ(GridLines(), (Lines{"V 0", "V 100*", "V 200", "V 300", "H 0*", "H 100", "H 200"}));

    // From -150 the counter meets map x 0 twice (g = -50 and 50: trunc toward
    // zero), and the first line lies at map -100.
    Page.SetOffset(-150, 0);
    EXPECT_EQ(GridLines(),
              (Lines{"V 50", "V 150*", "V 150*", "V 250", "V 350", "H 0*", "H 100", "H 200"}));

    Page.SetScale(200);  // extent 200 x 150 at 2 pixels per unit
    Page.SetOffset(-150, 0);
    // Map -100 lies 50 units from the left edge, so at pixel 100, and map 0 lies at 300, again met
    // twice. Map 100 would fall on 500, outside the 400 pixels.
    EXPECT_EQ(GridLines(), (Lines{"V 100", "V 300*", "V 300*", "H 0*", "H 200"}));

    Page.GridStep = 0;  // no grid, the rose stays
    EXPECT_TRUE(GridLines().empty());
    // The five polylines belong to the rose, which does not depend on the grid step.
    EXPECT_EQ(Paint(K::Polyline).size(), 5u);
}

TEST_F(PageRenderTest, GridLabelsByFlags)
{
    Page.SetOffset(-150, 0);
    // Labels sit 3 pixels right of and below the start of their line: the line at 50 has its text
    // at 53. The labels of vertical lines come first, and a line met twice is labelled twice.
    struct TCase {
        int32_t Flags;
        std::vector<std::pair<TPoint, std::string>> Labels;
    };
    // The literal is split after \xB0 because a hex escape takes in all hex digits that follow;
    // the 0 of the minutes would become part of it.
    const std::string zeroLon = "0\xB0"
                                "0'0\" O";
    const std::vector<TCase> cases = {
        {0x002,
         {{{53, 3}, "-100"},
          {{153, 3}, "0"},
          {{153, 3}, "0"},
          {{253, 3}, "100"},
          {{353, 3}, "200"},
          {{3, 3}, "0"},
          {{3, 103}, "100"},
          {{3, 203}, "200"}}},
        {0x100, {}},
        {0x202, {}},  // lines, labels without text
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flags);
        Page.GridFlags = c.Flags;
        std::vector<std::pair<TPoint, std::string>> labels;
        for (const TDrawCall& t : Paint(K::TextOut)) {
            EXPECT_EQ(t.BkMode, TBkMode::Transparent);
            EXPECT_EQ(t.Font, TFontSpec{});
            labels.push_back({t.Points[0], t.Text});
        }
        EXPECT_EQ(labels, c.Labels);
        // The flags change the labels alone; the five vertical and three horizontal lines are the
        // same in each case.
        EXPECT_EQ(Paint(K::LineTo).size(), 8u);
    }

    // Geographic labels: the longitude on the view's top parallel, the latitude.
    Page.GridFlags = 0x102;
    const auto labels = Paint(K::TextOut);
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels[1].Text, zeroLon);
    // The second argument is the map y of the view's top edge, here 0. Entries 0 to 4 belong to
    // vertical lines, 5 to 7 to horizontal ones.
    EXPECT_EQ(labels[0].Text, Page.FormatLongitude(-100, 0));
    EXPECT_EQ(labels[5].Text, Page.FormatLatitude(0));
    EXPECT_EQ(labels[6].Text, Page.FormatLatitude(100));

    // Below zoom 100 only the major lines have labels.
    Page.GridFlags = 0x002;
    Page.SetScale(50);
    Page.SetOffset(0, 0);
    std::vector<std::string> texts;
    for (const TDrawCall& t : Paint(K::TextOut))
        texts.push_back(t.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "0"}));

    // A line just left of the view is not drawn, but its label reaches into it.
    Page.SetScale(100);
    Page.SetOffset(20, 0);
    const auto left = Paint(K::TextOut);
    ASSERT_FALSE(left.empty());
    // Map 0 lies at pixel -20, and 3 more put its label at -17. The first line drawn is the one at
    // map 100, on pixel 80.
    EXPECT_EQ(left[0].Points[0], (TPoint{-17, 3}));
    EXPECT_EQ(left[0].Text, "0");
    EXPECT_EQ(Paint(K::LineTo)[0].Points[0], (TPoint{80, 0}));
}

// The counter skips what cannot show, and draws the rest as the whole counter would.
TEST_F(PageRenderTest, GridDrawsWhatTheWholeCounterDrawsInTheView)
{
    // The fixed seed repeats the same rounds on each run, so a failing round can be found again
    // from its trace.
    std::mt19937 rng(7);
    const auto pick = [&](std::initializer_list<int> values) {
        return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng));
    };
    for (int round = 0; round < 300; ++round) {
        Page.SetWindow(nullptr, 0, 0, pick({1, 40, 200}), pick({1, 30, 150}));
        Page.SetScale(pick({1, 7, 50, 99, 100, 150, 1000}));
        Page.GridStep = pick({1, 3, 7, 100, 250});
        Page.GridFlags = pick({0x100, 0x002});
        Page.SetOffset(std::uniform_int_distribution<int>(-5000, 5000)(rng),
                       std::uniform_int_distribution<int>(-5000, 5000)(rng));
        SCOPED_TRACE(testing::Message()
                     << "view " << Page.ViewWidth << "x" << Page.ViewHeight << " zoom "
                     << Page.ScalePercent << " step " << Page.GridStep << " origin " << Page.OffsetX
                     << "," << Page.OffsetY);

        // The counter run to its end; lines and labels kept when they start in the view.
        std::vector<std::string> expected;
        // A plain model of the counter. p is the map line at or toward zero from g, m the same for
        // ten steps, both relative to the origin; where they meet, the line is major. With step
        // 100 and origin -150, g = -50 gives p = m = 150, so a solid line at pixel 150.
        const auto axis = [&](bool vertical) {
            const int64_t s = Page.GridStep, zoom = Page.ScalePercent;
            const int64_t o = vertical ? Page.OffsetX : Page.OffsetY;
            const int64_t size = vertical ? Page.ViewWidth : Page.ViewHeight;
            const int64_t extent = vertical ? Page.ExtentWidth : Page.ExtentHeight;
            for (int64_t g = o; g < o + extent + s; g += s) {
                const int64_t p = g / s * s - o, m = g / (10 * s) * 10 * s - o;
                // Division cuts toward zero, so a major line less than a pixel before the view
                // still lands on pixel 0: at zoom 50, p = -1 gives 0. It then counts as being in
                // the view.
                const int64_t at = p * zoom / 100;
                if ((zoom >= 100 || p == m) && at >= 0 && at < size) {
                    expected.push_back((vertical ? "L " : "l ") + std::to_string(at) +
                                       (p == m ? "*" : ""));
                    // Adding the origin to p gives back the map coordinate that the label shows.
                    if (Page.GridFlags == 0x002)
                        expected.push_back("T " + std::to_string(at + 3) + " " +
                                           Page.FormatDistance(int32_t(o + p)));
                }
            }
        };
        // Vertical lines come first, as in painting; the comparison at the end depends on the
        // order.
        axis(true);
        axis(false);

        TRecordingDC dc;
        Page.PaintView(dc);
        std::vector<std::string> seen;
        // Walks by index because a label is recognised by the call right before it.
        for (size_t i = 0; i < dc.Calls.size(); ++i) {
            const TDrawCall& c = dc.Calls[i];
            if (c.Kind == K::LineTo) {
                const bool vertical = c.Points[0].X == c.Points[1].X;
                const int64_t at = vertical ? c.Points[0].X : c.Points[0].Y;
                EXPECT_TRUE(at >= 0 && at < (vertical ? Page.ViewWidth : Page.ViewHeight));
                seen.push_back((vertical ? "L " : "l ") + std::to_string(at) +
                               (c.BkMode == TBkMode::Opaque ? "*" : ""));
            } else if (c.Kind == K::TextOut && i > 0 && dc.Calls[i - 1].Kind == K::LineTo) {
                // The label of the line just drawn; labels of lines before
                // the view (their text may reach into it) are left out here.
                const bool vertical = dc.Calls[i - 1].Points[0].X == dc.Calls[i - 1].Points[1].X;
                seen.push_back("T " + std::to_string(vertical ? c.Points[0].X : c.Points[0].Y) +
                               " " + c.Text);
            }
        }
        // Compares positions, solid marks, label texts and order at once, and stops at the first
        // round that differs.
        ASSERT_EQ(seen, expected);
    }
}

TEST_F(PageRenderTest, GridOfStepOneAtAHugeExtentDrawsOnlyTheView)
{
    Page.GridStep = 1;
    Page.GridFlags = 0x002;
    // The extent is set directly, beyond what this view would give. Counting it out at step 1
    // would take about two thousand million steps on each axis.
    Page.ExtentWidth = Page.ExtentHeight = std::numeric_limits<int32_t>::max();
    const auto lines = Paint(K::LineTo);
    ASSERT_EQ(lines.size(), 700u);  // one line on every column and row
    // The 400 vertical lines take indexes 0 to 399, so index 400 is the first horizontal one.
    EXPECT_EQ(lines[399].Points[0], (TPoint{399, 0}));
    EXPECT_EQ(lines[400].Points[0], (TPoint{0, 0}));
    // Labels only where they can reach into the view.
    EXPECT_LT(Paint(K::TextOut).size(), 700u + 2 * 1100u);

    Page.ScalePercent = 0;  // every line on the first pixel: no grid
    EXPECT_TRUE(Paint(K::LineTo).empty());
}

TEST_F(PageRenderTest, FormatDistance)
{
    // The value is multiplied by UnitScale / 100 and cut toward zero, so 2001 at 50 gives 1000.
    // From 1000 on, in size, one space parts the last three digits; higher groups stay joined, as
    // 2147483 647 shows.
    const struct {
        int32_t UnitScale, V;
        const char* Text;
    } cases[] = {
        {100, 12050, "12 050"}, {100, -12050, "-12 050"}, {100, 1000, "1 000"},
        {100, 999, "999"},      {100, -50, "-50"},        {100, 0, "0"},
        {200, 600, "1 200"},    {100, -1000, "-1 000"},   {100, 2147483647, "2147483 647"},
        {50, 2001, "1 000"},
    };
    for (const auto& c : cases) {
        Page.UnitScale = c.UnitScale;
        EXPECT_EQ(Page.FormatDistance(c.V), c.Text) << c.UnitScale << " " << c.V;
    }
}

TEST_F(PageRenderTest, FormatLatitudeAndLongitude)
{
    // On the zero lines the letters are S and O, so zero falls on the side of the positive
    // coordinates.
    EXPECT_EQ(Page.FormatLatitude(0), "0\xB0"
                                      "0'0\" S");
    EXPECT_EQ(Page.FormatLongitude(0, 0), "0\xB0"
                                          "0'0\" O");
    // A degree north and west: the hemisphere in the letter, the degrees unsigned.
    const int32_t y = -int32_t(int64_t(Page.HalfCircumference) * 61 / 360);  // 30.5 degrees
    int sign, d, m, s;
    Page.MapToLatitude(y, sign, d, m, s);
    // The chosen y lies half a degree past 30, which keeps a rounding step from changing the
    // degrees. Minutes and seconds are taken from the conversion itself, so the comparisons below
    // test how the text is put together.
    ASSERT_EQ(std::tuple(sign, d), std::tuple(-1, 30));
    EXPECT_EQ(Page.FormatLatitude(y),
              "30\xB0" + std::to_string(m) + "'" + std::to_string(s) + "\" N");
    Page.MapToLongitude(y, 0, sign, d, m, s);
    EXPECT_EQ(Page.FormatLongitude(y, 0),
              std::to_string(d) + "\xB0" + std::to_string(m) + "'" + std::to_string(s) + "\" W");
}

TEST_F(PageRenderTest, CompassRose)
{
    Page.GridStep = 0;
    const auto roses = Paint(K::Polyline);
    ASSERT_EQ(roses.size(), 5u);
    // The five polylines lie one after another in CompassRosePoints, 42 points in all; first marks
    // where the current one begins.
    const std::vector<size_t> counts = {13, 4, 12, 5, 8};
    size_t first = 0;
    for (size_t i = 0; i < roses.size(); ++i) {
        EXPECT_EQ(roses[i].Pen, (TPenSpec{TPenStyle::Solid, 1, 0x0000FF}));  // red: south of 0
        ASSERT_EQ(roses[i].Points.size(), counts[i]);
        // The rose hangs on the lower right corner of the view: 400 - 52 = 348 and 300 - 52 = 248.
        for (size_t k = 0; k < counts[i]; ++k)
            EXPECT_EQ(roses[i].Points[k], (TPoint{CompassRosePoints[first + k].X + 348,
                                                  CompassRosePoints[first + k].Y + 248}));
        first += counts[i];
    }
    // The loop above reads the same table as the expected values, so a few literal points pin down
    // the table too.
    EXPECT_EQ(roses[0].Points[0], (TPoint{23 + 348, 8 + 248}));
    EXPECT_EQ(roses[1].Points[3], (TPoint{25 + 348, -1 + 248}));
    EXPECT_EQ(roses[4].Points[7], (TPoint{42 + 348, 19 + 248}));

    // The bottom edge north of latitude 0: blue. At -300 the edge lies on 0.
    Page.SetOffset(0, -301);
    // The view is 300 high, so its bottom edge lies at map y -301 + 300 = -1.
    EXPECT_EQ(Paint(K::Polyline)[0].Pen.Color, 0xFF0000u);
    Page.SetOffset(0, -300);
    EXPECT_EQ(Paint(K::Polyline)[0].Pen.Color, 0x0000FFu);

    ShowCompassRose = false;
    EXPECT_TRUE(Paint(K::Polyline).empty());
}

TEST_F(PageRenderTest, BackgroundAndPicture)
{
    Page.BackBrush = TBrushSpec{TBrushStyle::Solid, 0x336699};
    // The bitmap is only 10 x 10, yet the copy below is expected with its full source rectangle:
    // Render does not cut it to the image.
    Page.Picture.Bitmap = QImage(10, 10, QImage::Format_RGB32);
    Page.Picture.X = 100;
    Page.Picture.Y = 50;
    Page.Picture.Scale = 200;
    Page.ScalePercent = 50;
    TRecordingDC dc;
    Page.Render(dc, 300, 150, 400, 300);
    // Fatal, since the next lines index the first two calls. The fill must come first or it would
    // cover the picture.
    ASSERT_GE(dc.Calls.size(), 2u);
    EXPECT_EQ(dc.Calls[0].Kind, K::FillRect);
    EXPECT_EQ(dc.Calls[0].Points, (std::vector<TPoint>{{0, 0}, {400, 300}}));
    EXPECT_EQ(dc.Calls[0].Brush, Page.BackBrush);
    // The source corner is (300 - 100) * 200 / 100 = 400 and (150 - 50) * 2 = 200, without the
    // zoom. The source size does use it: 400 * 200 / 50 = 1600 and 300 * 4 = 1200.
    EXPECT_EQ(dc.Calls[1].Kind, K::StretchCopy);
    EXPECT_EQ(dc.Calls[1].Points,
              (std::vector<TPoint>{{0, 0}, {400, 300}, {400, 200}, {1600, 1200}}));

    // The far origin of 2^40 needs 64-bit arithmetic: times 100000 / 100 it gives 1000 * 2^40. At
    // zoom 0 the source size would be a division by zero, so no copy is expected.
    const struct {
        int64_t OriginX;
        int32_t PictureX, Scale, Zoom;
        bool Visible;
        std::vector<TPoint> Points;  // none: no copy
    } cases[] = {
        {0, 1, 150, 100, true, {{0, 0}, {400, 300}, {-1, 0}, {600, 450}}},  // -1.5 toward zero
        {int64_t(1) << 40,
         0,
         100000,
         1,
         true,
         {{0, 0}, {400, 300}, {int64_t(1000) << 40, 0}, {40000000, 30000000}}},
        {0, 0, 100, 0, true, {}},  // zoom 0: no copy
        {0, 0, 100, 100, false, {}},
    };
    for (const auto& c : cases) {
        Page.Picture.X = c.PictureX;
        Page.Picture.Y = 0;
        Page.Picture.Scale = c.Scale;
        Page.Picture.Visible = c.Visible;
        Page.ScalePercent = c.Zoom;
        TRecordingDC d;
        Page.Render(d, c.OriginX, 0, 400, 300);
        const auto copies = d.CallsOf(K::StretchCopy);
        ASSERT_EQ(copies.size(), c.Points.empty() ? 0u : 1u) << c.OriginX << " " << c.Zoom;
        if (!copies.empty()) {
            EXPECT_EQ(copies[0].Points, c.Points) << c.OriginX << " " << c.Zoom;
        }
    }
    Page.Picture.Bitmap = QImage();  // no image: no copy
    // The last case left the picture hidden. It is shown again so that the null image is the one
    // reason for the missing copy.
    Page.Picture.Visible = true;
    TRecordingDC d;
    Page.Render(d, 0, 0, 400, 300);
    EXPECT_TRUE(d.CallsOf(K::StretchCopy).empty());
}

TEST_F(PageRenderTest, SelectionFrame)
{
    Page.ScalePercent = 200;
    // A frame needs both a width and a height; a rectangle flat in either direction draws neither
    // lines nor handles. NoHandles takes away the corner squares and leaves the lines.
    const struct {
        TSelectionRect Rect;
        bool NoHandles;
        size_t Lines, Handles;
    } cases[] = {
        {{10, 20, 60, 70}, false, 4, 4},
        {{10, 20, 60, 70}, true, 4, 0},
        {{10, 20, 10, 70}, false, 0, 0},  // x1 = x2
        {{10, 20, 60, 20}, false, 0, 0},  // y1 = y2
    };
    for (const auto& c : cases) {
        Page.SelectionRect = c.Rect;
        Page.SelectionNoHandles = c.NoHandles;
        TRecordingDC dc;
        Page.Render(dc, 5, -10, 400, 300);
        const auto lines = dc.CallsOf(K::LineTo);
        const auto handles = dc.CallsOf(K::Rectangle);
        ASSERT_EQ(lines.size(), c.Lines);
        ASSERT_EQ(handles.size(), c.Handles);
        if (c.Lines == 0)
            continue;
        // Screen corners (10 - 5) * 2 = 10, (20 + 10) * 2 = 60, 110, 160.
        const std::vector<TPoint> path = {{10, 60}, {110, 60}, {110, 160}, {10, 160}, {10, 60}};
        // The path ends on its first corner, so four pairs of neighbours give the four sides.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(lines[i].Points, (std::vector<TPoint>{path[i], path[i + 1]}));
            EXPECT_EQ(lines[i].Pen, (TPenSpec{TPenStyle::Dash, 1, 0xCFCFCF}));
            EXPECT_EQ(lines[i].BkMode, TBkMode::Transparent);
        }
        for (size_t i = 0; i < c.Handles; ++i) {
            // Handles reach 3 pixels to each side of a corner: for (10, 60) the square runs from
            // (7, 57) to (13, 63).
            EXPECT_EQ(handles[i].Points, (std::vector<TPoint>{{path[i].X - 3, path[i].Y - 3},
                                                              {path[i].X + 3, path[i].Y + 3}}));
            EXPECT_EQ(handles[i].Brush, Page.BackBrush);
        }
        // The frame is drawn transparent; were the mode not set back, it would carry over into
        // whatever is drawn next.
        EXPECT_EQ(dc.BkMode(), TBkMode::Opaque);  // restored
    }
}

TEST_F(PageRenderTest, HiddenLayerKeepsItsDrawnList)
{
    TMapObjects& shown = *Page.GetLayer(Page.AddLayer());
    TMapObjects& hidden = *Page.GetLayer(Page.AddLayer());
    for (TMapObjects* layer : {&shown, &hidden}) {
        TMapObject& o = *layer->Get(layer->Add(ObjectPolygon));
        o.AddPoint(100000, 100000);  // far outside the view
        o.AddPoint(100050, 100040);
        // Both lists start with an entry that a fresh search would not find, so it shows whether
        // Render rebuilt the list.
        layer->Drawn = {&o};
    }
    hidden.Visible = false;
    const std::vector<TMapObject*> kept = hidden.Drawn;
    TRecordingDC dc;
    Page.Render(dc, 0, 0, 400, 300);
    EXPECT_TRUE(shown.Drawn.empty());  // rebuilt: nothing in the view
    EXPECT_EQ(hidden.Drawn, kept);
}

// ---- The objects a view can show ----------------------------------------------------

class ViewQueryTest : public ::testing::Test {
protected:
    // Both bounds are included, so Rand(0, 99) < percent holds for exactly percent of the 100
    // values.
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng); }
    bool Chance(int percent) { return Rand(0, 99) < percent; }
    int32_t Coord()
    {
        // Now and then a coordinate lies within 50 of the 32-bit limits, where adding a width
        // would overflow 32-bit arithmetic.
        if (Chance(3))
            return Chance(50) ? std::numeric_limits<int32_t>::min() + Rand(0, 50)
                              : std::numeric_limits<int32_t>::max() - Rand(0, 50);
        return Rand(-3000, 3000);
    }

    // A random object: polygons of a few points (often small, sometimes huge),
    // rasters, and now and then bounds set by hand, negative ones included.
    void Shape(TMapObject& o)
    {
        // Points scatter around a centre, by 60 units for most polygons and by 5000 for one in
        // ten, so small and very large boxes are mixed.
        if (o.Kind == ObjectPolygon) {
            const int32_t cx = Coord(), cy = Coord();
            const int spread = Chance(10) ? 5000 : 60;
            for (int k = Rand(1, 5); k > 0; --k)
                o.AddPoint(ClampPoint(int64_t(cx) + Rand(-spread, spread)),
                           ClampPoint(int64_t(cy) + Rand(-spread, spread)));
        } else {
            o.SetSize(Rand(1, 40), Rand(1, 20));
            o.SetX(Coord());
            o.SetY(Coord());
        }
        if (Chance(8)) {
            // A negative size puts the right edge left of X. Such an object is kept when the view
            // reaches both: X = 100 with width -50 needs x0 <= 50 and x1 >= 100.
            o.SetWidth(Chance(50) ? -Rand(1, 3000) : Rand(0, 100000));
            o.SetHeight(Chance(50) ? -Rand(1, 3000) : Rand(0, 100));
        }
    }
    static int32_t ClampPoint(int64_t v)
    {
        // The caller adds in 64 bits and the sum is clamped before it is narrowed; a centre near
        // the limit would otherwise wrap to the far end.
        return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
    }

    // What an object's own view test keeps.
    static std::vector<TMapObject*> Plain(const TMapObjects& layer, int64_t x0, int64_t y0,
                                          int64_t x1, int64_t y1)
    {
        // The overload without a view lists the candidates in the layer's order. A box that merely
        // touches the view counts, and sums are made in 64 bits. This result, order included, is
        // what the index has to match.
        std::vector<TMapObject*> all, kept;
        layer.ObjectsToDraw(all);
        for (TMapObject* o : all)
            if (o->X <= x1 && int64_t(o->X) + o->Width >= x0 && o->Y <= y1 &&
                int64_t(o->Y) + o->Height >= y0)
                kept.push_back(o);
        return kept;
    }

    std::mt19937 Rng{11};
    TMapDocument Doc;
};

TEST_F(ViewQueryTest, IndexFindsWhatThePlainTestKeeps)
{
    TMapPage& page = *Doc.Pages->Get(Doc.Pages->Add());
    TMapObjects& layer = *page.GetLayer(page.AddLayer());
    // Enough objects that a wide view takes the way for many (a bit per object).
    for (int i = 0; i < 5000; ++i)
        Shape(*layer.Get(layer.Add(Chance(70) ? ObjectPolygon : ObjectRaster)));
    // The same vector serves each round, so a query has to replace its contents; leftovers would
    // fail the comparison.
    std::vector<TMapObject*> found;
    for (int round = 0; round < 400; ++round) {
        // Views of every size, sometimes with a negative extent (a negative
        // viewport), sometimes beyond the 32-bit range.
        const bool whole = Chance(5);
        // The whole view starts at -2^31 and is 2^33 long, which covers the complete coordinate
        // range. One in twenty of the others starts around 2^31, at the very end of it.
        const int64_t x0 = whole       ? -(int64_t(1) << 31)
                           : Chance(5) ? (int64_t(1) << 31) + Rand(-10, 10)
                                       : Coord();
        const int64_t y0 = whole ? -(int64_t(1) << 31) : Coord();
        const int64_t l = whole        ? int64_t(1) << 33
                          : Chance(5)  ? -Rand(0, 2000)
                          : Chance(20) ? int64_t(Rand(0, 1 << 30)) * 8
                                       : Rand(0, 1500);
        const int64_t m = whole        ? int64_t(1) << 33
                          : Chance(5)  ? -Rand(0, 2000)
                          : Chance(20) ? Rand(0, 1 << 30)
                                       : Rand(0, 1500);
        layer.ObjectsToDraw(x0, y0, x0 + l, y0 + m, found);
        ASSERT_EQ(found, Plain(layer, x0, y0, x0 + l, y0 + m))
            << "view " << x0 << "," << y0 << " +" << l << "," << m;
        // Change the layer between queries: moves, insertions, deletions.
        for (int c = Rand(0, 5); c > 0; --c) {
            // Needs a layer that is not empty. At most 5 changes in each of 400 rounds delete no
            // more than 2000 of the 5000 objects.
            const int at = Rand(0, layer.Count() - 1);
            if (Chance(40)) {
                TMapObject& o = *layer.Get(at);
                // Objects at the ends of the coordinate range stay there.
                const auto moved = [&](int32_t v) {
                    return int32_t(
                        std::clamp<int64_t>(int64_t(v) + Rand(-500, 500), INT32_MIN, INT32_MAX));
                };
                // The object moves behind the layer's back, through its own setters, and the next
                // query must still find it at the new place.
                o.SetX(moved(o.X));
                o.SetY(moved(o.Y));
            } else if (Chance(50)) {
                layer.Delete(at);
            } else {
                // An insertion in the middle shifts the objects behind it, and the next answer has
                // to follow the new order.
                layer.Insert(at, ObjectRaster);
                Shape(*layer.Get(at));
            }
        }
    }
}

// Render through the index against the walk over every object: the same
// Drawn lists, the same calls.
TEST_F(ViewQueryTest, RenderMatchesThePlainWalk)
{
    TMapPage& page = *Doc.Pages->Get(Doc.Pages->Add());
    for (int l = 0; l < 2; ++l) {
        TMapObjects& layer = *page.GetLayer(page.AddLayer());
        for (int i = 0; i < 600; ++i) {
            TMapObject& o = *layer.Get(layer.Add(Chance(70) ? ObjectPolygon : ObjectRaster));
            Shape(o);
            o.SetColor(uint32_t(Rng()) & 0xFFFFFF);
            if (Chance(20))
                o.Values.SetValue(ObjectCaptionID, "A" + std::to_string(i));
        }
    }
    // Renders with the chosen search on each layer and returns the drawn lists with the recorded
    // calls. Both ways use the same page, so the object pointers can be compared directly.
    const auto render = [&](bool plain, int64_t ox, int64_t oy, int w, int h) {
        for (int l = 0; l < page.LayerCount(); ++l)
            page.GetLayer(l)->PlainObjectSearch = plain;
        TRecordingDC dc;
        page.Render(dc, ox, oy, w, h);
        std::vector<std::vector<TMapObject*>> drawn;
        for (int l = 0; l < page.LayerCount(); ++l)
            drawn.push_back(page.GetLayer(l)->Drawn);
        return std::pair(drawn, dc.Calls);
    };
    for (int round = 0; round < 150; ++round) {
        // About one round in ten has a zoom of 0 or below, and about one in ten a view width of 0
        // or below. Both ways of searching must agree there too.
        page.ScalePercent = Rand(0, 9) == 0 ? Rand(-50, 0) : Rand(1, 400);
        const int64_t ox = Coord(), oy = Coord();
        const int w = Rand(0, 9) == 0 ? -Rand(0, 100) : Rand(1, 500);
        const int h = Rand(1, 400);
        const auto plain = render(true, ox, oy, w, h);
        const auto indexed = render(false, ox, oy, w, h);
        ASSERT_EQ(indexed.first, plain.first)
            << "zoom " << page.ScalePercent << " view " << ox << "," << oy << " " << w << "x" << h;
        // Equal lists alone are not enough: the recorded calls must also agree in content and
        // order.
        ASSERT_EQ(indexed.second, plain.second);
    }
}

// ---- The image window ----------------------------------------------------------------

TEST(ImageWindow, PaintsTheViewIntoItsImage)
{
    TMapDocument doc;
    TMapPage page(&doc);
    TImageWindow window;
    page.SetWindow(&window, 0, 0, 120, 90);
    // Without grid and rose, the two pixels read below can hold nothing but the background or the
    // square.
    page.GridStep = 0;
    ShowCompassRose = false;
    page.BackBrush = TBrushSpec{TBrushStyle::Solid, 0x336699};
    TMapObjects& layer = *page.GetLayer(page.AddLayer());
    TMapObject& square = *layer.Get(layer.Add(ObjectPolygon));
    for (auto [x, y] : {std::pair(20, 20), {60, 20}, {60, 60}, {20, 60}})
        square.AddPoint(x, y);
    square.SetColor(0x0000FF);
    page.Paint();
    // Turned back on before the first assertion, since a fatal one leaves the test at once and
    // there is no fixture here to reset the global switch.
    ShowCompassRose = true;

    ASSERT_EQ(window.Image.size(), QSize(120, 90));
    // (5, 5) lies outside the square from 20 to 60, and (40, 40) is its middle, away from any
    // outline.
    const QColor back = window.Image.pixelColor(5, 5);
    const QColor inside = window.Image.pixelColor(40, 40);
    const bool ok = back == ColorToQColor(0x336699) && inside == ColorToQColor(0x0000FF);
    // On a mismatch the picture is saved in the working directory and the message gives its path,
    // so the failure can be looked at.
    if (!ok) {
        const QString file = QDir::current().absoluteFilePath("PageRenderTest_ImageWindow.png");
        window.Image.save(file);
        ADD_FAILURE() << "background " << back.name().toStdString() << ", square "
                      << inside.name().toStdString() << "; image written to " << file.toStdString();
    }
    // Painting through the window fills the layer's drawn list just as a direct Render does.
    EXPECT_EQ(layer.Drawn, (std::vector<TMapObject*>{&square}));
}

}  // namespace
