// The element library file the build writes into the program folder
// (bin/defaultc1.mrk, by tools/MakeElementLibrary.cpp): what the converter
// relies on when it places copies of its templates.
#include "map/MapDocument.h"
#include "platform/Cp1251.h"

#include <QFile>

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The tests run from <build>/tests; the program folder is <build>/bin.
QString LibraryFile()
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return QString::fromStdString((exe.parent_path() / ".." / "bin" / "defaultc1.mrk").string());
}

const TMapComm* FindTemplate(const TMapDocument& doc, const char8_t* name)
{
    const std::string wanted = Cp1251(name);
    for (int l = 0; l < doc.ElementLibrary->Count(); ++l) {
        const TMapComms& level = *doc.ElementLibrary->Get(l);
        for (int j = 0; j < level.Count(); ++j)
            if (level.Get(j)->Values.GetValue(CommNameID) == wanted)
                return level.Get(j);
    }
    return nullptr;
}

class ElementLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadElementLibrary(Doc, LibraryFile()), ElementLibraryOK)
            << LibraryFile().toStdString() << " is missing or damaged (target element_library)";
    }
    TMapDocument Doc;
};

struct TExpected {
    const char8_t* Name;
    bool Switching;
    int Terminals;
    bool Source;
};

const TExpected Devices[] = {
    {u8"Выключатель", true, 2, false},
    {u8"Разъединитель", true, 2, false},
    {u8"Выключатель нагрузки", true, 2, false},
    {u8"Предохранитель", true, 2, false},
    {u8"Трансформатор", false, 2, false},
    {u8"Секция шин", false, 2, false},
    {u8"Нагрузка", false, 1, false},
    {u8"Источник", false, 1, true},
};

bool Conducting(uint32_t flags) { return (flags & NodeConducting) != 0; }

}  // namespace

TEST_F(ElementLibrary, ReadsBackAsWrittenWithNamedLevelsAndNoLinks)
{
    const std::vector<uint8_t> bytes = FileBytes(LibraryFile());
    TFileBuffer again;
    WriteElementLibrary(Doc, again);
    EXPECT_EQ(again.Bytes(), bytes);

    ASSERT_GE(Doc.ElementLibrary->Count(), 2);
    std::set<std::string> names;
    for (int l = 0; l < Doc.ElementLibrary->Count(); ++l) {
        const std::string name = Doc.ElementLibrary->Get(l)->Values.GetValue(LevelNameID);
        EXPECT_FALSE(name.empty()) << "level " << l;
        names.insert(name);
    }
    EXPECT_TRUE(names.count(Cp1251(u8"Коммутационные аппараты")));
    EXPECT_TRUE(names.count(Cp1251(u8"Оборудование")));

    int links = 0;
    Doc.ElementLibrary->ForEachNode([&](const TMapCommNode& n) { links += n.LinkCount(); });
    EXPECT_EQ(links, 0);
    // Every mark is named (a nameless one would be renamed on reading).
    for (int m = 0; m < Doc.Marks->Count(); ++m)
        EXPECT_NE(Doc.Marks->Get(m)->Values.GetValue(MarkNameID).rfind("Mark_", 0), 0u) << m;
}

TEST_F(ElementLibrary, EveryDeviceIsAMarkLineWithItsTerminalsOnTheGrid)
{
    std::set<std::string> keys;
    for (const TExpected& e : Devices) {
        SCOPED_TRACE(FromCp1251(Cp1251(e.Name)).toStdString());
        const TMapComm* t = FindTemplate(Doc, e.Name);
        ASSERT_NE(t, nullptr);
        const std::string key = t->Values.GetValue(CommKeyID);
        EXPECT_FALSE(key.empty());
        EXPECT_TRUE(keys.insert(key).second) << "key " << key << " twice";

        ASSERT_GE(t->MarkIndex, 0);
        ASSERT_LT(t->MarkIndex, Doc.Marks->Count());
        ASSERT_EQ(t->NodeCount(), 1 + e.Terminals);
        EXPECT_EQ((std::pair<int, int>(t->GetNode(0)->X, t->GetNode(0)->Y)),
                  (std::pair<int, int>(t->X, t->Y)));
        EXPECT_GE(t->Width, 16);
        EXPECT_LE(t->Width, 48);
        EXPECT_GE(t->Height, 16);
        EXPECT_LE(t->Height, 48);
        // The converter centres a copy on the element: x - Width / 2. With the
        // box a multiple of 16 the terminals are on the grid from the centre too.
        EXPECT_EQ(t->Width % 16, 0);
        EXPECT_EQ(t->Height % 16, 0);
        // The origin is no terminal and passes nothing on.
        EXPECT_FALSE(Conducting(t->GetNode(0)->Flags()));
        for (int k = 1; k < t->NodeCount(); ++k) {
            const TMapCommNode& n = *t->GetNode(k);
            const int dx = n.X - t->X, dy = n.Y - t->Y;
            EXPECT_EQ(dx % 8, 0) << "terminal " << k;
            EXPECT_EQ(dy % 8, 0) << "terminal " << k;
            EXPECT_TRUE(dx >= 0 && dx <= t->Width && dy >= 0 && dy <= t->Height)
                << "terminal " << k;
            EXPECT_NE(std::pair(dx, dy), std::pair(0, 0)) << "terminal " << k << " on the origin";
            EXPECT_TRUE(Conducting(n.Flags())) << "terminal " << k;
            EXPECT_EQ((n.Flags() & NodeSource) != 0, e.Source) << "terminal " << k;
        }

        const TMapCommStatus& st = *t->Status;
        if (!e.Switching) {
            EXPECT_EQ(st.Count(), 0);
            continue;
        }
        ASSERT_EQ(st.Count(), 2);
        EXPECT_EQ(st.CurrentIndex(), 0);
        EXPECT_EQ(st.MarkIndex(0), t->MarkIndex);
        const int32_t on = st.MarkIndex(0), off = st.MarkIndex(1);
        ASSERT_GE(off, 0);
        ASSERT_LT(off, Doc.Marks->Count());
        EXPECT_NE(on, off);
        EXPECT_NE(Doc.Marks->Get(on)->Primitives, Doc.Marks->Get(off)->Primitives);
        int w = 0, h = 0;
        Doc.Marks->Get(off)->GetSize(w, h);
        EXPECT_EQ(std::pair(w, h), (std::pair<int, int>(t->Width, t->Height)))
            << "both drawings one size";
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(st.States[s].NodeFlags.size(), size_t(t->NodeCount()));
            EXPECT_FALSE(Conducting(st.States[s].NodeFlags[0]));
            for (int k = 1; k < t->NodeCount(); ++k)
                EXPECT_EQ(Conducting(st.States[s].NodeFlags[k]), s == 0)
                    << "state " << s << " terminal " << k;
        }
    }
}

// A copy placed on a page meets the line that ends at its terminal, whichever
// comes first, and switches off through state 1 as the converter does.
TEST_F(ElementLibrary, PlacedBreakerLinksToTheLineAtItsTerminal)
{
    const TMapComm* breaker = FindTemplate(Doc, u8"Выключатель");
    ASSERT_NE(breaker, nullptr);
    ASSERT_EQ(breaker->NodeCount(), 3);
    const int32_t tx = 80 + breaker->GetNode(1)->X - breaker->X;
    const int32_t ty = 80 + breaker->GetNode(1)->Y - breaker->Y;

    for (const bool lineFirst : {true, false}) {
        SCOPED_TRACE(lineFirst ? "line first" : "copy first");
        TMapDocument doc;
        ASSERT_EQ(LoadElementLibrary(doc, LibraryFile()), ElementLibraryOK);
        const TMapComm& tpl = *FindTemplate(doc, u8"Выключатель");
        TMapPage& page = *doc.Pages->Get(doc.Pages->Add());
        TMapComms& level = *page.Levels->Get(page.Levels->Add());
        const auto addLine = [&] {
            TMapComm& line = *level.Get(level.Add(0));
            line.AddNode(tx, ty - 64);
            line.AddNode(tx, ty);
            return line.Index();
        };
        const int lineIndex = lineFirst ? addLine() : -1;
        const int copyIndex = level.AddCopy(tpl, 80, 80);
        const int wire = lineFirst ? lineIndex : addLine();

        const TMapComm& copy = *level.Get(copyIndex);
        ASSERT_EQ(copy.NodeCount(), 3);
        EXPECT_EQ((std::pair<int, int>(copy.X, copy.Y)), std::pair(80, 80));
        EXPECT_EQ(copy.GetNode(0)->LinkCount(), 0);
        const TMapCommNode& terminal = *copy.GetNode(1);
        EXPECT_EQ((std::pair<int, int>(terminal.X, terminal.Y)), std::pair(tx, ty));
        ASSERT_EQ(terminal.LinkCount(), 1);
        EXPECT_EQ(*terminal.GetLink(0), (TCommLink{0, wire, 1, 0}));
        const TMapCommNode& end = *level.Get(wire)->GetNode(1);
        ASSERT_EQ(end.LinkCount(), 1);
        EXPECT_EQ(*end.GetLink(0), (TCommLink{0, copyIndex, 1, 0}));
        EXPECT_EQ(copy.GetNode(2)->LinkCount(), 0);

        TMapComm& placed = *level.Get(copyIndex);
        ASSERT_EQ(placed.Status->Count(), 2);
        EXPECT_EQ(placed.Status->CurrentIndex(), 0);
        placed.Status->Apply(1);
        EXPECT_EQ(placed.MarkIndex, tpl.Status->MarkIndex(1));
        EXPECT_FALSE(Conducting(placed.GetNode(1)->Flags()));
        EXPECT_FALSE(Conducting(placed.GetNode(2)->Flags()));
        EXPECT_EQ((std::pair<int, int>(placed.X, placed.Y)), std::pair(80, 80));
    }
}
