#include "map/MapObjects.h"
#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "platform/Exceptions.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

TEST(MapObjects, NewLayer)
{
    TMapDocument doc;
    TMapObjects layer(&doc, nullptr);
    EXPECT_TRUE(layer.Visible);
    EXPECT_EQ(layer.Count(), 0);
    EXPECT_EQ(layer.Values.GetValue(LayerKeyID), "");
    EXPECT_EQ(layer.Values.GetValue(LayerNameID), "New layer");
    EXPECT_EQ(layer.ObjectParams->Count(), 3);
    EXPECT_EQ(layer.ObjectParams->ByID(ObjectCaptionID)->Name, "Caption");
    EXPECT_EQ(layer.Params->ByID(LayerNameID)->Name, "LayerName");

    EXPECT_EQ(layer.Add(5), 0);
    EXPECT_EQ(layer.Count(), 0);
    EXPECT_EQ(layer.Add(ObjectMark), 0);
    EXPECT_NE(layer.Get(0)->Marks, nullptr);
    EXPECT_EQ(layer.Get(1), nullptr);
    EXPECT_EQ(layer.AddObject(), 1);
    EXPECT_EQ(layer.Get(1)->LibraryLayer, nullptr);
    EXPECT_EQ(layer.Get(1)->Values.Count(), 3);
}

TEST(MapObjects, InsertAndDeleteCheckTheirRange)
{
    TMapObjects layer(nullptr, nullptr);
    layer.Add(ObjectPolygon);
    EXPECT_THROW(layer.Insert(2, ObjectPolygon), EListError);
    EXPECT_THROW(layer.Insert(-1, ObjectPolygon), EListError);
    EXPECT_THROW(layer.Delete(1), EListError);
    layer.Insert(0, 7);  // a kind outside 0..3 adds nothing
    EXPECT_EQ(layer.Count(), 1);
    layer.Insert(0, ObjectMark);
    layer.Insert(2, ObjectReference);
    EXPECT_EQ(layer.Get(0)->Kind, ObjectMark);
    EXPECT_EQ(layer.Get(1)->Kind, ObjectPolygon);
    EXPECT_EQ(layer.Get(2)->Kind, ObjectReference);
    layer.Delete(1);
    EXPECT_EQ(layer.Get(1)->Kind, ObjectReference);
}

TEST(MapObjects, ObjectAtFindsTheTopmost)
{
    TMapObjects layer(nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
        TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
        for (auto [x, y] : {std::pair(0, 0), {30, 0}, {30, 30}, {0, 30}})
            o.AddPoint(x + 10 * i, y);
    }
    EXPECT_EQ(layer.ObjectAt(15, 15), 1);
    EXPECT_EQ(layer.ObjectAt(5, 15), 0);
    EXPECT_EQ(layer.ObjectAt(100, 100), -1);
    layer.Visible = false;  // not consulted
    EXPECT_EQ(layer.ObjectAt(15, 15), 1);
}

TEST(MapObjects, ChunkRoundTripKeepsKindsAndOrder)
{
    TMapDocument doc;
    TMapObjects layer(&doc, nullptr);
    TMapObject& poly = *layer.Get(layer.Add(ObjectPolygon));
    poly.AddPoint(1, 1);
    poly.AddPoint(9, 4);
    TMapObject& mark = *layer.Get(layer.Add(ObjectMark));
    mark.Marks->Get(mark.Marks->Add())
        ->AddPrimitive(MarkRectangle, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 1);
    mark.Marks->Get(0)->Values.SetValue(MarkNameID, "m");
    mark.SetColor(0);
    layer.Get(layer.Add(ObjectRaster))->SetSize(9, 9);
    layer.Get(layer.Add(ObjectReference))->SetLibraryIndex(3);
    layer.Values.SetValue(LayerNameID, "Roads");
    layer.ObjectParams->Add(5, "Owner", ParamText, "");
    for (int i = 0; i < layer.Count(); ++i)
        layer.Get(i)->CompleteValues();
    layer.Get(0)->Values.SetValue(5, "me");
    const auto bytes = Written(layer);

    TMapObjects back(&doc, nullptr);
    back.Add(ObjectPolygon);  // emptied first
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_FALSE(f.Damaged());
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back.Get(0)->Kind, ObjectPolygon);
    EXPECT_EQ(back.Get(1)->Kind, ObjectMark);
    EXPECT_EQ(back.Get(2)->Kind, ObjectRaster);
    EXPECT_EQ(back.Get(3)->Kind, ObjectReference);
    EXPECT_EQ(back.Get(0)->Values.GetValue(5), "me");
    EXPECT_EQ(back.Get(1)->Values.GetValue(5), "");  // completed from the definitions read
    EXPECT_EQ(back.Values.GetValue(LayerNameID), "Roads");
    EXPECT_EQ(Written(back), bytes);
}

TEST(MapObjects, VisibleWordOtherThanOneReadsHidden)
{
    TMapObjects layer(nullptr, nullptr);
    auto bytes = Written(layer);
    bytes[8] = 5;
    TFileBuffer f(bytes);
    TMapObjects back(nullptr, nullptr);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_FALSE(back.Visible);
    EXPECT_EQ(Written(back)[8], 0);
}

TEST(MapObjects, ForeignChunksAmongTheObjects)
{
    TMapObjects layer(nullptr, nullptr);
    const auto head = Written(layer);
    TMapObjects empty(nullptr, nullptr);
    const auto values = Written(empty.Values);
    // An object chunk of version 1 is a raster; a values chunk among the
    // objects, of any length, becomes an empty raster object in its place.
    TMapObjects source(nullptr, nullptr);
    TMapObject& r = *source.Get(source.Add(ObjectRaster));
    r.SetX(42);
    TLeBytes payload;
    payload.Append(std::vector<uint8_t>(head.begin() + 8, head.end()));
    payload.Append(Written(r))
        .Chunk(0x00030001, TLeBytes().Raw(std::string(40, 'x')))
        .Append(values);
    const auto bytes = TLeBytes().Chunk(ChunkTag::MapObjects, payload).Bytes();
    TMapObjects back(nullptr, nullptr);
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Get(0)->X, 42);
    EXPECT_EQ(back.Get(1)->Kind, ObjectRaster);
    EXPECT_EQ(back.Get(1)->X, 0);
    EXPECT_EQ(back.Get(2)->Kind, ObjectRaster);
    EXPECT_TRUE(f.Damaged());

    // So is an object chunk too short for its kind: the object is made and
    // stays as it was made.
    TLeBytes shortPayload;
    shortPayload.Append(std::vector<uint8_t>(head.begin() + 8, head.end()));
    for (int i = 0; i < 100; ++i)
        shortPayload.Chunk(ChunkTag::MapObjectRaster + 1, TLeBytes().U32(0));
    const auto tiny = TLeBytes().Chunk(ChunkTag::MapObjects, shortPayload).Bytes();
    TFileBuffer g(tiny);
    EXPECT_EQ(back.ReadFromFile(g, 0), tiny.size());
    EXPECT_EQ(back.Count(), 100);
    EXPECT_EQ(back.Get(99)->Kind, ObjectPolygon);
    EXPECT_TRUE(g.Damaged());
}

TEST(MapObjects, DamagedObjectsDoNotRestartTheLayer)
{
    TMapObjects source(nullptr, nullptr);
    TMapObject& p = *source.Get(source.Add(ObjectPolygon));
    p.AddPoint(1, 2);
    p.AddPoint(3, 4);
    source.Get(source.Add(ObjectPolygon))->AddPoint(7, 7);
    auto bytes = Written(source);
    const size_t headSize = Written(TMapObjects(nullptr, nullptr)).size();
    // Damage the first object's point count: that object fails, the layer goes
    // on after its chunk and keeps the second object.
    bytes[headSize + 8 + 40] = 0xFF;
    bytes[headSize + 8 + 43] = 0x7F;
    TMapObjects back(nullptr, nullptr);
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_TRUE(f.Damaged());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Get(1)->PointCount(), 1);

    // Trailing bytes too few for a tag stop the loop.
    auto tail =
        TLeBytes()
            .Chunk(
                ChunkTag::MapObjects,
                TLeBytes().Append(std::vector<uint8_t>(bytes.begin() + 8, bytes.end())).U8(4).U8(0))
            .Bytes();
    TFileBuffer g(tail);
    EXPECT_EQ(back.ReadFromFile(g, 0), tail.size());
    EXPECT_EQ(back.Count(), 2);

    // A length that runs past the file: clamped to what is there.
    auto cut = Written(source);
    cut.resize(cut.size() - 3);
    TFileBuffer h(cut);
    EXPECT_EQ(back.ReadFromFile(h, 0), cut.size());
    EXPECT_EQ(back.Count(), 2);
    EXPECT_TRUE(h.Damaged());

    // A chunk of another type: the layer stays empty.
    const auto other = Written(TParams());
    TFileBuffer k(other);
    EXPECT_EQ(back.ReadFromFile(k, 0), other.size());
    EXPECT_EQ(back.Count(), 0);
}
