#include "map/Params.h"
#include "map/Chunk.h"
#include "platform/Exceptions.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

TEST(Param, DefinitionChunkBytes)
{
    TParam p(0, "MarkKey", ParamText, "");
    EXPECT_EQ(Written(p),
              TLeBytes()
                  .Chunk(ChunkTag::Param, TLeBytes().I32(0).I32(3).U8(0).ZText("MarkKey").U32(0))
                  .Bytes());
    EXPECT_EQ(Written(p).size(), 33u);

    TParam withDefault(7, "N", ParamInteger, "42");
    withDefault.Flag = 9;
    const auto bytes = Written(withDefault);
    EXPECT_EQ(bytes,
              TLeBytes()
                  .Chunk(ChunkTag::Param, TLeBytes().I32(7).I32(1).U8(9).ZText("N").ZText("42"))
                  .Bytes());
    // Read back into a placeholder, everything including the flag and default returns.
    TParam back(0xFFFFFF, "", 0, "");
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_EQ(Written(back), bytes);
    EXPECT_EQ(back.DefaultSize, 3);
}

TEST(Param, SetDefaultEmptyLeavesNone)
{
    TParam p(1, "x", ParamText, "abc");
    EXPECT_EQ(p.DefaultSize, 4);
    p.SetDefault("");
    EXPECT_EQ(p.DefaultSize, 0);
}

TEST(Params, ByIdProbesTheIndexThenSearches)
{
    TParams defs;
    defs.Add(1, "a", ParamText, "");
    defs.Add(2, "b", ParamText, "");
    defs.Add(3, "c", ParamText, "");
    EXPECT_EQ(defs.ByID(2)->Name, "b");  // index 2 holds id 3: found by the search
    EXPECT_EQ(defs.ByID(1)->Name, "a");
    EXPECT_EQ(defs.ByID(4), nullptr);
    EXPECT_EQ(defs.Get(3), nullptr);
    EXPECT_EQ(defs.Get(-1), nullptr);
    EXPECT_THROW(defs.Delete(3), EListError);
    // A duplicate id: ByID gives the one it meets first.
    defs.Add(2, "b2", ParamText, "");
    EXPECT_EQ(defs.ByID(2)->Name, "b");
    // InitParam keeps a definition present with that id, whatever its name and type.
    defs.InitParam(3, "other", ParamInteger);
    EXPECT_EQ(defs.Count(), 4);
    EXPECT_EQ(defs.ByID(3)->Name, "c");
}

TEST(Params, EmptyListChunkAndReadingReplacesAll)
{
    TParams defs;
    EXPECT_EQ(Written(defs), TLeBytes().U32(ChunkTag::Params).U32(0).Bytes());

    TParams source;
    source.Add(0, "Key", ParamText, "");
    source.Add(5, "Count", ParamInteger, "1");
    const auto bytes = Written(source);
    TParams target;
    target.Add(9, "old", ParamText, "");
    TFileBuffer f(bytes);
    EXPECT_EQ(target.ReadFromFile(f, 0), bytes.size());
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Get(1)->Name, "Count");
    EXPECT_EQ(Written(target), bytes);
}

TEST(Params, ForeignChildLeavesAPlaceholder)
{
    const auto bytes =
        TLeBytes()
            .Chunk(ChunkTag::Params,
                   TLeBytes()
                       .Chunk(ChunkTag::Param, TLeBytes().I32(0).I32(3).U8(0).ZText("A").U32(0))
                       .Chunk(0x00990001, TLeBytes().U32(1)))
            .Bytes();
    TParams defs;
    TFileBuffer f(bytes);
    EXPECT_EQ(defs.ReadFromFile(f, 0), bytes.size());
    ASSERT_EQ(defs.Count(), 2);
    EXPECT_EQ(defs.Get(1)->ID, 0xFFFFFF);
    EXPECT_EQ(defs.Get(1)->Type, 0);
}

class ObjectParamTest : public ::testing::Test {
protected:
    ObjectParamTest()
    {
        Defs.Add(0, "Key", ParamText, "");
        Defs.Add(1, "Count", ParamInteger, "");
        Defs.Add(2, "Ratio", ParamFloat, "");
        Defs.Add(3, "Alt", ParamInteger2, "");
        Defs.Add(4, "Odd", 7, "");
    }
    TParams Defs;
};

TEST_F(ObjectParamTest, ValuesByTypeFromText)
{
    TObjectParam v(&Defs);
    EXPECT_EQ(v.AddValue(99, "x"), -1);  // no definition
    EXPECT_EQ(v.AddValue(4, "x"), -1);   // type outside 1..4
    EXPECT_EQ(v.Count(), 0);
    v.CompleteValues();
    EXPECT_EQ(v.Count(), 4);
    v.CompleteValues();
    EXPECT_EQ(v.Count(), 4);

    struct Case {
        int32_t id;
        const char* set;
        const char* expect;
    };
    const Case cases[] = {
        {1, "12", "12"},
        {1, "12abc", "12"},  // no conversion: unchanged
        {1, "", "0"},
        {1, "  $1F", "31"},
        {1, "0xFFFFFFFF", "-1"},
        {3, "-7", "-7"},
        {2, "0.1", "0.100000001490116"},
        {2, "1.5", "1.5"},
        {2, "abc", "1.5"},
        {2, "1e300", "1.5"},  // beyond single precision: unchanged
        {2, "", "0"},
        {0, "text", "text"},
        {0, "", ""},
    };
    for (const Case& c : cases) {
        v.SetValue(c.id, c.set);
        EXPECT_EQ(v.GetValue(c.id), c.expect) << "id " << c.id << " set '" << c.set << "'";
    }
    EXPECT_EQ(v.GetValue(99), "");
    EXPECT_EQ(v.GetValueByName("Count"), "-1");
    EXPECT_EQ(v.GetValueByName("count"), "");  // names compare case-sensitively
}

TEST_F(ObjectParamTest, GetNameNeedsAValue)
{
    TObjectParam v(&Defs);
    EXPECT_EQ(v.GetName(1), "");
    v.AddValue(1, "5");
    EXPECT_EQ(v.GetName(1), "Count");
    EXPECT_THROW(v.GetID(1), EListError);
    EXPECT_THROW(v.DeleteValue(-1), EListError);
    v.DeleteValue(0);
    EXPECT_EQ(v.GetName(1), "");
}

TEST_F(ObjectParamTest, ValuesChunkBytesAndRoundTrip)
{
    TObjectParam v(&Defs);
    v.AddValue(0, "abc");
    v.SetValue(0, "d");  // shorter text: size follows it
    v.AddValue(1, "-2");
    v.AddValue(2, "1.5");
    const auto expected =
        TLeBytes()
            .Chunk(ChunkTag::ObjectParam,
                   TLeBytes().U32(0).U32(2).Raw("d").U8(0).U32(1).U32(4).I32(-2).U32(2).U32(4).U32(
                       0x3FC00000))
            .Bytes();
    EXPECT_EQ(Written(v), expected);

    TObjectParam back(&Defs);
    TFileBuffer f(expected);
    EXPECT_EQ(back.ReadFromFile(f, 0), expected.size());
    EXPECT_EQ(back.GetValue(0), "d");
    EXPECT_EQ(back.GetValue(2), "1.5");
    EXPECT_EQ(Written(back), expected);
    EXPECT_FALSE(f.Damaged());
}

TEST_F(ObjectParamTest, ThreeShortTextsMakeA37ByteChunk)
{
    TParams defs;
    defs.Add(0, "a", ParamText, "");
    defs.Add(1, "b", ParamText, "");
    defs.Add(2, "c", ParamText, "");
    TObjectParam v(&defs);
    v.AddValue(0, "x");
    v.AddValue(1, "y");
    v.AddValue(2, "");
    EXPECT_EQ(Written(v).size(), 37u);
}

TEST_F(ObjectParamTest, DamagedValuesKeepWhatWasRead)
{
    // A value of an unknown id ends the reading: the values before it stay and
    // the reader fails.
    const auto bytes =
        TLeBytes()
            .Chunk(ChunkTag::ObjectParam,
                   TLeBytes().U32(1).U32(4).I32(5).U32(77).U32(4).I32(6).U32(1).U32(4).I32(7))
            .Bytes();
    TObjectParam v(&Defs);
    TFileBuffer f(bytes);
    EXPECT_EQ(v.ReadFromFile(f, 0), 0u);
    EXPECT_EQ(v.Count(), 1);
    EXPECT_EQ(v.GetValue(1), "5");
    EXPECT_TRUE(f.Damaged());

    // A size that runs past the chunk: nothing is allocated for it.
    const auto huge = TLeBytes()
                          .Chunk(ChunkTag::ObjectParam, TLeBytes().U32(0).U32(0xFFFFFFF0).Raw("ab"))
                          .Bytes();
    TFileBuffer g(huge);
    EXPECT_EQ(v.ReadFromFile(g, 0), 0u);
    EXPECT_EQ(v.Count(), 0);

    // A number stored with a size other than 4 takes the bytes there and steps
    // over the rest.
    const auto odd =
        TLeBytes()
            .Chunk(ChunkTag::ObjectParam,
                   TLeBytes().U32(1).U32(6).I32(9).U8(1).U8(2).U32(0).U32(2).Raw("q").U8(0))
            .Bytes();
    TFileBuffer h(odd);
    EXPECT_EQ(v.ReadFromFile(h, 0), odd.size());
    EXPECT_EQ(v.GetValue(1), "9");
    EXPECT_EQ(v.GetValue(0), "q");
}

TEST_F(ObjectParamTest, ForeignChunkEmptiesAndSkips)
{
    TObjectParam v(&Defs);
    v.AddValue(1, "3");
    const auto bytes =
        TLeBytes().Chunk(ChunkTag::Params, TLeBytes().U32(1).U32(2)).U32(0xAA).Bytes();
    TFileBuffer f(bytes);
    EXPECT_EQ(v.ReadFromFile(f, 0), 16u);
    EXPECT_EQ(v.Count(), 0);
}

TEST(Params, DocumentNamesAreFoundByName)
{
    TParams defs;
    defs.InitParam(1, "Map name");
    defs.InitParam(2, "Autor");
    defs.InitParam(3, "Scale");
    TObjectParam v(&defs);
    v.CompleteValues();
    v.SetValue(1, "m");
    v.SetValue(2, "a");
    v.SetValue(3, "s");
    EXPECT_EQ(v.GetValueByName("Map name"), "m");
    EXPECT_EQ(v.GetValueByName("Autor"), "a");
    EXPECT_EQ(v.GetValueByName("Scale"), "s");
}
