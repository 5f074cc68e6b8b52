#include "map/MapObject.h"
#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapObjects.h"
#include "platform/Cp1251.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

namespace {

// A layer on a document, with a library layer holding a polygon (0), a mark
// object with three marks of sizes 10, 20 and 30 (1) and a raster (2).
class MapObjectTest : public ::testing::Test {
protected:
    MapObjectTest()
    {
        TMapObjects& lib = *Doc.LibraryLayer;
        TMapObject& poly = *lib.Get(lib.Add(ObjectPolygon));
        poly.AddPoint(0, 0);
        poly.AddPoint(40, 30);
        TMapObject& marks = *lib.Get(lib.Add(ObjectMark));
        for (int s : {10, 20, 30})
            marks.Marks->Get(marks.Marks->Add())
                ->AddPrimitive(MarkRectangle, 0, 0, s, s / 2, 0, 0, 0, 0, 0, 0, 1);
        TMapObject& raster = *lib.Get(lib.Add(ObjectRaster));
        raster.SetSize(8, 4);
    }

    TMapObject& New(int kind) { return *Layer.Get(Layer.Add(kind)); }

    TMapDocument Doc;
    TMapObjects Layer{&Doc, nullptr};
};

template <class T>
TMapObject& ReadInto(TMapObjects& layer, int kind, const std::vector<uint8_t>& bytes, uint32_t& end)
{
    TMapObject& o = *layer.Get(layer.Add(kind));
    TFileBuffer f(bytes);
    end = o.ReadFromFile(f, 0);
    return o;
}

}  // namespace

TEST_F(MapObjectTest, NewObjects)
{
    TMapObject& poly = New(ObjectPolygon);
    EXPECT_EQ(poly.LineWidth(), 0);
    EXPECT_EQ(poly.GetColor(), 0x00FFFFFFu);
    EXPECT_EQ(poly.CaptionHeight, 16);
    EXPECT_EQ(poly.GetLabelColor(), 0u);
    EXPECT_EQ(poly.PointCount(), 0);
    EXPECT_EQ(poly.Values.Count(), 3);
    EXPECT_EQ(poly.LibraryLayer, Doc.LibraryLayer.get());
    EXPECT_EQ(New(ObjectRaster).GetColor(), 0x00FFFFFFu);
    EXPECT_EQ(New(ObjectReference).GetColor(), 0xFFFFFFFFu);
    TMapObject& mark = New(ObjectMark);
    EXPECT_EQ(mark.GetColor(), 0xFF000000u);
    ASSERT_NE(mark.Marks, nullptr);
    EXPECT_EQ(mark.Marks->Count(), 0);
    EXPECT_EQ(Doc.LibraryLayer->Get(0)->LibraryLayer, nullptr);
}

TEST_F(MapObjectTest, RasterSizeAndPixels)
{
    TMapObject& r = New(ObjectRaster);
    struct Case {
        int width, rowDwords;
    };
    for (const Case c : {Case{33, 2}, Case{32, 1}, Case{0, 0}, Case{1, 1}}) {
        EXPECT_EQ(r.SetSize(c.width, 3), 0);
        EXPECT_EQ(r.RowDwords, c.rowDwords) << c.width;
        EXPECT_EQ(r.Bits.size(), size_t(c.rowDwords) * 3);
    }
    EXPECT_EQ(r.SetSize(-1, 3), 1);
    EXPECT_EQ(std::tuple(r.RowDwords, r.RowCount, r.Width, r.Height), std::tuple(0, 0, 0, 0));
    EXPECT_EQ(r.SetSize(1 << 20, 1 << 20), 1);  // beyond what a raster may take

    r.SetSize(40, 2);
    // (0, 0) is the most significant bit of the first byte of the last stored row.
    r.Bits[2] = 0x00000080;
    EXPECT_TRUE(r.GetPixel(0, 0));
    EXPECT_FALSE(r.GetPixel(1, 0));
    EXPECT_FALSE(r.GetPixel(0, 1));
    r.Bits[1] = 0x00000001u << 8;  // row 0 stored first: the bottom row, byte 5, bit 7 - 7
    EXPECT_TRUE(r.GetPixel(32 + 15, 1));
    EXPECT_FALSE(r.GetPixel(-1, 0));
    EXPECT_FALSE(r.GetPixel(64, 0));
    EXPECT_FALSE(r.GetPixel(0, 2));
    EXPECT_FALSE(New(ObjectPolygon).GetPixel(0, 0));
    EXPECT_EQ(New(ObjectPolygon).SetSize(5, 5), 0);

    const QImage image = r.CreateRasterBitmap(0x0000FF, 0xFFFFFF);
    ASSERT_EQ(image.size(), QSize(40, 2));
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(1, 0)), QColor(255, 255, 255));
    EXPECT_TRUE(New(ObjectMark).CreateRasterBitmap(0, 0).isNull());

    // The bitmap is the raster pixel for pixel, for widths that end inside a
    // byte and inside a word, and where the bounds reach past the stored rows.
    std::mt19937 rng(7);
    for (int width : {1, 7, 13, 32, 45}) {
        TMapObject& q = New(ObjectRaster);
        ASSERT_EQ(q.SetSize(width, 3), 0);
        for (uint32_t& word : q.Bits)
            word = rng();
        q.SetWidth(width + 9);
        q.SetHeight(5);
        const QImage bits = q.CreateRasterBitmap(0x000000, 0xFFFFFF);
        ASSERT_EQ(bits.size(), QSize(width + 9, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < width + 9; ++x)
                ASSERT_EQ(bits.pixelIndex(x, y) == 1, q.GetPixel(x, y))
                    << width << " " << x << "," << y;
    }
}

TEST_F(MapObjectTest, ColourRulesOfMarkObjectsAndReferences)
{
    TMapObject& poly = New(ObjectPolygon);
    poly.SetColor(0x7F123456);
    EXPECT_EQ(poly.GetColor(), 0x00123456u);

    TMapObject& mark = New(ObjectMark);
    for (int s : {10, 20, 30})
        mark.Marks->Get(mark.Marks->Add())
            ->AddPrimitive(MarkRectangle, 0, 0, s, s, 0, 0, 0, 0, 0, 0, 1);
    mark.SetColor(0x02ABCDEF);
    EXPECT_EQ(mark.MarkIndex, 2);
    EXPECT_EQ((std::pair<int, int>(mark.Width, mark.Height)), std::pair(30, 30));
    EXPECT_EQ(mark.GetColor(), 0x02000000u);
    mark.SetColor(0x05000000);  // too large: kept
    EXPECT_EQ(mark.MarkIndex, 2);
    mark.SetColor(0xFF000000);  // none: the size stays
    EXPECT_EQ(mark.MarkIndex, -1);
    EXPECT_EQ((std::pair<int, int>(mark.Width, mark.Height)), std::pair(30, 30));

    TMapObject& ref = New(ObjectReference);
    ref.SetLibraryIndex(1);
    ref.SetColor(0x01332211);
    EXPECT_EQ(ref.MarkIndex, 1);
    EXPECT_EQ((std::pair<int, int>(ref.Width, ref.Height)), std::pair(20, 10));
    EXPECT_EQ(ref.GetColor(), 0x01332211u);
    ref.SetColor(0x05332211);  // too large: a reference drops its mark
    EXPECT_EQ(ref.MarkIndex, -1);
    EXPECT_EQ(ref.GetColor(), 0x05332211u);

    // The size of a referenced object that is not a mark object.
    ref.SetLibraryIndex(0);
    EXPECT_EQ((std::pair<int, int>(ref.Width, ref.Height)), std::pair(40, 30));
    ref.SetLibraryIndex(9);
    EXPECT_EQ((std::pair<int, int>(ref.Width, ref.Height)), std::pair(0, 0));
    // Without a library layer the mark step is skipped.
    TMapObjects bare(nullptr, nullptr);
    TMapObject& lone = *bare.Get(bare.Add(ObjectReference));
    lone.SetLibraryIndex(1);
    lone.SetColor(0x01000000);
    EXPECT_EQ(lone.MarkIndex, -1);
    EXPECT_FALSE(lone.HitTest(0, 0));
}

TEST_F(MapObjectTest, PointsAndBounds)
{
    EXPECT_EQ(New(ObjectRaster).AddPoint(1, 1), -1);
    TMapObject& p = New(ObjectPolygon);
    p.AddPoint(10, 20);
    EXPECT_EQ(std::tuple(p.X, p.Y, p.Width, p.Height), std::tuple(10, 20, 0, 0));
    p.AddPoint(5, 40);
    EXPECT_EQ(p.AddPoint(30, 25), 2);
    EXPECT_EQ(std::tuple(p.X, p.Y, p.Width, p.Height), std::tuple(5, 20, 25, 20));
    // Extreme points: the extent saturates instead of overflowing.
    TMapObject& q = New(ObjectPolygon);
    q.AddPoint(INT32_MIN, 0);
    q.AddPoint(INT32_MAX, 0);
    EXPECT_EQ(q.Width, INT32_MAX);
}

TEST_F(MapObjectTest, PointEditsKeepTheBounds)
{
    using TPoints = std::vector<TMapPoint>;
    struct TCase {
        const char* Edit;
        std::function<int(TMapObject&)> Apply;  // the result, where there is one
        int Result;
        TPoints Points;
        std::tuple<int, int, int, int> Bounds;
    };
    // On the polygon (10, 20), (5, 40), (30, 25), whose bounds are 5, 20, 25, 20.
    const TCase cases[] = {
        {"insert first",
         [](TMapObject& o) { return o.InsertPoint(0, 0, 0); },
         0,
         {{0, 0}, {10, 20}, {5, 40}, {30, 25}},
         {0, 0, 30, 40}},
        {"insert at the end",
         [](TMapObject& o) { return o.InsertPoint(3, 50, 50); },
         3,
         {{10, 20}, {5, 40}, {30, 25}, {50, 50}},
         {5, 20, 45, 30}},
        {"insert past the end",
         [](TMapObject& o) { return o.InsertPoint(4, 0, 0); },
         -1,
         {{10, 20}, {5, 40}, {30, 25}},
         {5, 20, 25, 20}},
        {"insert before the start",
         [](TMapObject& o) { return o.InsertPoint(-1, 0, 0); },
         -1,
         {{10, 20}, {5, 40}, {30, 25}},
         {5, 20, 25, 20}},
        {"set",
         [](TMapObject& o) { return o.SetPoint(1, 100, 0), 0; },
         0,
         {{10, 20}, {100, 0}, {30, 25}},
         {10, 0, 90, 25}},
        {"set past the end",
         [](TMapObject& o) { return o.SetPoint(3, 100, 0), 0; },
         0,
         {{10, 20}, {5, 40}, {30, 25}},
         {5, 20, 25, 20}},
        {"delete",
         [](TMapObject& o) { return o.DeletePoint(0), 0; },
         0,
         {{5, 40}, {30, 25}},
         {5, 25, 25, 15}},
        {"delete outside",
         [](TMapObject& o) { return o.DeletePoint(-1), o.DeletePoint(3), 0; },
         0,
         {{10, 20}, {5, 40}, {30, 25}},
         {5, 20, 25, 20}},
        {"assign",
         [](TMapObject& o) {
             return o.SetPoints({{-7, 3}, {-2, 9}}), 0;
         },
         0,
         {{-7, 3}, {-2, 9}},
         {-7, 3, 5, 6}},
        // Without points the bounds stay as they were.
        {"assign none", [](TMapObject& o) { return o.SetPoints({}), 0; }, 0, {}, {5, 20, 25, 20}},
        // The bounds alone: the points stay, and the next point edit takes the
        // bounds from them again.
        {"bounds",
         [](TMapObject& o) { return o.SetX(-1), o.SetWidth(3), 0; },
         0,
         {{10, 20}, {5, 40}, {30, 25}},
         {-1, 20, 3, 20}},
        {"bounds, then a point",
         [](TMapObject& o) { return o.SetX(-1), o.SetHeight(3), o.SetPoint(0, 10, 20), 0; },
         0,
         {{10, 20}, {5, 40}, {30, 25}},
         {5, 20, 25, 20}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Edit);
        TMapObject& o = New(ObjectPolygon);
        for (auto [x, y] : {std::pair(10, 20), {5, 40}, {30, 25}})
            o.AddPoint(x, y);
        EXPECT_EQ(c.Apply(o), c.Result);
        EXPECT_EQ(o.Points, c.Points);
        EXPECT_EQ(std::tuple(o.X, o.Y, o.Width, o.Height), c.Bounds);
    }

    // The other kinds have no points to edit.
    TMapObject& raster = New(ObjectRaster);
    raster.SetSize(8, 4);
    EXPECT_EQ(raster.InsertPoint(0, 1, 1), -1);
    raster.SetPoints({{1, 1}});
    raster.SetPoint(0, 1, 1);
    EXPECT_EQ(raster.PointCount(), 0);
    EXPECT_EQ(std::tuple(raster.X, raster.Y, raster.Width, raster.Height), std::tuple(0, 0, 8, 4));
}

TEST_F(MapObjectTest, EditsThroughTheSettersReachTheLayersSearch)
{
    TMapObject& raster = New(ObjectRaster);
    raster.SetSize(8, 8);
    for (uint32_t& word : raster.Bits)
        word = 0xFFFFFFFFu;
    TMapObject& poly = New(ObjectPolygon);
    for (auto [x, y] : {std::pair(100, 0), {120, 0}, {120, 20}, {100, 20}})
        poly.AddPoint(x, y);
    ASSERT_EQ(Layer.ObjectAt(2, 2), 0);
    ASSERT_EQ(Layer.ObjectAt(110, 10), 1);
    raster.SetX(200);
    poly.SetPoint(0, 0, 0);  // the square stretches to the origin
    EXPECT_EQ(Layer.ObjectAt(202, 2), 0);
    EXPECT_EQ(Layer.ObjectAt(2, 2), -1);
    EXPECT_EQ(Layer.ObjectAt(118, 10), 1);
    poly.SetPoints({{0, 0}, {8, 0}, {8, 8}, {0, 8}});
    raster.SetY(0);
    raster.SetX(0);
    EXPECT_EQ(Layer.ObjectAt(4, 4), 1);  // the polygon lies above the raster
    poly.DeletePoint(3);
    poly.DeletePoint(2);  // two points: a line along the top edge
    EXPECT_EQ(Layer.ObjectAt(4, 6), 0);
}
TEST_F(MapObjectTest, ChunksRoundTripEveryKind)
{
    TMapObject& raster = New(ObjectRaster);
    raster.SetX(-5);
    raster.SetY(7);
    raster.SetSize(33, 2);
    raster.Bits = {1, 2, 3, 4};
    raster.SetColor(0x00102030);
    raster.Reserved = 0xDEADBEEF;
    raster.CaptionDX = 3;
    raster.CaptionAngle = 900;
    raster.SetLabelColor(0x00ABCDEF);
    raster.Values.SetValue(ObjectCaptionID, Cp1251("Подстанция"));

    TMapObject& poly = New(ObjectPolygon);
    poly.AddPoint(1, 2);
    poly.AddPoint(3, 4);
    poly.AddPoint(-5, 6);
    poly.LineWidth() = 3;
    poly.SymbolColor = 0x00FF00;
    poly.LibraryIndex = 0;

    TMapObject& ref = New(ObjectReference);
    ref.SetX(100);
    ref.SetLibraryIndex(1);
    ref.SetColor(0x02010203);

    TMapObject& mark = New(ObjectMark);
    mark.Marks->Get(mark.Marks->Add())->AddPrimitive(MarkEllipse, 0, 0, 6, 4, 0, 0, 0, 0, 0, 0, 1);
    mark.Marks->Get(0)->Values.SetValue(MarkNameID, "Bus");  // unnamed marks are named on reading
    mark.SetColor(0x00000000);
    mark.SetY(9);

    for (int i = 0; i < Layer.Count(); ++i) {
        const TMapObject& o = *Layer.Get(i);
        const auto bytes = Written(o);
        TMapObjects other(&Doc, nullptr);
        TMapObject& back = *other.Get(other.Add(o.Kind));
        TFileBuffer f(bytes);
        EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
        EXPECT_FALSE(f.Damaged());
        EXPECT_EQ(Written(back), bytes) << "kind " << o.Kind;
        EXPECT_EQ(std::tuple(back.X, back.Y, back.Width, back.Height),
                  std::tuple(o.X, o.Y, o.Width, o.Height));
        EXPECT_EQ(back.GetColor(), o.GetColor());
        EXPECT_EQ(back.MarkIndex, o.MarkIndex);
    }
}

TEST_F(MapObjectTest, PolygonChunkLayoutAndKeptBytes)
{
    const auto values = Written(TObjectParam(nullptr));  // an empty values chunk
    const auto bytes =
        TLeBytes()
            .Chunk(ChunkTag::MapObjectRaster + 1, TLeBytes()
                                                      .U32(0x01020304)  // reserved
                                                      .U32(0x00112233)  // colour
                                                      .I32(1)
                                                      .I32(2)
                                                      .I32(3)
                                                      .I32(20)
                                                      .U32(0x00445566)  // caption colour
                                                      .U32(0x00778899)  // symbol colour
                                                      .I32(4)           // library index
                                                      .U32(0xA1B2C305)  // width 5 + kept bytes
                                                      .U32(3)
                                                      .I32(10)
                                                      .I32(20)
                                                      .I32(5)
                                                      .I32(40)
                                                      .I32(30)
                                                      .I32(25)
                                                      .Append(values))
            .Bytes();
    EXPECT_EQ(bytes.size(), 8u + 44 + 24 + values.size());
    TMapObject& p = New(ObjectPolygon);
    TFileBuffer f(bytes);
    EXPECT_EQ(p.ReadFromFile(f, 0), bytes.size());
    EXPECT_EQ(std::tuple(p.X, p.Y, p.Width, p.Height), std::tuple(5, 20, 25, 20));
    EXPECT_EQ(p.LineWidth(), 5);
    EXPECT_EQ(p.LibraryIndex, 4);
    EXPECT_EQ(p.Values.Count(), 3);  // completed after reading
    // The writer keeps the reserved word and the upper bytes of the width word;
    // it writes the values it now holds (so the length differs).
    const auto again = Written(p);
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + 8, again.begin() + 52 + 24),
              std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 52 + 24));
}

TEST_F(MapObjectTest, ForeignAndDamagedChunks)
{
    TMapObject& p = New(ObjectPolygon);
    p.AddPoint(1, 1);
    p.AddPoint(2, 2);
    // Type 4 with version 8: nothing changes, the chunk is stepped over.
    const auto foreign = TLeBytes().Chunk(0x00040008, TLeBytes().U32(1).U32(2).U32(3)).Bytes();
    TFileBuffer f(foreign);
    EXPECT_EQ(p.ReadFromFile(f, 0), foreign.size());
    EXPECT_EQ(p.PointCount(), 2);

    // A point count beyond the chunk: the read fails before allocating.
    const auto huge = TLeBytes()
                          .Chunk(ChunkTag::MapObjectRaster + 1, TLeBytes()
                                                                    .U32(0)
                                                                    .U32(0)
                                                                    .I32(0)
                                                                    .I32(0)
                                                                    .I32(0)
                                                                    .I32(16)
                                                                    .U32(0)
                                                                    .U32(0)
                                                                    .I32(-1)
                                                                    .U32(1)
                                                                    .U32(0x20000000)
                                                                    .I32(1)
                                                                    .I32(2))
                          .Bytes();
    TFileBuffer g(huge);
    EXPECT_EQ(p.ReadFromFile(g, 0), 0u);
    EXPECT_TRUE(g.Damaged());

    // A raster whose width and height need more than the chunk holds.
    const auto bigRaster = TLeBytes()
                               .Chunk(ChunkTag::MapObjectRaster, TLeBytes()
                                                                     .U32(0)
                                                                     .I32(0)
                                                                     .I32(0)
                                                                     .I32(30000)
                                                                     .I32(30000)
                                                                     .I32(0)
                                                                     .I32(0)
                                                                     .U32(0)
                                                                     .I32(0)
                                                                     .I32(0)
                                                                     .I32(0)
                                                                     .I32(16)
                                                                     .U32(0))
                               .Bytes();
    // It receives nothing, as a raster that cannot be allocated, and the rest
    // of the object is read.
    TMapObject& r = New(ObjectRaster);
    TFileBuffer h(bigRaster);
    EXPECT_EQ(r.ReadFromFile(h, 0), bigRaster.size());
    EXPECT_EQ(r.Bits.size(), 0u);
    EXPECT_EQ((std::pair<int, int>(r.Width, r.Height)), std::pair(0, 0));
    EXPECT_EQ(r.CaptionHeight, 16);
    EXPECT_TRUE(h.Damaged());

    // Stored rows that disagree with the width and height fill only the raster's
    // own size, and the values are found after the stored words.
    const auto values = Written(TObjectParam(Layer.ObjectParams.get()));
    const auto mismatched = TLeBytes()
                                .Chunk(ChunkTag::MapObjectRaster, TLeBytes()
                                                                      .U32(0)
                                                                      .I32(0)
                                                                      .I32(0)
                                                                      .I32(8)
                                                                      .I32(1)
                                                                      .I32(1)
                                                                      .I32(3)
                                                                      .U32(0)
                                                                      .I32(0)
                                                                      .I32(0)
                                                                      .I32(0)
                                                                      .I32(16)
                                                                      .U32(0)
                                                                      .U32(0x80)
                                                                      .U32(0xFFFF)
                                                                      .U32(0xFFFF)
                                                                      .Append(values))
                                .Bytes();
    TFileBuffer m(mismatched);
    EXPECT_EQ(r.ReadFromFile(m, 0), mismatched.size());
    EXPECT_EQ(r.Bits, std::vector<uint32_t>{0x80});
    EXPECT_TRUE(r.GetPixel(0, 0));
    EXPECT_FALSE(m.Damaged());

    // A mark object chunk read into an object of another kind fails.
    TMapObject& mark = New(ObjectMark);
    const auto markBytes = Written(mark);
    TFileBuffer k(markBytes);
    EXPECT_EQ(r.ReadFromFile(k, 0), 0u);
}

TEST_F(MapObjectTest, HitTestByKind)
{
    // A horizontal polyline is hit only on its own row.
    TMapObject& line = New(ObjectPolygon);
    line.LineWidth() = 1;
    line.AddPoint(0, 10);
    line.AddPoint(20, 10);
    EXPECT_TRUE(line.HitTest(5, 10));
    EXPECT_FALSE(line.HitTest(5, 11));
    EXPECT_FALSE(line.HitTest(5, 9));

    // An L: 2 units beside the first segment is hit; beside the second segment,
    // outside that segment's own bounds, it is not.
    TMapObject& ell = New(ObjectPolygon);
    ell.LineWidth() = 1;
    ell.AddPoint(0, 0);
    ell.AddPoint(0, 20);
    ell.AddPoint(20, 20);
    EXPECT_TRUE(ell.HitTest(2, 10));
    EXPECT_FALSE(ell.HitTest(10, 18));
    EXPECT_TRUE(ell.HitTest(10, 20));

    // Corridor half-width: 3 up to width 6 or 7, width / 2 from 8 on. The first
    // segment of (0,0) (100,0) (100,100) is tested everywhere in the bounds; the
    // second one not at x = 50.
    struct Case {
        int width, y;
        bool hit;
    };
    for (const Case c : {Case{1, 2, true}, Case{7, 2, true}, Case{7, 3, false}, Case{8, 3, true},
                         Case{8, 4, false}, Case{20, 9, true}, Case{20, 10, false}}) {
        TMapObject& o = New(ObjectPolygon);
        o.LineWidth() = uint8_t(c.width);
        for (auto [x, y] : {std::pair(0, 0), {100, 0}, {100, 100}})
            o.AddPoint(x, y);
        EXPECT_EQ(o.HitTest(50, c.y), c.hit) << c.width << " " << c.y;
    }
    // A filled polygon of exactly two points is tested by the corridor of
    // half-width 3 around its segment.
    TMapObject& two = New(ObjectPolygon);
    two.AddPoint(0, 0);
    two.AddPoint(100, 100);
    EXPECT_TRUE(two.HitTest(48, 52));   // 2.8 units off
    EXPECT_FALSE(two.HitTest(47, 53));  // 4.2 units off

    // A filled polygon of more than two points: the even-odd rule inside the bounds.
    TMapObject& tri = New(ObjectPolygon);
    tri.AddPoint(0, 0);
    tri.AddPoint(40, 0);
    tri.AddPoint(0, 40);
    EXPECT_TRUE(tri.HitTest(5, 5));
    EXPECT_FALSE(tri.HitTest(35, 35));

    // Repeated points add nothing and divide by nothing.
    TMapObject& dup = New(ObjectPolygon);
    dup.LineWidth() = 2;
    dup.AddPoint(5, 5);
    dup.AddPoint(5, 5);
    EXPECT_FALSE(dup.HitTest(5, 5));

    // Raster: by pixel.
    TMapObject& r = New(ObjectRaster);
    r.SetX(100);
    r.SetSize(8, 1);
    r.Bits[0] = 0x40;  // pixel 1
    EXPECT_TRUE(r.HitTest(101, 0));
    EXPECT_FALSE(r.HitTest(100, 0));

    // Mark object: anywhere in the bounds when it shows a mark.
    TMapObject& m = New(ObjectMark);
    m.Marks->Get(m.Marks->Add())->AddPrimitive(MarkLine, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_FALSE(m.HitTest(5, 5));
    m.SetColor(0);
    EXPECT_TRUE(m.HitTest(5, 5));
    EXPECT_FALSE(m.HitTest(11, 5));

    // Reference: the referenced object shifted by the reference's position.
    TMapObject& ref = New(ObjectReference);
    ref.SetX(1000);
    ref.SetLibraryIndex(0);  // the library's polyline from (0,0) to (40,30)
    Doc.LibraryLayer->Get(0)->LineWidth() = 1;
    EXPECT_TRUE(ref.HitTest(1020, 15));
    EXPECT_FALSE(ref.HitTest(20, 15));
    ref.SetLibraryIndex(1);
    ref.SetColor(0x01000000);
    EXPECT_TRUE(ref.HitTest(1005, 5));
    ref.SetColor(0xFF000000);
    EXPECT_FALSE(ref.HitTest(1005, 5));
}

TEST_F(MapObjectTest, LongSegmentsDoNotOverflow)
{
    TMapObject& o = New(ObjectPolygon);
    o.LineWidth() = 10;
    o.AddPoint(INT32_MIN + 10, 0);
    o.AddPoint(INT32_MAX - 10, 0);
    EXPECT_TRUE(o.HitTest(0, 0));
}

TEST_F(MapObjectTest, IndicesFromTheFileAreKeptAndCheckedWhereUsed)
{
    // A reference to library object 77, which does not exist: kept as read,
    // written back unchanged, never hit, size (0, 0).
    TMapObject& ref = New(ObjectReference);
    ref.SetLibraryIndex(77);
    ref.SetColor(0x03000000);
    ref.SetX(5);
    const auto bytes = Written(ref);
    TMapObject& back = New(ObjectReference);
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_EQ(back.LibraryIndex, 77);
    EXPECT_EQ(back.GetColor(), 0x03000000u);
    EXPECT_EQ((std::pair<int, int>(back.Width, back.Height)), std::pair(0, 0));
    EXPECT_FALSE(back.HitTest(5, 0));
    EXPECT_EQ(Written(back), bytes);

    // A mark object whose stored mark index is beyond its marks shows none.
    TMapObject& mark = New(ObjectMark);
    auto markBytes = Written(mark);
    markBytes[8 + 12 + 3] = 0x09;  // top byte of the colour word: mark 9 of none
    TMapObject& markBack = New(ObjectMark);
    TFileBuffer g(markBytes);
    EXPECT_EQ(markBack.ReadFromFile(g, 0), markBytes.size());
    EXPECT_EQ(markBack.MarkIndex, -1);
    EXPECT_FALSE(markBack.HitTest(0, 0));
}
