#include "map/DrawHelpers.h"
#include "map/MapComm.h"
#include "platform/RecordingDC.h"

#include "GuiApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using TKind = TDrawCall::TKind;
using TPoints = std::vector<std::pair<int, int>>;

// A marks library and a level set of the element-library kind (no page).
struct TNet {
    TMapMarks Marks;
    TMapCommLevels Levels{&Marks, nullptr};

    TNet() { Levels.Add(); }

    TMapComm& Line(const TPoints& points, int level = 0)
    {
        TMapComms& lv = *Levels.Get(level);
        TMapComm& line = *lv.Get(lv.Add(0));
        for (auto [x, y] : points)
            line.AddNode(x, y);
        return line;
    }
    // A mark line on mark `mark` with its nodes.
    TMapComm& MarkLine(int mark, const TPoints& points)
    {
        TMapComms& lv = *Levels.Get(0);
        TMapComm& line = *lv.Get(lv.Add(0));
        line.SetMark(mark);
        for (auto [x, y] : points)
            line.AddNode(x, y);
        return line;
    }
    // A mark of one filled rectangle from (0, 0) to (w, h): size and extent w x h.
    int Mark(int w, int h)
    {
        TMapMark& m = *Marks.Get(Marks.Add());
        m.AddPrimitive(MarkRectangle, 0, 0, w, h, 0, 0, 0, 0, 0x0000FF, 0x00FF00, 1);
        return Marks.Count() - 1;
    }
};

std::vector<TDrawCall> Draw(const TMapComm& line, float zoom, int64_t ox = 0, int64_t oy = 0,
                            int w = 400, int h = 300)
{
    TRecordingDC dc;
    line.Draw(dc, ox, oy, w, h, zoom);
    return dc.Calls;
}

std::vector<TDrawCall> Only(const std::vector<TDrawCall>& calls, TKind kind)
{
    std::vector<TDrawCall> out;
    for (const TDrawCall& c : calls)
        if (c.Kind == kind)
            out.push_back(c);
    return out;
}

int TextWidth(int fontHeight, const std::string& text)
{
    int w = 0, h = 0;
    MeasureText(w, h, fontHeight, text);
    return w;
}

}  // namespace

// ---- Culling and the body ---------------------------------------------------------

TEST(MapCommDraw, CullsByTheBoundingBox)
{
    // View 400 x 300 pixels with its top-left at map (1000, 2000).
    const struct {
        TPoints points;
        float zoom;
        bool drawn;
    } cases[] = {
        {{{950, 2100}, {1000, 2100}}, 100, true},   // box ends exactly at the left edge
        {{{949, 2100}, {999, 2100}}, 100, false},   // one unit further left
        {{{1400, 2100}, {1500, 2100}}, 100, true},  // starts exactly at the right edge
        {{{1401, 2100}, {1500, 2100}}, 100, false},
        {{{1800, 2100}, {1900, 2100}}, 50, true},  // the view is 800 map units wide at 50 %
        {{{1801, 2100}, {1900, 2100}}, 50, false},
        {{{1100, 1900}, {1100, 2000}}, 100, true},  // ends at the top edge
        {{{1100, 1900}, {1100, 1999}}, 100, false},
        {{{1100, 2300}, {1100, 2400}}, 100, true},  // starts at the bottom edge
        {{{1100, 2301}, {1100, 2400}}, 100, false},
    };
    for (const auto& c : cases) {
        TNet net;
        TMapComm& line = net.Line(c.points);
        EXPECT_EQ(Only(Draw(line, c.zoom, 1000, 2000), TKind::Polyline).size(), c.drawn ? 1u : 0u)
            << c.points[0].first << "," << c.points[0].second << " zoom " << c.zoom;
    }
}

TEST(MapCommDraw, PolylineThroughTruncatedPixelsWithScaledPen)
{
    const struct {
        float zoom;
        int penWidth;
        std::vector<TPoint> points;
    } cases[] = {
        {100, 3, {{-3, 7}, {97, 0}}},
        {50, 1, {{-1, 3}, {48, 0}}},  // -1.5 and 3.5 go toward zero
        {20, 0, {{0, 1}, {19, 0}}},   // 0.6 pixel: the thinnest pen
    };
    for (const auto& c : cases) {
        TNet net;
        TMapComm& line = net.Line({{7, 17}, {107, 10}});
        line.Color = 0x123456;
        line.SetLineWidth(3);
        const auto lines = Only(Draw(line, c.zoom, 10, 10), TKind::Polyline);
        ASSERT_EQ(lines.size(), 1u) << c.zoom;
        EXPECT_EQ(lines[0].Points, c.points) << c.zoom;
        EXPECT_EQ(lines[0].Pen, (TPenSpec{TPenStyle::Solid, c.penWidth, 0x123456})) << c.zoom;
    }
}

TEST(MapCommDraw, FillMarkOnlyWhenItExistsAndIsTallerThanFourPixels)
{
    const struct {
        const char* name;
        bool library;
        int fill;  // index set on the line as read from a file
        float zoom;
        bool alongLine;
    } cases[] = {
        {"5 units at 100 %", true, 0, 100, true},
        {"5 units at 80 %: exactly 4 pixels", true, 0, 80, false},
        {"index outside the library", true, 7, 100, false},
        {"no marks library", false, 0, 100, false},
    };
    for (const auto& c : cases) {
        TNet net;
        net.Mark(10, 5);
        if (!c.library)
            net.Levels.MarkLibrary = nullptr;
        TMapComm& line = net.Line({{0, 50}, {100, 50}});
        line.FillMark = c.fill;
        const auto calls = Draw(line, c.zoom, 0, 0, 400, 300);
        const auto clips = Only(calls, TKind::ClipRect);
        if (c.alongLine) {
            EXPECT_TRUE(Only(calls, TKind::Polyline).empty()) << c.name;
            // Each segment turns the copies onto it and clips them; the whole
            // view is clipped again afterwards.
            EXPECT_FALSE(Only(calls, TKind::WorldTransform).empty()) << c.name;
            EXPECT_FALSE(Only(calls, TKind::ClipPolygon).empty()) << c.name;
            ASSERT_FALSE(clips.empty()) << c.name;
            EXPECT_EQ(calls.back().Kind, TKind::ClipRect) << c.name;
            EXPECT_EQ(clips.back().Points, (std::vector<TPoint>{{0, 0}, {400, 300}})) << c.name;
        } else {
            EXPECT_EQ(Only(calls, TKind::Polyline).size(), 1u) << c.name;
            EXPECT_TRUE(Only(calls, TKind::WorldTransform).empty()) << c.name;
            EXPECT_TRUE(clips.empty()) << c.name;
        }
    }
}

TEST(MapCommDraw, MarkLineDrawsItsMarkAtNodeZero)
{
    TNet net;
    const int mark = net.Mark(20, 10);
    TMapComm& line = net.MarkLine(mark, {{30, 40}, {50, 40}});
    const auto calls = Draw(line, 200, 10, 20);
    const auto rects = Only(calls, TKind::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Points, (std::vector<TPoint>{{40, 40}, {80, 60}}));
    EXPECT_TRUE(Only(calls, TKind::Polyline).empty());
    EXPECT_TRUE(Only(calls, TKind::Ellipse).empty());  // no markers outside edit mode

    // A mark index outside the library (or no library) is an empty mark:
    // nothing of the body, the edit-mode markers still from node 1.
    for (bool library : {true, false}) {
        TNet bad;
        bad.Mark(20, 10);
        TMapComm& l = bad.MarkLine(0, {{30, 40}, {50, 40}});
        l.MarkIndex = 5;
        if (!library)
            bad.Levels.MarkLibrary = nullptr;
        l.UpdateBounds();
        l.EditMode = true;
        const auto c = Draw(l, 100);
        EXPECT_TRUE(Only(c, TKind::Rectangle).empty()) << library;
        const auto markers = Only(c, TKind::Ellipse);
        ASSERT_EQ(markers.size(), 1u) << library;
        EXPECT_EQ(markers[0].Points, (std::vector<TPoint>{{47, 37}, {53, 43}})) << library;
    }

    // A mark line without nodes draws nothing.
    TMapComm& empty = net.MarkLine(mark, {});
    empty.Values.SetValue(CommCaptionID, "x");
    EXPECT_TRUE(Draw(empty, 100).empty());
}

// ---- Node markers -----------------------------------------------------------------

TEST(MapCommDraw, SourceAndCoupledMarkersOnPolylines)
{
    const struct {
        const char* name;
        uint8_t flags;
        int32_t layer;
        bool marker;
        TColorRef fill;
    } cases[] = {
        {"source, energized", NodeSource | NodeEnergized, -1, true, 0x0000FF},
        {"source, not energized", NodeSource, -1, true, 0x00005F},
        {"coupled source with its object", NodeSource | NodeCoupled, 0, true, 0x00005F},
        {"coupled, no object, energized", NodeCoupled | NodeEnergized, -1, true, 0x00FF00},
        {"coupled, no object", NodeCoupled, -1, true, 0x005F00},
        {"coupled to its object", NodeCoupled | NodeEnergized, 0, false, 0},
        {"plain node", NodeEnergized | NodeConducting, -1, false, 0},
    };
    for (const auto& c : cases) {
        TNet net;
        TMapComm& line = net.Line({{10, 20}, {60, 20}});
        line.Color = 0xABCDEF;
        line.GetNode(1)->Flags() = c.flags;
        line.GetNode(1)->LayerIndex = c.layer;
        TRecordingDC dc;
        const TPenSpec pen{TPenStyle::Dot, 7, 0x111111};
        const TBrushSpec brush{TBrushStyle::None, 0x222222};
        dc.SetPen(pen);
        dc.SetBrush(brush);
        line.Draw(dc, 0, 0, 400, 300, 200);
        const auto markers = dc.CallsOf(TKind::Ellipse);
        ASSERT_EQ(markers.size(), c.marker ? 1u : 0u) << c.name;
        if (c.marker) {
            EXPECT_EQ(markers[0].Points, (std::vector<TPoint>{{115, 35}, {125, 45}})) << c.name;
            EXPECT_EQ(markers[0].Pen, (TPenSpec{TPenStyle::Solid, 1, 0xABCDEF})) << c.name;
            EXPECT_EQ(markers[0].Brush.Style, TBrushStyle::Solid) << c.name;
            EXPECT_EQ(markers[0].Brush.Color, c.fill) << c.name;
        }
        EXPECT_EQ(dc.Pen(), pen) << c.name;
        EXPECT_EQ(dc.Brush(), brush) << c.name;
    }

    // A mark line gets no markers outside edit mode, whatever its nodes are.
    TNet net;
    TMapComm& device = net.MarkLine(net.Mark(20, 10), {{10, 20}, {30, 20}});
    device.GetNode(0)->Flags() = NodeSource | NodeEnergized;
    device.GetNode(1)->Flags() = NodeSource;
    EXPECT_TRUE(Only(Draw(device, 100), TKind::Ellipse).empty());
}

TEST(MapCommDraw, EditModeMarksEveryNodeByItsLinks)
{
    TNet net;
    TMapComm& line = net.Line({{10, 20}, {60, 20}, {60, 70}});
    line.EditMode = true;
    line.GetNode(1)->Flags() = NodeSource | NodeEnergized;  // edit mode ignores the flags
    line.GetNode(2)->AddLink(0, 5, 0, 0);
    const auto markers = Only(Draw(line, 100), TKind::Ellipse);
    ASSERT_EQ(markers.size(), 3u);
    const std::vector<std::vector<TPoint>> boxes = {
        {{7, 17}, {13, 23}}, {{57, 17}, {63, 23}}, {{57, 67}, {63, 73}}};
    const TColorRef colors[] = {0xFF00FF, 0xFF00FF, 0x00FF00};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(markers[k].Points, boxes[k]) << k;
        EXPECT_EQ(markers[k].Brush.Color, colors[k]) << k;
        EXPECT_EQ(markers[k].Pen.Color, colors[k]) << k;
    }

    // On a mark line node 0 is the mark's origin and gets no marker.
    TMapComm& device = net.MarkLine(net.Mark(20, 10), {{10, 20}, {30, 20}, {30, 30}});
    device.EditMode = true;
    const auto deviceMarkers = Only(Draw(device, 100), TKind::Ellipse);
    ASSERT_EQ(deviceMarkers.size(), 2u);
    EXPECT_EQ(deviceMarkers[0].Points, (std::vector<TPoint>{{27, 17}, {33, 23}}));
    EXPECT_EQ(deviceMarkers[1].Points, (std::vector<TPoint>{{27, 27}, {33, 33}}));
}

// ---- Caption ----------------------------------------------------------------------

TEST(MapCommDraw, CaptionPlacementAndAngle)
{
    const std::string text = "\xCF\xF1-1";  // "Пс-1"
    const int tw16 = TextWidth(16, text);
    ASSERT_GT(tw16, 0);
    const struct {
        const char* name;
        bool markLine;
        TPoints points;
        uint16_t nodeIndex;
        uint8_t alignment;
        float zoom;
        TPoint expected;
        int angle;
        int fontHeight;
    } cases[] = {
        // Polyline of width 4 (half 2), font 16.
        {"reversed segment, no shift", false, {{100, 50}, {0, 50}}, 0, 0x0D, 100, {0, 50}, 0, 16},
        {"left, centre across", false, {{100, 50}, {0, 50}}, 0, 0x01, 100, {0, 40}, 0, 16},
        {"left, up", false, {{0, 50}, {100, 50}}, 0, 0x05, 100, {0, 30}, 0, 16},
        {"left, down", false, {{0, 50}, {100, 50}}, 0, 0x09, 100, {0, 52}, 0, 16},
        {"right, no shift", false, {{0, 50}, {100, 50}}, 0, 0x0E, 100, {100 - tw16, 50}, 0, 16},
        {"centre, no shift",
         false,
         {{0, 50}, {100, 50}},
         0,
         0x0C,
         100,
         {(100 - tw16) / 2, 50},
         0,
         16},
        {"second segment going down to the right",
         false,
         {{0, 0}, {10, 0}, {40, 40}},
         1,
         0x0D,
         100,
         {10, 0},
         -531,
         16},
        {"diagonal", false, {{0, 0}, {100, 100}}, 0, 0x0D, 100, {0, 0}, -451, 16},
        {"going up to the right", false, {{40, 40}, {70, 0}}, 0, 0x0D, 100, {40, 40}, 531, 16},
        // Integer division first, then the zoom, truncated toward zero:
        // segment (-7, -7)-(14, 21), len 35, s 10: x -7 + 8 * 0.7, y -7 - 6 * 0.7.
        {"shift across at 70 %", false, {{-10, -10}, {20, 30}}, 0, 0x01, 70, {-1, -11}, -531, 11},
        // Mark 20 x 10 at node (30, 40); at 200 % drawn 40 x 20 from (60, 80).
        {"mark line, vertical", true, {{30, 40}}, 1, 0x0D, 200, {80, 80}, -900, 32},
        {"mark line, vertical, centre across", true, {{30, 40}}, 7, 0x01, 200, {100, 80}, -900, 32},
        {"mark line, horizontal", true, {{30, 40}}, 0, 0x0D, 200, {60, 90}, 0, 32},
        // Up across a mark line adds half its height: s = 16 + 5 + 2, 23 * 2 pixels.
        {"mark line, horizontal, up", true, {{30, 40}}, 0, 0x05, 200, {60, 44}, 0, 32},
    };
    for (const auto& c : cases) {
        TNet net;
        const int mark = net.Mark(20, 10);
        TMapComm& line = c.markLine ? net.MarkLine(mark, c.points) : net.Line(c.points);
        line.SetLineWidth(4);
        line.Values.SetValue(CommCaptionID, text);
        line.Label().NodeIndex = c.nodeIndex;
        line.Label().Alignment = c.alignment;
        line.Label().Color = 0x3366CC;
        TRecordingDC dc;
        line.Draw(dc, 0, 0, 400, 300, c.zoom);
        const auto texts = dc.CallsOf(TKind::TextOut);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0].Points, std::vector<TPoint>{c.expected}) << c.name;
        EXPECT_EQ(texts[0].Font, (TFontSpec{c.fontHeight, c.angle})) << c.name;
        EXPECT_EQ(texts[0].Text, text) << c.name;
        EXPECT_EQ(texts[0].TextColor, 0x3366CCu) << c.name;
        EXPECT_EQ(texts[0].BkMode, TBkMode::Transparent) << c.name;
        EXPECT_EQ(dc.BkMode(), TBkMode::Opaque) << c.name;
    }
}

TEST(MapCommDraw, CaptionLeftOutWithoutTextSegmentOrHeight)
{
    const struct {
        const char* name;
        std::string text;
        TPoints points;
        uint16_t nodeIndex;
        uint8_t fontSize;
        float zoom;
    } cases[] = {
        {"empty caption", "", {{0, 50}, {100, 50}}, 0, 16, 100},
        {"font size 4", "A", {{0, 50}, {100, 50}}, 0, 4, 100},
        {"node index past the last segment", "A", {{0, 50}, {100, 50}}, 1, 16, 100},
        {"node index far out", "A", {{0, 50}, {100, 50}}, 65535, 16, 100},
        {"segment within one pixel", "A", {{0, 50}, {1, 50}}, 0, 200, 50},
    };
    for (const auto& c : cases) {
        TNet net;
        TMapComm& line = net.Line(c.points);
        line.Values.SetValue(CommCaptionID, c.text);
        line.Label().NodeIndex = c.nodeIndex;
        line.Label().FontSize = c.fontSize;
        const auto calls = Draw(line, c.zoom);
        EXPECT_TRUE(Only(calls, TKind::TextOut).empty()) << c.name;
        EXPECT_EQ(Only(calls, TKind::Polyline).size(), 1u) << c.name;  // the line is still drawn
    }
}

// ---- Bad views and levels ---------------------------------------------------------

TEST(MapCommDraw, BadZoomDrawsNothingAndHugeValuesStayDefined)
{
    TNet net;
    TMapComm& line = net.Line({{-2000000000, 5}, {2000000000, -7}, {0, 2000000000}});
    line.Values.SetValue(CommCaptionID, "A");
    line.EditMode = true;
    for (float zoom : {0.0f, -100.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()})
        EXPECT_TRUE(Draw(line, zoom, -2000000000, -2000000000).empty()) << zoom;

    const int64_t far = std::numeric_limits<int64_t>::max();
    const struct {
        float zoom;
        int64_t ox, oy;
    } views[] = {{1e30f, -2000000000, -2000000000},
                 {1e-30f, 0, 0},
                 {1e-30f, -far - 1, far},
                 {100, -far, -far},
                 {3e38f, -far - 1, 0},
                 {100, 0, far}};
    for (const auto& v : views) {
        const auto calls = Draw(line, v.zoom, v.ox, v.oy);
        for (const TDrawCall& c : calls)
            for (const TPoint& p : c.Points) {
                EXPECT_GT(p.X, std::numeric_limits<int64_t>::min());
                EXPECT_LT(p.X, std::numeric_limits<int64_t>::max());
            }
    }
    // A mark line as far from the origin as can be, still in the view at a
    // vanishing zoom.
    TMapComm& device = net.MarkLine(net.Mark(20, 10), {{5, 5}});
    device.Values.SetValue(CommCaptionID, "A");
    EXPECT_EQ(Only(Draw(device, 1e-30f, -far - 1, -far - 1), TKind::Rectangle).size(), 1u);
    EXPECT_EQ(Only(Draw(device, 1e30f, 5, 5), TKind::Rectangle).size(), 1u);
}

TEST(MapCommDraw, LevelsDrawVisibleLevelsInOrder)
{
    TNet net;
    net.Levels.Add();
    net.Levels.Add();
    auto add = [&](int level, TColorRef color) {
        net.Line({{0, 10}, {10, 10}}, level).Color = color;
    };
    add(0, 1);
    add(0, 2);
    add(1, 3);
    add(2, 4);
    add(2, 5);
    net.Levels.Get(1)->Visible = false;

    TRecordingDC dc;
    net.Levels.Draw(dc, 0, 0, 100, 100, 300);
    std::vector<TColorRef> colors;
    for (const TDrawCall& c : dc.CallsOf(TKind::Polyline)) {
        colors.push_back(c.Pen.Color);
        EXPECT_EQ(c.Pen.Width, 3);  // the whole-number zoom reaches the lines
    }
    EXPECT_EQ(colors, (std::vector<TColorRef>{1, 2, 4, 5}));

    TRecordingDC hidden;
    net.Levels.Get(1)->Draw(hidden, 0, 0, 100, 100, 100);
    EXPECT_TRUE(hidden.Calls.empty());
}
