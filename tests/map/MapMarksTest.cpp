#include "map/MapMarks.h"
#include "map/Chunk.h"
#include "platform/Exceptions.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

namespace {

struct TSizes {
    int minX, minY, maxX, maxY, w, h, ew, eh;
};

TSizes SizesOf(const TMapMark& m)
{
    TSizes s{};
    m.GetExtents(s.minX, s.minY, s.maxX, s.maxY);
    m.GetSize(s.w, s.h);
    m.GetExtentSize(s.ew, s.eh);
    return s;
}

}  // namespace

TEST(MapMark, SizesAndExtents)
{
    TMapMarks lib;
    TMapMark& empty = *lib.Get(lib.Add());
    int w = 0, h = 0;
    empty.GetSize(w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(1, 1));
    empty.GetExtentSize(w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(1, 1));

    TMapMark& line = *lib.Get(lib.Add());
    line.AddPrimitive(MarkLine, 2, 3, 10, 7, 0, 0, 0, 0, 0, -1, 1);
    TSizes s = SizesOf(line);
    EXPECT_EQ(std::tuple(s.minX, s.minY, s.maxX, s.maxY), std::tuple(2, 3, 10, 7));
    EXPECT_EQ(std::tuple(s.w, s.h, s.ew, s.eh), std::tuple(12, 10, 8, 4));

    // The maxima start at 0: a mark wholly left of and above its origin.
    TMapMark& neg = *lib.Get(lib.Add());
    neg.AddPrimitive(MarkRectangle, -10, -10, -2, -4, 0, 0, 0, 0, 0, 0, 1);
    s = SizesOf(neg);
    EXPECT_EQ(std::tuple(s.w, s.h, s.ew, s.eh), std::tuple(-10, -10, 10, 10));

    // A triangle's unused fourth point widens the extents; an arc's points 3 and 4 do not.
    TMapMark& tri = *lib.Get(lib.Add());
    tri.AddPrimitive(MarkTriangle, 0, 0, 4, 0, 0, 4, 100, 100, 0, 0, 1);
    s = SizesOf(tri);
    EXPECT_EQ(std::tuple(s.maxX, s.maxY), std::tuple(100, 100));
    TMapMark& arc = *lib.Get(lib.Add());
    arc.AddPrimitive(MarkArc, 0, 0, 10, 10, 50, 50, -50, -50, 0, -1, 1);
    s = SizesOf(arc);
    EXPECT_EQ(std::tuple(s.minX, s.minY, s.maxX, s.maxY), std::tuple(0, 0, 10, 10));
    EXPECT_EQ(std::pair(s.w, s.h), std::pair(10, 10));

    // A size of exactly zero becomes 1.
    TMapMark& dot = *lib.Get(lib.Add());
    dot.AddPrimitive(MarkLine, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1);
    s = SizesOf(dot);
    EXPECT_EQ(std::tuple(s.w, s.h, s.ew, s.eh), std::tuple(1, 5, 1, 5));
}

TEST(MapMark, HitTests)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkLine, 0, 0, 20, 0, 0, 0, 0, 0, 0, -1, 1);                // 0
    m.AddPrimitive(MarkRectangle, 30, 0, 40, 10, 0, 0, 0, 0, 0, 0, 1);          // 1
    m.AddPrimitive(MarkEllipse, 50, 0, 70, 20, 0, 0, 0, 0, 0, 0, 1);            // 2
    m.AddPrimitive(MarkTriangle, 80, 0, 90, 0, 80, 10, 200, 200, 0, 0, 1);      // 3
    m.AddPrimitive(MarkQuadrangle, 100, 0, 110, 0, 110, 10, 100, 10, 0, 0, 1);  // 4
    m.AddPrimitive(9, 0, 0, 300, 300, 0, 0, 0, 0, 0, 0, 1);                     // 5: never hit

    struct Case {
        int x, y, expect;
    };
    const Case cases[] = {
        {10, 0, -1}, {2, 2, 0},      {-3, -3, 0},  {3, 3, -1},
        {22, 1, 0},                                               // line: end squares only
        {30, 0, 1},  {39, 9, 1},     {40, 5, -1},  {35, 10, -1},  // rectangle: right/bottom out
        {60, 10, 2}, {50, 0, -1},    {69, 19, -1},                // ellipse: corners out
        {81, 1, 3},  {89, 9, -1},                                 // triangle
        {105, 5, 4}, {200, 200, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.HitTest(c.x, c.y), c.expect) << c.x << "," << c.y;

    // Later primitives lie over earlier ones.
    m.AddPrimitive(MarkRectangle, 0, -5, 120, 5, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(m.HitTest(2, 2), 6);

    // Handles: the fourth point of a triangle is none, that of a quadrangle is.
    EXPECT_EQ(m.HitTestHandles(200, 200), -1);
    EXPECT_EQ(m.HitTestHandles(100, 10), 4);
    EXPECT_EQ(m.HitTestHandles(80, 10), 3);
    EXPECT_EQ(m.HitTestHandles(300, 300), 5);  // points 1 and 2 of any kind count
}

TEST(MapMark, PrimitiveAccessors)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkLine, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    EXPECT_EQ(m.GetPrimitive(0), (TMarkPrimitive{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_THROW(m.GetPrimitive(1), EListError);
    m.DeletePrimitive(5);
    m.DeletePrimitive(-1);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_THROW(lib.Get(1), EListError);
    lib.Delete(7);
    EXPECT_EQ(lib.Count(), 1);
}

TEST(MapMark, ChunkBytes)
{
    TMapMarks lib;
    TMapMark& empty = *lib.Get(lib.Add());
    // 8 + count + a values chunk of three empty texts (8 + 3 * 9).
    EXPECT_EQ(Written(empty).size(), 47u);

    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkArc, -1, 2, 3, 4, 5, 6, 7, 8, -1, 0x123456, 2);
    m.Values.SetValue(MarkNameID, "A");
    TLeBytes prim;
    for (int32_t v : {6, -1, 2, 3, 4, 5, 6, 7, 8, -1, 0x123456, 2})
        prim.I32(v);
    const auto values = TLeBytes().Chunk(
        ChunkTag::ObjectParam, TLeBytes().U32(0).ZText("").U32(1).ZText("A").U32(2).ZText(""));
    const auto expected = TLeBytes().Chunk(
        ChunkTag::MapMark, TLeBytes().U32(1).Append(prim.Bytes()).Append(values.Bytes()));
    EXPECT_EQ(Written(m), expected.Bytes());
}

TEST(MapMarks, LibraryRoundTripAndNaming)
{
    TMapMarks lib;
    for (int i = 0; i < 3; ++i)
        lib.Get(lib.Add())->AddPrimitive(MarkRectangle, i, i, 10, 10, 0, 0, 0, 0, 0, 0, 1);
    lib.Get(1)->Values.SetValue(MarkNameID, "Switch");
    lib.Params->Add(7, "Extra", ParamInteger, "");
    const auto bytes = Written(lib);

    TMapMarks back;
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Params->Count(), 4);
    // Marks without a name are named after their index; a named mark keeps its name.
    EXPECT_EQ(back.Get(0)->Values.GetValue(MarkNameID), "Mark_0");
    EXPECT_EQ(back.Get(1)->Values.GetValue(MarkNameID), "Switch");
    EXPECT_EQ(back.Get(2)->Values.GetValue(MarkNameID), "Mark_2");
    EXPECT_EQ(back.Get(2)->GetPrimitive(0).X1, 2);
    EXPECT_FALSE(f.Damaged());
    // Reading gave the names; the next write keeps them and is otherwise the same.
    const auto again = Written(back);
    TMapMarks third;
    TFileBuffer g(again);
    third.ReadFromFile(g, 0);
    EXPECT_EQ(Written(third), again);
}

TEST(MapMarks, OlderChunkKeepsTheDefinitions)
{
    TMapMarks lib;
    lib.Params->Add(9, "Held", ParamText, "");
    const auto mark = Written(*lib.Get(lib.Add()));
    const auto bytes = TLeBytes().Chunk(ChunkTag::MapMarksV1, TLeBytes().Append(mark)).Bytes();
    lib.Params->Delete(1);  // MarkName goes; reading adds it back
    TFileBuffer f(bytes);
    EXPECT_EQ(lib.ReadFromFile(f, 0), bytes.size());
    EXPECT_EQ(lib.Count(), 1);
    EXPECT_NE(lib.Params->ByID(9), nullptr);
    ASSERT_NE(lib.Params->ByID(MarkNameID), nullptr);
    EXPECT_EQ(lib.Params->ByID(MarkNameID)->Name, "MarkName");
}

TEST(MapMarks, ForeignMarkChunkStillMakesAMark)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkLine, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1);
    const auto defs = Written(*lib.Params);
    const auto bytes =
        TLeBytes()
            .Chunk(ChunkTag::MapMarks, TLeBytes()
                                           .Append(defs)
                                           .Append(Written(m))
                                           .Chunk(0x00990001, TLeBytes().U32(1).U32(2).U32(3)))
            .Bytes();
    TMapMarks back;
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Get(1)->Count(), 0);
    EXPECT_EQ(back.Get(1)->Values.GetValue(MarkNameID), "Mark_1");
}

TEST(MapMarks, DamagedChunksStopCleanly)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkLine, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1);
    const auto defs = Written(*lib.Params);

    // A primitive count far beyond the chunk: nothing is allocated for it, the
    // library goes on after that mark's chunk.
    const auto badCount =
        TLeBytes().Chunk(ChunkTag::MapMark, TLeBytes().U32(0x10000000).U32(1).U32(2));
    const auto bytes =
        TLeBytes()
            .Chunk(ChunkTag::MapMarks,
                   TLeBytes().Append(defs).Append(badCount.Bytes()).Append(Written(m)))
            .Bytes();
    TMapMarks back;
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Get(0)->Count(), 0);
    EXPECT_EQ(back.Get(1)->Count(), 1);
    EXPECT_TRUE(f.Damaged());

    // A mark whose length runs past the library: clamped, the library ends there.
    auto cut =
        TLeBytes().Chunk(ChunkTag::MapMarks, TLeBytes().Append(defs).Append(Written(m))).Bytes();
    cut.resize(cut.size() - 10);
    TFileBuffer g(cut);
    EXPECT_EQ(back.ReadFromFile(g, 0), cut.size());
    EXPECT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0)->Count(), 1);
    EXPECT_TRUE(g.Damaged());

    // A header that does not fit at all fails the read.
    TFileBuffer h(std::vector<uint8_t>{2, 0, 0x13, 0});
    EXPECT_EQ(back.ReadFromFile(h, 0), 0u);
    EXPECT_EQ(back.Count(), 0);
}

TEST(MapMark, ValuesReadOnlyWhenTheChunkHasRoomForThem)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.Values.SetValue(MarkKeyID, "kept");
    const auto bytes = TLeBytes().Chunk(ChunkTag::MapMark, TLeBytes().U32(0)).Bytes();
    TFileBuffer f(bytes);
    EXPECT_EQ(m.ReadFromFile(f, 0), 12u);
    EXPECT_EQ(m.Values.GetValue(MarkKeyID), "kept");
}
