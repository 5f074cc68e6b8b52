#include "map/MapScript.h"
#include "map/Chunk.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

namespace {

// A script text: u32 count and the characters, no zero.
TLeBytes Text(const std::string& s) { return TLeBytes().U32(uint32_t(s.size())).Raw(s); }

uint32_t IconColour(int x, int y) { return 0x00A00000u | uint32_t(x) << 8 | uint32_t(y); }

void FillIcon(TMapMenuItem& item)
{
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            item.SetPixel(x, y, IconColour(x, y));
}

// A chain of items, each the only sub-item of the one before, as one run of
// bytes built in linear time (33 bytes a level: header, Reserved, four empty
// texts, flag, count).
std::vector<uint8_t> NestedItems(uint32_t levels)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(levels) * 33);
    auto put = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(v >> (8 * k)));
    };
    for (uint32_t i = 0; i < levels; ++i) {
        put(ChunkTag::MapMenuItem);
        put((levels - i) * 33 - 8);
        for (int k = 0; k < 5; ++k)
            put(0);  // Reserved and the four texts
        out.push_back(0);
        put(i + 1 < levels ? 1 : 0);
    }
    return out;
}

int Depth(const TMapMenuItem* item)
{
    int depth = 0;
    for (; item; item = item->Get(0))
        ++depth;
    return depth;
}

void BuildRich(TMapScriptData& s)
{
    TMapMenu& file = *s.Menus.Get(s.Menus.Add());
    file.Name = "\xD4\xE0\xE9\xEB";  // 1251 bytes
    TMapMenuItem& open = *file.Get(file.Add("Open"));
    open.Text1 = "a";
    open.Text3 = std::string("a\0b", 3);
    open.Text4 = "cmd:open";
    open.Reserved = -2;
    FillIcon(open);
    TMapMenuItem& recent = *open.Get(open.Add("Recent"));
    recent.SetPixel(15, 0, 0xFFFFFFFF);
    recent.Get(recent.Add("One"))->Text4 = "x";
    recent.Add("Two");
    file.Add("");
    s.Menus.Add();  // "New menu", no items

    s.Functions.Reserved = 0x12345678;
    s.Functions.Get(s.Functions.Add("Run"))->Text1 = "body";
    s.Functions.Get(s.Functions.Add("Stop"))->Text2 = "z";
    s.Functions.Get(s.Functions.Add("Other"))->Name = "Run";  // a repeat, as files bring
    s.Functions.Add("");
}

}  // namespace

TEST(MapScript, ChunkSizes)
{
    TMapScriptData empty;
    EXPECT_EQ(Written(empty),
              TLeBytes()
                  .Chunk(ChunkTag::MapScriptData,
                         TLeBytes()
                             .Chunk(ChunkTag::MapMenus, TLeBytes().U32(0))
                             .Chunk(ChunkTag::MapFunctions, TLeBytes().U32(0).U32(0)))
                  .Bytes());
    EXPECT_EQ(Written(empty).size(), 36u);

    TMapMenu menu;
    EXPECT_EQ(Written(menu).size(), 24u);
    TMapMenuItem item("abcd");
    EXPECT_EQ(Written(item).size(), 37u);
    item.SetPixel(0, 0, 0);
    EXPECT_EQ(Written(item).size(), 1061u);
    TMapFunction function("f");
    EXPECT_EQ(Written(function).size(), 21u);
}

TEST(MapScript, ItemBytesAndReadBack)
{
    TMapMenuItem item("two");
    item.Text1 = "one";
    item.Text3 = "three";
    item.Text4 = "four";
    item.Reserved = -7;
    FillIcon(item);
    item.Add("sub");

    TLeBytes icon;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            icon.U32(IconColour(x, y));
    const auto sub = TLeBytes().Chunk(
        ChunkTag::MapMenuItem,
        TLeBytes().I32(0).Append(Text("sub").Bytes()).U32(0).U32(0).U32(0).U8(0).U32(0));
    const auto expected = TLeBytes().Chunk(ChunkTag::MapMenuItem, TLeBytes()
                                                                      .I32(-7)
                                                                      .Append(Text("two").Bytes())
                                                                      .Append(Text("three").Bytes())
                                                                      .Append(Text("one").Bytes())
                                                                      .Append(Text("four").Bytes())
                                                                      .U8(1)
                                                                      .Append(icon.Bytes())
                                                                      .U32(1)
                                                                      .Append(sub.Bytes()));
    ASSERT_EQ(Written(item), expected.Bytes());

    // Read into an item that holds other sub-items and no icon.
    TMapMenuItem back;
    back.Add("old");
    back.Add("older");
    TFileBuffer f = expected.File();
    EXPECT_EQ(back.ReadFromFile(f, 0), expected.Size());
    EXPECT_FALSE(f.Damaged());
    EXPECT_EQ(std::tuple(back.Text1, back.Text2, back.Text3, back.Text4, back.Reserved),
              std::tuple("one", "two", "three", "four", -7));
    ASSERT_TRUE(back.Icon);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(back.GetPixel(x, y), IconColour(x, y)) << x << "," << y;
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0)->Text2, "sub");
    EXPECT_FALSE(back.Get(0)->Icon);

    // Any flag with bit 0 set carries an icon; without it, none.
    for (uint8_t flag : {uint8_t(0x03), uint8_t(0x02)}) {
        auto bytes = expected.Bytes();
        bytes[8 + 4 + 7 + 9 + 7 + 8] = flag;
        TFileBuffer g(bytes);
        back.ReadFromFile(g, 0);
        EXPECT_EQ(bool(back.Icon), (flag & 1) != 0);
    }
}

TEST(MapScript, ListOperations)
{
    TMapMenuItem item;
    EXPECT_EQ(item.Add("a"), 0);
    EXPECT_EQ(item.Add("b"), 1);
    EXPECT_EQ(item.Add("c"), 2);
    item.Get(1)->Add("deep");
    item.Delete(1);
    item.Delete(-1);
    item.Delete(2);
    ASSERT_EQ(item.Count(), 2);
    EXPECT_EQ(item.Get(1)->Text2, "c");
    EXPECT_EQ(item.Get(2), nullptr);
    EXPECT_EQ(item.Get(-1), nullptr);
    EXPECT_EQ(item.GetPixel(0, 0), 0u);
    item.SetPixel(16, 0, 1);
    item.SetPixel(0, -1, 1);
    EXPECT_FALSE(item.Icon);  // out-of-range pixels create nothing

    TMapMenus menus;
    EXPECT_EQ(menus.Add(), 0);
    EXPECT_EQ(menus.Get(0)->Name, "New menu");
    EXPECT_EQ(menus.Get(0)->Add("x"), 0);
    menus.Get(0)->Delete(1);
    EXPECT_EQ(menus.Get(0)->Count(), 1);
    EXPECT_EQ(menus.Get(0)->Get(1), nullptr);
    menus.Delete(1);
    EXPECT_EQ(menus.Count(), 1);
    menus.Delete(0);
    EXPECT_EQ(menus.Count(), 0);
    EXPECT_EQ(menus.Get(0), nullptr);

    TMapFunctions functions;
    EXPECT_EQ(functions.Add("Run"), 0);
    EXPECT_EQ(functions.Add("Run"), -1);
    EXPECT_EQ(functions.Count(), 1);
    EXPECT_EQ(functions.Add("run"), 1);  // case-sensitive
    EXPECT_EQ(functions.IndexOf("run"), 1);
    EXPECT_EQ(functions.IndexOf("RUN"), -1);
    EXPECT_EQ(functions.Get(1)->Text1, "");
    functions.Delete(0);
    functions.Delete(5);
    ASSERT_EQ(functions.Count(), 1);
    EXPECT_EQ(functions.Get(0)->Name, "run");
    EXPECT_EQ(functions.Get(1), nullptr);
}

TEST(MapScript, RichRoundTrip)
{
    TMapScriptData s;
    BuildRich(s);
    const auto bytes = Written(s);

    TMapScriptData back;
    back.Menus.Add();  // replaced by the read
    back.Functions.Add("Gone");
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_FALSE(f.Damaged());
    EXPECT_EQ(Written(back), bytes);

    ASSERT_EQ(back.Menus.Count(), 2);
    const TMapMenu& menu = *back.Menus.Get(0);
    EXPECT_EQ(menu.Name, "\xD4\xE0\xE9\xEB");
    ASSERT_EQ(menu.Count(), 2);
    const TMapMenuItem& open = *menu.Get(0);
    EXPECT_EQ(open.Text3, std::string("a\0b", 3));
    EXPECT_EQ(open.Reserved, -2);
    EXPECT_EQ(open.GetPixel(3, 5), IconColour(3, 5));
    const TMapMenuItem& recent = *open.Get(0);
    EXPECT_EQ(recent.GetPixel(15, 0), 0xFFFFFFFFu);
    EXPECT_EQ(recent.GetPixel(0, 15), 0u);
    ASSERT_EQ(recent.Count(), 2);
    EXPECT_EQ(recent.Get(0)->Text4, "x");
    EXPECT_FALSE(recent.Get(1)->Icon);

    // Repeated and empty names come back as they were written.
    ASSERT_EQ(back.Functions.Count(), 4);
    EXPECT_EQ(back.Functions.Reserved, 0x12345678);
    EXPECT_EQ(back.Functions.Get(2)->Name, "Run");
    EXPECT_EQ(back.Functions.IndexOf("Run"), 0);
    EXPECT_EQ(back.Functions.Get(0)->Text1, "body");
    EXPECT_EQ(back.Functions.Get(3)->Name, "");
    EXPECT_EQ(back.Functions.Add("Run"), -1);
}

TEST(MapScript, NestingDepthIsBounded)
{
    struct Case {
        uint32_t levels;
        bool damaged;
    };
    for (const Case c :
         {Case{MaxMenuItemDepth, false}, Case{MaxMenuItemDepth + 1, true}, Case{200000, true}}) {
        const auto bytes =
            TLeBytes()
                .Chunk(ChunkTag::MapMenu,
                       TLeBytes().Append(Text("m").Bytes()).U32(1).Append(NestedItems(c.levels)))
                .Bytes();
        TMapMenu menu;
        TFileBuffer f(bytes);
        EXPECT_EQ(menu.ReadFromFile(f, 0), bytes.size()) << c.levels;
        EXPECT_EQ(f.Damaged(), c.damaged) << c.levels;
        EXPECT_EQ(Depth(menu.Get(0)), MaxMenuItemDepth) << c.levels;
        if (!c.damaged) {
            EXPECT_EQ(Written(menu), bytes);
        }
    }
}

TEST(MapScript, ForeignChildrenStayAsCreated)
{
    const auto foreign = TLeBytes().Chunk(ChunkTag::MapMark, TLeBytes().U32(1).U32(2)).Bytes();
    TMapMenu m2;
    m2.Name = "M2";
    const auto menus =
        TLeBytes()
            .Chunk(ChunkTag::MapMenus, TLeBytes().U32(2).Append(foreign).Append(Written(m2)))
            .Bytes();
    TMapMenus back;
    TFileBuffer f(menus);
    EXPECT_EQ(back.ReadFromFile(f, 0), menus.size());
    // The foreign chunk's content is not kept: damage, with its place kept.
    EXPECT_TRUE(f.Damaged());
    EXPECT_EQ(f.DamageOffset(), 12u);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Get(0)->Name, "New menu");
    EXPECT_EQ(back.Get(1)->Name, "M2");

    TMapFunction run("Run");
    const auto functions = TLeBytes()
                               .Chunk(ChunkTag::MapFunctions,
                                      TLeBytes().U32(9).U32(2).Append(foreign).Append(Written(run)))
                               .Bytes();
    TMapFunctions fback;
    TFileBuffer g(functions);
    EXPECT_EQ(fback.ReadFromFile(g, 0), functions.size());
    ASSERT_EQ(fback.Count(), 2);
    EXPECT_EQ(fback.Get(0)->Name, "");
    EXPECT_EQ(fback.Get(1)->Name, "Run");

    TMapMenuItem item("i");
    item.Add("kept");
    const auto items = TLeBytes()
                           .Chunk(ChunkTag::MapMenuItem, TLeBytes()
                                                             .I32(0)
                                                             .Append(Text("i").Bytes())
                                                             .U32(0)
                                                             .U32(0)
                                                             .U32(0)
                                                             .U8(0)
                                                             .U32(2)
                                                             .Append(foreign)
                                                             .Append(Written(*item.Get(0))))
                           .Bytes();
    TMapMenuItem iback;
    TFileBuffer h(items);
    EXPECT_EQ(iback.ReadFromFile(h, 0), items.size());
    ASSERT_EQ(iback.Count(), 2);
    EXPECT_EQ(iback.Get(0)->Text2, "");
    EXPECT_EQ(iback.Get(1)->Text2, "kept");
    EXPECT_TRUE(h.Damaged() && g.Damaged());
}

TEST(MapScript, DamagedChunksStopCleanly)
{
    TMapMenu one;
    one.Name = "One";
    const auto menu = Written(one);
    auto menus = [&](uint32_t count, const std::vector<uint8_t>& children) {
        return TLeBytes().Chunk(ChunkTag::MapMenus, TLeBytes().U32(count).Append(children)).Bytes();
    };

    // A count beyond the bytes of the chunk: nothing allocated, the read fails.
    {
        const auto bytes = menus(0xFFFFFFFF, menu);
        TMapMenus back;
        TFileBuffer f(bytes);
        EXPECT_EQ(back.ReadFromFile(f, 0), 0u);
        EXPECT_EQ(back.Count(), 0);
        EXPECT_TRUE(f.Damaged());
    }
    // A count beyond the children that follow: those present are kept.
    {
        const auto bytes = menus(2, menu);
        TMapMenus back;
        TFileBuffer f(bytes);
        EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.Get(0)->Name, "One");
        EXPECT_TRUE(f.Damaged());
    }
    // A child that fails (a text longer than its chunk): the list goes on after it.
    {
        const auto bad =
            TLeBytes().Chunk(ChunkTag::MapMenu, TLeBytes().U32(1000).Raw("xy").U32(0)).Bytes();
        auto children = bad;
        children.insert(children.end(), menu.begin(), menu.end());
        const auto bytes = menus(2, children);
        TMapMenus back;
        TFileBuffer f(bytes);
        EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
        ASSERT_EQ(back.Count(), 2);
        EXPECT_EQ(back.Get(1)->Name, "One");
        EXPECT_TRUE(f.Damaged());
    }
    // Script data without its functions chunk: the menus are kept.
    {
        const auto bytes =
            TLeBytes().Chunk(ChunkTag::MapScriptData, TLeBytes().Append(menus(1, menu))).Bytes();
        TMapScriptData back;
        back.Functions.Add("Gone");
        TFileBuffer f(bytes);
        EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
        EXPECT_EQ(back.Menus.Count(), 1);
        EXPECT_EQ(back.Functions.Count(), 0);
        EXPECT_TRUE(f.Damaged());
    }
    // Every truncation of a rich chunk reads without crashing, within the bytes,
    // and is reported as damage.
    TMapScriptData rich;
    BuildRich(rich);
    const auto whole = Written(rich);
    for (size_t n = 0; n < whole.size(); ++n) {
        TFileBuffer f(std::vector<uint8_t>(whole.begin(), whole.begin() + n));
        TMapScriptData back;
        const uint32_t end = back.ReadFromFile(f, 0);
        ASSERT_LE(end, n);
        ASSERT_TRUE(f.Damaged()) << n;
    }
}
