#include "map/Chunk.h"
#include "platform/Cp1251.h"

#include "DamagedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Chunk, WriterPatchesLengthAndReaderClampsToFile)
{
    TFileBuffer f;
    TChunkWriter w(f, 0, 0x00120001);
    w.U32(7);
    w.Text("ab", true);
    EXPECT_EQ(w.Finish(), 8u + 4 + 4 + 3);
    EXPECT_EQ(f.Size(), 19u);

    // A length that runs past the file is clamped to the file's end.
    TFileBuffer g(std::vector<uint8_t>{1, 0, 0x12, 0, 0xFF, 0xFF, 0, 0, 9});
    TChunkReader r(g, 0);
    EXPECT_EQ(r.End(), 9u);
    EXPECT_TRUE(g.Damaged());
}

namespace {

// A list read into a fresh collection of its kind: the names of its elements
// (as DamagedFiles.h names them), what the buffer says, and the collection
// written back.
struct TListRead {
    std::vector<std::string> Names;
    bool Damaged = false;
    uint64_t DamageOffset = 0;
    std::string DamageText;
    uint64_t Charged = 0, Budget = 0;
    std::vector<uint8_t> Written;
};

TListRead ReadList(TListKind kind, const std::vector<uint8_t>& bytes)
{
    TListRead out;
    TFileBuffer f(bytes);
    TMapDocument doc;
    const auto read = [&](auto& list, auto name) {
        EXPECT_EQ(list.ReadFromFile(f, 0), bytes.size()) << ListName(kind);
        for (int i = 0; i < list.Count(); ++i)
            out.Names.push_back(name(i));
        out.Written = Written(list);
    };
    switch (kind) {
    case TListKind::Params: {
        TParams defs;
        read(defs, [&](int i) { return defs.Get(i)->Name; });
        break;
    }
    case TListKind::Objects: {
        TMapObjects layer(nullptr, nullptr);
        read(layer, [&](int i) { return layer.Get(i)->Values.GetValue(ObjectNameID); });
        break;
    }
    case TListKind::Marks:
        read(*doc.Marks, [&](int i) { return doc.Marks->Get(i)->Values.GetValue(MarkNameID); });
        break;
    case TListKind::Lines: {
        TMapComms& level = *doc.ElementLibrary->Get(doc.ElementLibrary->Add());
        read(level, [&](int i) { return level.Get(i)->Values.GetValue(CommNameID); });
        break;
    }
    case TListKind::Levels:
        read(*doc.ElementLibrary,
             [&](int i) { return doc.ElementLibrary->Get(i)->Values.GetValue(LevelNameID); });
        break;
    case TListKind::Pages:
        read(*doc.Pages, [&](int i) { return doc.Pages->Get(i)->Values.GetValue(PageNameID); });
        break;
    case TListKind::Menus: {
        TMapMenus menus;
        read(menus, [&](int i) { return menus.Get(i)->Name; });
        break;
    }
    case TListKind::MenuItems: {
        TMapMenu menu;
        read(menu, [&](int i) { return menu.Get(i)->Text2; });
        break;
    }
    default: {
        TMapFunctions functions;
        read(functions, [&](int i) { return functions.Get(i)->Name; });
        break;
    }
    }
    out.Damaged = f.Damaged();
    out.DamageOffset = f.DamageOffset();
    out.DamageText = f.DamageText();
    out.Charged = f.ModelCharged();
    out.Budget = f.ModelBudget();
    return out;
}

// The name an element made for a chunk of another type reads with: the one
// it was made with (an unnamed mark is named after its index on reading).
std::string MadeName(TListKind kind)
{
    switch (kind) {
    case TListKind::Marks: return "Mark_1";
    case TListKind::Pages: return "New page";
    case TListKind::Menus: return "New menu";
    default: return "";
    }
}

}  // namespace

// Every child chunk of a list makes one element, whatever its type or size, so
// that the elements after it keep their indices; its content is lost, which is
// damage. Written back and read again, the elements are the same, and sound.
TEST(ChunkLists, EveryChildChunkMakesAnElement)
{
    const std::vector<uint8_t> foreign[] = {
        ForeignChunk(),
        TLeBytes().Chunk(ChunkTag::ObjectParam, TLeBytes().Raw(std::string(40, 'x'))).Bytes()};
    for (TListKind kind : ListKinds) {
        for (const auto& chunk : foreign) {
            const std::string what = std::string(ListName(kind)) + ", a chunk of " +
                                     std::to_string(chunk.size()) + " bytes";
            const TListRead first = ReadList(kind, ListWithChunks(kind, {"A", "B"}, 1, chunk));
            EXPECT_EQ(first.Names, (std::vector<std::string>{"A", MadeName(kind), "B"})) << what;
            EXPECT_TRUE(first.Damaged) << what;
            EXPECT_EQ(first.DamageOffset, ListChunk(kind, {"A"}).size()) << what;

            const TListRead second = ReadList(kind, first.Written);
            EXPECT_EQ(second.Names, first.Names) << what;
            EXPECT_FALSE(second.Damaged) << what << ": " << second.DamageText;
            EXPECT_EQ(second.Written, first.Written) << what;
        }
    }
}

// A list of nothing but bare chunk headers makes an element for each until the
// elements would pass the load's memory budget, and stops there, damaged.
TEST(ChunkLists, BareChunksAreElementsUntilTheMemoryBudget)
{
    for (TListKind kind : ListKinds) {
        const TListRead few = ReadList(kind, ListOfBareChunks(kind, 100));
        ASSERT_EQ(few.Names.size(), 100u) << ListName(kind);
        for (size_t i = 0; i < few.Names.size(); ++i)
            EXPECT_EQ(few.Names[i],
                      kind == TListKind::Marks ? "Mark_" + std::to_string(i) : MadeName(kind))
                << ListName(kind);

        // When the list stops early, what is left of the budget pays for no
        // further element (the dearest, a page, costs 1536 bytes).
        const int n = 20000;
        const TListRead many = ReadList(kind, ListOfBareChunks(kind, n));
        EXPECT_TRUE(many.Damaged);
        EXPECT_LE(many.Charged, many.Budget) << ListName(kind);
        if (many.Names.size() < size_t(n))
            EXPECT_LT(many.Budget - many.Charged, ModelCost::MapPage) << ListName(kind);
    }
    // 20000 bare page chunks make exactly the pages that the budget of their
    // 160008 bytes pays for.
    const TListRead pages = ReadList(TListKind::Pages, ListOfBareChunks(TListKind::Pages, 20000));
    EXPECT_EQ(pages.Budget,
              160008u * TFileBuffer::ModelBytesPerFileByte + TFileBuffer::ModelBytesAllowance);
    EXPECT_EQ(pages.Names.size(), pages.Budget / ModelCost::MapPage);
}

// A counted run ends at a chunk that is no element of it: the count is
// damage, and the chunk is read by the reader that comes next.
TEST(ChunkRuns, ARunEndsAtAChunkThatIsNoElementOfIt)
{
    {
        size_t statesAt = 0;
        const auto bytes = LineWithOneNodeTooMany(&statesAt);
        auto doc = MakeRichDocument();
        TMapComms& level = *doc->ElementLibrary->Get(0);
        const TMapComm& sound = *level.Get(0);
        TMapComm& line = *level.Get(level.Add(0));
        TFileBuffer f(bytes);
        EXPECT_EQ(line.ReadFromFile(f, 0), bytes.size());
        EXPECT_EQ(line.NodeCount(), 2);  // no node at (0, 0) for the count's third
        EXPECT_EQ(line.GetNode(1)->X, sound.GetNode(1)->X);
        EXPECT_EQ(line.Status->Count(), 2);
        EXPECT_EQ(line.Values.GetValue(CommCaptionID), "Q1");
        EXPECT_TRUE(f.Damaged());
        EXPECT_EQ(f.DamageOffset(), statesAt);
        EXPECT_EQ(
            FromCp1251(f.DamageText()),
            QString::fromUtf8(u8"узлы линии: записано 3, найдено 2, дальше фрагмент 0x00140001"));
        // Written back, the count is the nodes'.
        auto fixed = bytes;
        PutU32(fixed, 36, 2);
        EXPECT_EQ(Written(line), fixed);
    }
    {
        size_t levelsAt = 0;
        const auto bytes = PageWithOneLayerTooMany(&levelsAt);
        TMapDocument doc;
        TMapPage page(&doc);
        TFileBuffer f(bytes);
        EXPECT_EQ(page.ReadFromFile(f, 0), bytes.size());
        ASSERT_EQ(page.LayerCount(), 1);
        EXPECT_EQ(page.GetLayer(0)->Values.GetValue(LayerNameID), "L");
        ASSERT_EQ(page.Levels->Count(), 1);
        EXPECT_EQ(page.Levels->Get(0)->Values.GetValue(LevelNameID), "V");
        EXPECT_TRUE(f.Damaged());
        EXPECT_EQ(f.DamageOffset(), levelsAt);
    }
    {
        // A run that meets the end of its chunk, before or after its elements.
        TMapMenus menus;
        auto bytes = ListChunk(TListKind::Menus, {"A", "B"});
        PutU32(bytes, 8, 3);
        TFileBuffer f(bytes);
        EXPECT_EQ(menus.ReadFromFile(f, 0), bytes.size());
        EXPECT_EQ(menus.Count(), 2);
        EXPECT_EQ(f.DamageOffset(), bytes.size());
        EXPECT_EQ(FromCp1251(f.DamageText()), QString::fromUtf8(u8"меню: записано 3, найдено 2"));
    }
}
