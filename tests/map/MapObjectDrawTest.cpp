/*
 * Draws map objects of each kind used here and checks the recorded calls, the value Draw returns
 * and, for rasters, real pixels. The objects under test live on a layer of their own, while
 * patterns, line marks and reference targets are looked up by index in the document's library
 * layer, which the fixture fills first. Draw takes the view's origin in map units, its size in
 * pixels and a zoom in percent. It culls first, then draws by kind, and must leave both the
 * context and any library object it borrowed as it found them.
 */
#include "map/MapDocument.h"
#include "map/MapObject.h"
#include "map/MapObjects.h"
#include "platform/Cp1251.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"

#include "GuiApp.h"
#include "RasterPixels.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using K = TDrawCall::TKind;

// A layer on a document whose library layer holds a 4 x 2 raster pattern (0)
// with pixels (0, 0) and (3, 1) set, a mark object (1) whose first mark is a
// rectangle 6 wide and 2 high and whose second is 10 x 10, a mark object
// without marks (2) and a polygon (3).
class MapObjectDrawTest : public ::testing::Test {
protected:
    // The order of the Add calls fixes the indexes 0 to 3 that the tests pass as library indexes,
    // so a new object belongs at the end. Even then, the pattern test relies on index 4 naming
    // nothing.
    MapObjectDrawTest()
    {
        TMapObjects& lib = *Doc.LibraryLayer;
        TMapObject& pattern = *lib.Get(lib.Add(ObjectRaster));
        pattern.SetSize(4, 2);
        SetRasterPixel(pattern, 0, 0);
        SetRasterPixel(pattern, 3, 1);
        TMapObject& marks = *lib.Get(lib.Add(ObjectMark));
        marks.Marks->Get(marks.Marks->Add())
            ->AddPrimitive(MarkRectangle, 0, 0, 6, 2, 0, 0, 0, 0, 0x00FF00, -1, 1);
        marks.Marks->Get(marks.Marks->Add())
            ->AddPrimitive(MarkRectangle, 0, 0, 10, 10, 0, 0, 0, 0, 0xFF0000, -1, 1);
        lib.Add(ObjectMark);
        TMapObject& poly = *lib.Get(lib.Add(ObjectPolygon));
        poly.LineWidth() = 2;
        poly.AddPoint(0, 0);
        poly.AddPoint(40, 30);
        poly.SetColor(0x0000FF);
    }

    TMapObject& New(int kind) { return *Layer.Get(Layer.Add(kind)); }

    // A width of 0 makes a filled polygon and any other width a polyline. The width is stored in a
    // byte, so values above 255 would wrap. The object's bounds follow from the points, without
    // further setters.
    TMapObject& Line(std::initializer_list<TMapPoint> points, int width)
    {
        TMapObject& o = New(ObjectPolygon);
        o.LineWidth() = static_cast<uint8_t>(width);
        for (const TMapPoint& p : points)
            o.AddPoint(p.X, p.Y);
        return o;
    }

    TMapDocument Doc;
    // Declared after Doc because it takes the document's address; members are built in this order
    // and destroyed in reverse.
    TMapObjects Layer{&Doc, nullptr};
};

bool Drew(const TRecordingDC& dc, K kind) { return !dc.CallsOf(kind).empty(); }

TEST_F(MapObjectDrawTest, CullingByViewAndSize)
{
    // The view at origin (1000, -500), 200 x 100 pixels: at zoom 100 it is
    // L = 200 by M = 100 map units, at zoom 50 400 by 200.
    struct Case {
        int x, y, width, height;
        float zoom;
        int result;
    };
    // An object is shown when either side reaches 2 pixels and its bounds touch the view, edges
    // included. At zoom 100 the view ends at x = 1000 + 200 = 1200, so 1201 is out; at zoom 50 it
    // ends at 1400 and the same object is in. At the near edge, 995 + 5 = 1000 still touches and
    // 994 + 5 = 999 does not.
    const Case cases[] = {
        {1050, -450, 1, 1, 100, 0},  // under 2 pixels both ways
        {1050, -450, 2, 0, 100, 1},
        {1050, -450, 0, 2, 100, 1},
        {1050, -450, 3, 3, 50, 0},  // 1.5 pixels
        {1050, -450, 4, 0, 50, 1},
        {1200, -450, 5, 5, 100, 1},  // left edge exactly L right of the origin
        {1201, -450, 5, 5, 100, 0},
        {1201, -450, 5, 5, 50, 1},
        {1050, -400, 5, 5, 100, 1},  // top edge exactly M below
        {1050, -399, 5, 5, 100, 0},
        {995, -450, 5, 5, 100, 1},  // right edge on the origin
        {994, -450, 5, 5, 100, 0},
        {1050, -505, 5, 5, 100, 1},
        {1050, -506, 5, 5, 100, 0},
    };
    for (const Case& c : cases) {
        TMapObject& o = Line({{c.x, c.y}, {c.x + c.width, c.y + c.height}}, 1);
        TRecordingDC dc;
        EXPECT_EQ(o.Draw(dc, 1000, -500, 200, 100, c.zoom), c.result)
            << c.x << "," << c.y << " zoom " << c.zoom;
        EXPECT_EQ(Drew(dc, K::Polyline), c.result == 1);
    }

    // A zoom that is no positive number shows nothing.
    TMapObject& o = Line({{0, 0}, {10, 10}}, 1);
    // NaN compares false with everything, so a plain check for zoom <= 0 would let it through, and
    // infinity is positive. Both need a test of their own.
    for (const float zoom : {0.f, -100.f, NAN, INFINITY}) {
        TRecordingDC dc;
        EXPECT_EQ(o.Draw(dc, 0, 0, 200, 100, zoom), 0) << zoom;
        EXPECT_TRUE(dc.Calls.empty());
    }
}

TEST_F(MapObjectDrawTest, PolygonsAndPolylines)
{
    // Device points are trunc(zoom * (v - origin) / 100), cut toward zero.
    TMapObject& poly = Line({{7, 10}, {31, 10}, {31, 44}}, 0);
    poly.SetColor(0x123456);
    TRecordingDC dc;
    // A pen and brush unlike those the polygon needs, so that a missing restore would show below.
    dc.SetPen({TPenStyle::Dash, 4, 0xABCDEF});
    dc.SetBrush({TBrushStyle::None, 0x111111});
    EXPECT_EQ(poly.Draw(dc, 10, 10, 400, 300, 50), 1);
    ASSERT_EQ(dc.Calls.size(), 1u);
    const TDrawCall& fill = dc.Calls[0];
    EXPECT_EQ(fill.Kind, K::Polygon);
    // With the origin at (10, 10) and zoom 50, x = 7 gives -1.5, cut to -1, and x = 31 gives 10.5,
    // cut to 10. Rounding down would put the first point at -2.
    EXPECT_EQ(fill.Points, (std::vector<TPoint>{{-1, 0}, {10, 0}, {10, 17}}));
    EXPECT_EQ(fill.Pen, (TPenSpec{TPenStyle::Solid, 0, 0x123456}));
    EXPECT_EQ(fill.Brush, (TBrushSpec{TBrushStyle::Solid, 0x123456}));
    // The brush origin follows the first device point, for a solid fill as well.
    EXPECT_EQ(fill.BrushOrigin, (TPoint{-1, 0}));
    EXPECT_EQ(fill.BkMode, TBkMode::Transparent);
    // The context's pen, brush and background mode are given back.
    EXPECT_EQ(dc.Pen(), (TPenSpec{TPenStyle::Dash, 4, 0xABCDEF}));
    EXPECT_EQ(dc.Brush(), (TBrushSpec{TBrushStyle::None, 0x111111}));
    EXPECT_EQ(dc.BkMode(), TBkMode::Opaque);

    // Pen widths: trunc(LineWidth * zoom / 100).
    TMapObject& line = Line({{0, 0}, {100, 50}}, 3);
    // 3 * 0.5 = 1.5 is cut to 1 and 3 * 0.3 = 0.9 to 0. The object stays a polyline even at width
    // 0, so the choice between outline and fill goes by the stored width, not the scaled one.
    for (const auto& [zoom, width] : {std::pair(200.f, 6), {50.f, 1}, {30.f, 0}, {100.f, 3}}) {
        TRecordingDC w;
        EXPECT_EQ(line.Draw(w, 0, 0, 800, 600, zoom), 1);
        ASSERT_EQ(w.Calls.size(), 1u);
        EXPECT_EQ(w.Calls[0].Kind, K::Polyline);
        EXPECT_EQ(w.Calls[0].Pen.Width, width) << zoom;
    }

    // Fewer than 2 points: nothing, not even the caption.
    TMapObject& one = Line({{5, 5}}, 0);
    // The size is set by hand so that culling for smallness cannot be the reason for the 0.
    one.SetWidth(10);
    one.SetHeight(10);
    one.Values.SetValue(ObjectCaptionID, "A");
    TRecordingDC none;
    EXPECT_EQ(one.Draw(none, 0, 0, 800, 600, 100), 0);
    EXPECT_TRUE(none.Calls.empty());
}

TEST_F(MapObjectDrawTest, PatternFill)
{
    TMapObject& poly = Line({{20, 30}, {60, 30}, {60, 70}}, 0);
    poly.SetColor(0x00FF00);
    // Set pattern pixels take SymbolColor and the clear ones the object's own colour, so the tile
    // covers the whole area.
    poly.SymbolColor = 0x0000FF;
    poly.LibraryIndex = 0;
    TRecordingDC dc;
    EXPECT_EQ(poly.Draw(dc, 10, 10, 800, 600, 100), 1);
    ASSERT_EQ(dc.Calls.size(), 1u);
    const TDrawCall& fill = dc.Calls[0];
    EXPECT_EQ(fill.Brush.Style, TBrushStyle::Pattern);
    // The tile starts at (20 - 10, 30 - 10) = (10, 20), so the pattern is tied to the object and
    // moves with it when the view scrolls.
    EXPECT_EQ(fill.BrushOrigin, (TPoint{10, 20}));  // the first device point
    EXPECT_EQ(fill.Pen, (TPenSpec{TPenStyle::Solid, 0, 0x00FF00}));
    const QImage& tile = fill.Brush.Pattern;
    ASSERT_EQ(tile.size(), QSize(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool set = (x == 0 && y == 0) || (x == 3 && y == 1);
            EXPECT_EQ(QColor(tile.pixel(x, y)), set ? QColor(Qt::red) : QColor(Qt::green))
                << x << "," << y;
        }

    // No pattern to be had (an index naming nothing, a mark object, a
    // polygon): filled solid in the object's colour.
    for (const int index : {-1, 1, 3, 4, 1000}) {
        poly.LibraryIndex = index;
        TRecordingDC solid;
        EXPECT_EQ(poly.Draw(solid, 10, 10, 800, 600, 100), 1);
        ASSERT_EQ(solid.Calls.size(), 1u);
        EXPECT_EQ(solid.Calls[0].Brush, (TBrushSpec{TBrushStyle::Solid, 0x00FF00})) << index;
    }
}

TEST_F(MapObjectDrawTest, PolylineOfRepeatedMarks)
{
    // The first mark of library object 1 is 2 map units high: a plain line at
    // zoom 100 (2 pixels), repeated marks from zoom 150 (3 pixels).
    TMapObject& line = Line({{0, 20}, {100, 20}}, 2);
    line.LibraryIndex = 1;
    {
        TRecordingDC dc;
        EXPECT_EQ(line.Draw(dc, 0, 0, 800, 600, 100), 1);
        ASSERT_EQ(dc.Calls.size(), 1u);
        EXPECT_EQ(dc.Calls[0].Kind, K::Polyline);
    }
    TRecordingDC dc;
    EXPECT_EQ(line.Draw(dc, 0, 0, 800, 600, 150), 1);
    EXPECT_FALSE(Drew(dc, K::Polyline));
    // Copies 9 pixels apart along 150 pixels, in the mark's colours, then the view's clip.
    const auto rects = dc.CallsOf(K::Rectangle);
    // The mark is 6 units wide, 9 pixels at zoom 150, and the line is 150 pixels long. Sixteen
    // steps of 9 make 144, still short of 150, so there is a seventeenth copy.
    ASSERT_EQ(rects.size(), 17u);
    EXPECT_EQ(rects[1].Points[0].X - rects[0].Points[0].X, 9);
    EXPECT_EQ(rects[0].Pen.Color, 0x00FF00u);
    EXPECT_EQ(rects[0].BkMode, TBkMode::Transparent);
    // The clip must be back to the whole view and the transform to identity, or whatever is drawn
    // next would be cut off or displaced.
    EXPECT_EQ(dc.Calls.back().Kind, K::ClipRect);
    EXPECT_EQ(dc.Calls.back().Points, (std::vector<TPoint>{{0, 0}, {800, 600}}));
    EXPECT_TRUE(dc.WorldTransform().IsIdentity());

    // A mark object without marks, or any other object, leaves the plain line.
    for (const int index : {2, 0, 3, 99}) {
        line.LibraryIndex = index;
        TRecordingDC plain;
        EXPECT_EQ(line.Draw(plain, 0, 0, 800, 600, 150), 1);
        ASSERT_EQ(plain.Calls.size(), 1u) << index;
        EXPECT_EQ(plain.Calls[0].Kind, K::Polyline);
    }
}

// The caption's height scales and is cut like other lengths: 16 * 0.25 = 4 pixels is too small to
// draw, 16 * 0.32 = 5.12 becomes 5 and is drawn. The line itself appears in both cases.
TEST_F(MapObjectDrawTest, CaptionFromFivePixels)
{
    TMapObject& o = Line({{100, 200}, {300, 400}}, 1);
    o.Values.SetValue(ObjectCaptionID, Cp1251("ТП-12"));
    o.CaptionHeight = 16;
    o.CaptionDX = 10;
    o.CaptionDY = -30;
    o.CaptionAngle = 450;
    o.SetLabelColor(0x336699);
    {
        TRecordingDC dc;
        EXPECT_EQ(o.Draw(dc, 0, 0, 800, 600, 25), 1);  // 4 pixels
        EXPECT_FALSE(Drew(dc, K::TextOut));
    }
    TRecordingDC dc;
    EXPECT_EQ(o.Draw(dc, 50, 50, 800, 600, 32), 1);  // 5 pixels
    const auto texts = dc.CallsOf(K::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    const TDrawCall& t = texts[0];
    // The caption hangs on the top left corner plus its own offset: 100 + 10 - 50 = 60 and 200 -
    // 30 - 50 = 120 map units from the view's origin.
    EXPECT_EQ(t.Points, (std::vector<TPoint>{{19, 38}}));  // trunc(0.32 * 60), trunc(0.32 * 120)
    EXPECT_EQ(t.Text, Cp1251("ТП-12"));
    // The angle goes into the font unchanged; only the height depends on the zoom.
    EXPECT_EQ(t.Font, (TFontSpec{5, 450}));
    EXPECT_EQ(t.TextColor, 0x336699u);
    EXPECT_EQ(t.BkColor, 0u);
    EXPECT_EQ(t.BkMode, TBkMode::Transparent);
    EXPECT_EQ(dc.BkMode(), TBkMode::Opaque);
}

TEST_F(MapObjectDrawTest, RasterAndMarkObjects)
{
    TMapObject& raster = New(ObjectRaster);
    raster.SetX(30);
    raster.SetY(40);
    raster.SetSize(5, 3);
    SetRasterPixel(raster, 4, 2);
    raster.SetColor(0x0000FF);
    TRecordingDC dc;
    EXPECT_EQ(raster.Draw(dc, 10, 20, 800, 600, 150), 1);
    ASSERT_EQ(dc.Calls.size(), 1u);
    const TDrawCall& r = dc.Calls[0];
    EXPECT_EQ(r.Kind, K::Raster);
    // The second point is a size, not a corner: 5 * 1.5 = 7.5 and 3 * 1.5 = 4.5, cut to 7 and 4.
    // The position is (30 - 10, 40 - 20) * 1.5 = (30, 30).
    EXPECT_EQ(r.Points, (std::vector<TPoint>{{30, 30}, {7, 4}}));
    EXPECT_EQ(r.RasterColor, 0x0000FFu);
    // The image keeps its own 5 x 3 pixels; stretching it to the target size is left to the
    // context.
    ASSERT_EQ(r.Image.size(), QSize(5, 3));
    EXPECT_EQ(r.Image.format(), QImage::Format_Mono);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(r.Image.pixelIndex(x, y), x == 4 && y == 2 ? 1 : 0) << x << "," << y;

    TMapObject& mark = New(ObjectMark);
    mark.Marks->Get(mark.Marks->Add())
        ->AddPrimitive(MarkRectangle, 1, 2, 9, 8, 0, 0, 0, 0, 0x00FF00, -1, 1);
    mark.SetX(100);
    mark.SetY(50);
    {
        TRecordingDC none;  // no mark chosen yet
        // The size is set by hand to get past culling. Draw then returns 1 although no call is
        // recorded, so a result of 1 does not prove that something was painted.
        mark.SetWidth(9);
        mark.SetHeight(9);
        EXPECT_EQ(mark.Draw(none, 0, 0, 800, 600, 100), 1);
        EXPECT_TRUE(none.Calls.empty());
    }
    // The colour of a mark object also chooses its mark; 0 selects the first.
    mark.SetColor(0);
    TRecordingDC m;
    EXPECT_EQ(mark.Draw(m, 20, 10, 800, 600, 200), 1);
    ASSERT_EQ(m.Calls.size(), 1u);
    // The object's position is added to the mark's points before scaling: (100 + 1 - 20) * 2 = 162
    // and (50 + 2 - 10) * 2 = 84.
    EXPECT_EQ(m.Calls[0].Points, (std::vector<TPoint>{{162, 84}, {178, 96}}));
}

// A reference draws the library object at its own place and in its own colour. The library object
// is shared, so whatever is changed on it for the drawing has to be put back, and the test checks
// its colour, mark and size afterwards.
TEST_F(MapObjectDrawTest, ReferenceLendsItsColour)
{
    TMapObject& lib = *Doc.LibraryLayer->Get(3);  // polyline (0,0)-(40,30), width 2, red
    lib.Values.SetValue(ObjectCaptionID, "L");
    TMapObject& ref = New(ObjectReference);
    ref.SetLibraryIndex(3);
    ref.SetX(100);
    ref.SetY(200);
    ref.SetColor(0x00FF00);
    TRecordingDC dc;
    EXPECT_EQ(ref.Draw(dc, 50, 150, 800, 600, 100), 1);
    const auto lines = dc.CallsOf(K::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    // The shape starts at (0, 0) in the library and the reference stands at (100, 200), so with
    // the origin (50, 150) it begins at (50, 50) and ends 40 and 30 further on.
    EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{{50, 50}, {90, 80}}));
    EXPECT_EQ(lines[0].Pen.Color, 0x00FF00u);
    EXPECT_EQ(dc.CallsOf(K::TextOut).size(), 1u);  // the library object's caption
    EXPECT_EQ(lib.GetColor(), 0x0000FFu);

    // A reference to a mark object shows the mark its colour's top byte chooses.
    TMapObject& markRef = New(ObjectReference);
    markRef.SetLibraryIndex(1);
    // The top byte is 1, which picks the second mark, the 10 x 10 one.
    markRef.SetColor(0x01000000);
    TRecordingDC m;
    EXPECT_EQ(markRef.Draw(m, 0, 0, 800, 600, 100), 1);
    const auto rects = m.CallsOf(K::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Pen.Color, 0xFF0000u);
    // The mark object is left showing no mark, at its own size.
    EXPECT_EQ(Doc.LibraryLayer->Get(1)->MarkIndex, -1);
    // A size left over from the shown mark would carry into the next use of this shared object.
    EXPECT_EQ(Doc.LibraryLayer->Get(1)->Width, 0);
    EXPECT_EQ(Doc.LibraryLayer->Get(1)->Height, 0);

    // Naming nothing: nothing drawn.
    TMapObject& lost = New(ObjectReference);
    lost.SetLibraryIndex(77);
    // With no library object to take a size from, the reference needs one of its own to get past
    // culling.
    lost.SetWidth(10);
    lost.SetHeight(10);
    TRecordingDC n;
    EXPECT_EQ(lost.Draw(n, 0, 0, 800, 600, 100), 1);
    EXPECT_TRUE(n.Calls.empty());
}

TEST_F(MapObjectDrawTest, SelfReferenceEndsAfterAFewLevels)
{
    // A hand-made library object that shows itself.
    TMapObjects& lib = *Doc.LibraryLayer;
    const int self = lib.Add(ObjectReference);
    TMapObject& loop = *lib.Get(self);
    // The fields are set directly so that the object finds itself in the very layer it lives on.
    // Without a limit on depth, drawing it would recurse until the stack ran out.
    loop.LibraryLayer = &lib;
    loop.LibraryIndex = self;
    loop.SetWidth(20);
    loop.SetHeight(20);
    loop.SetColor(0x445566);
    loop.Values.SetValue(ObjectCaptionID, "loop");
    TMapObject& ref = New(ObjectReference);
    ref.SetLibraryIndex(self);
    ref.SetColor(0x778899);
    TRecordingDC dc;
    EXPECT_EQ(ref.Draw(dc, -100, -100, 800, 600, 100), 1);
    // Each level that is drawn adds one caption, so their number measures the depth. The bounds
    // are loose on purpose and do not pin the exact limit.
    const size_t captions = dc.CallsOf(K::TextOut).size();
    EXPECT_GE(captions, 1u);
    EXPECT_LE(captions, 10u);
    // The colour has to be restored on the way out of every nested level, not just the outermost.
    EXPECT_EQ(loop.GetColor(), 0x445566u);
}

// Pixel probes: a failing probe saves its image in the working directory.
void ExpectPixels(const QImage& image, const char* name,
                  const std::function<QColor(int, int)>& expected)
{
    // Counts every mismatch but reports only the first five, so a wholly wrong image does not
    // flood the log. The increment stands behind the comparison and runs for wrong pixels alone.
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != expected(x, y) && ++wrong <= 5)
                ADD_FAILURE() << name << ": pixel " << x << "," << y << " is "
                              << image.pixelColor(x, y).name().toStdString() << ", expected "
                              << expected(x, y).name().toStdString();
    if (wrong > 0) {
        // The name becomes the file name, so each probe needs its own or a later failure would
        // overwrite an earlier image.
        const std::string file = std::string(name) + ".png";
        image.save(QString::fromStdString(file));
        ADD_FAILURE() << wrong << " wrong pixels; image written to " << file;
    }
}

TEST_F(MapObjectDrawTest, RasterPixelsTakeTheColourOthersStay)
{
    TMapObject& raster = New(ObjectRaster);
    raster.SetX(2);
    raster.SetY(3);
    raster.SetSize(4, 2);
    SetRasterPixel(raster, 0, 0);
    SetRasterPixel(raster, 3, 1);
    raster.SetColor(0x0000FF);  // red
    for (const auto& [zoom, s, name] : {std::tuple(100.f, 1, "MapObjectDraw_raster_100"),
                                        {200.f, 2, "MapObjectDraw_raster_200"}}) {
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        const int scale = s;
        QImage image(20, 16, QImage::Format_RGB32);
        image.fill(QColor(0, 128, 0));
        {
            TPainterDC dc(image);
            EXPECT_EQ(raster.Draw(dc, 0, 0, 20, 16, zoom), 1);
        }
        const int left = 2 * scale;
        const int top = 3 * scale;
        ExpectPixels(image, name, [&](int x, int y) {
            const int px = x - left;
            const int py = y - top;
            // This check has to come before the divisions below: integer division cuts toward
            // zero, so at scale 2 a px of -1 would give 0 and count as the first column.
            const bool inside = px >= 0 && py >= 0 && px < 4 * scale && py < 2 * scale;
            // At zoom 200 the raster starts at (4, 6) and each of its pixels covers 2 x 2. Pixel
            // (3, 1) therefore fills x 10 to 11 and y 8 to 9, and the clear ones leave the green
            // background showing.
            const bool set = inside && ((px / scale == 0 && py / scale == 0) ||
                                        (px / scale == 3 && py / scale == 1));
            return set ? QColor(255, 0, 0) : QColor(0, 128, 0);
        });
    }
}

}  // namespace
