#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapWindow.h"
#include "platform/Cp1251.h"

#include "DamagedFiles.h"
#include "LeBytes.h"
#include "RichDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FileFaults.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Collects what the model shows the user.
struct TMessages {
    std::vector<std::string> Shown;
    TMessages()
    {
        SetMapMessageSink([this](const std::string& text) { Shown.push_back(text); });
    }
    ~TMessages() { SetMapMessageSink(nullptr); }
};

void PutFile(const QString& name, const std::vector<uint8_t>& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

std::vector<TCommLink> Links(const TMapCommNode& n)
{
    std::vector<TCommLink> out;
    for (int i = 0; i < n.LinkCount(); ++i)
        out.push_back(*n.GetLink(i));
    return out;
}

// A file of the given version: the header and the chunks of the document.
std::vector<uint8_t> WithVersion(std::vector<uint8_t> bytes, uint32_t version)
{
    for (int k = 0; k < 4; ++k)
        bytes[4 + k] = uint8_t(version >> (8 * k));
    return bytes;
}

// Where the script data chunk starts in a written map.
size_t ScriptOffset(const TMapDocument& doc)
{
    return MapBytes(doc).size() - Written(*doc.ScriptData).size();
}

}  // namespace

TEST(KivFile, NewDocumentWithOnePageRoundTrips)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("new.kiv");
    TMapDocument doc;
    doc.Pages->Add();
    ASSERT_EQ(doc.SaveToFile(name), MapFileOK);
    const auto bytes = FileBytes(name);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              TLeBytes().U32(0x6B697620).U32(4).U32(0).Bytes());
    EXPECT_EQ(bytes[0], 0x20);
    EXPECT_EQ(bytes[1], 'v');

    TMessages messages;
    TMapDocument back;
    back.Pages->Add();
    back.Pages->Add();
    EXPECT_EQ(back.LoadFromFile(name), MapFileOK);
    EXPECT_TRUE(messages.Shown.empty());
    EXPECT_EQ(back.Values.GetValue(DocMapNameID), "New map");
    EXPECT_EQ(back.Values.GetValue(DocAutorID), "Undefined");
    ASSERT_EQ(back.Pages->Count(), 1);
    EXPECT_EQ(back.Pages->CurrentIndex, 0);
    EXPECT_EQ(back.Pages->Get(0)->Values.GetValue(PageNameID), "New page");
    EXPECT_EQ(back.Pages->Get(0)->LayerCount(), 0);
    EXPECT_EQ(MapBytes(back), bytes);
}

TEST(KivFile, RichDocumentRoundTripsByteForByte)
{
    const auto doc = MakeRichDocument();
    const auto first = MapBytes(*doc);
    TMapDocument back;
    TFileBuffer f(first);
    EXPECT_EQ(back.ReadMap(f), MapFileOK);
    EXPECT_EQ(MapBytes(back), first);

    // What came back is what went in, not just the same bytes.
    EXPECT_EQ(back.Pages->Count(), 3);
    const TMapPage& page = *back.Pages->Get(0);
    EXPECT_EQ(page.LayerCount(), 2);
    EXPECT_EQ(page.GetLayer(0)->Count(), 6);
    EXPECT_FALSE(page.GetLayer(1)->Visible);
    const TMapComms& level = *page.Levels->Get(0);
    ASSERT_EQ(level.Count(), 3);
    EXPECT_EQ(level.Get(1)->Status->Count(), 2);
    EXPECT_EQ(Links(*level.Get(0)->GetNode(0)),
              (std::vector<TCommLink>{{1, 0, 0, 0}}));  // the source below
    EXPECT_EQ(level.Get(2)->GetNode(0)->GetLink(level.Get(2)->GetNode(0)->LinkCount() - 1)->Type,
              2);
    EXPECT_EQ(level.Get(2)->GetNode(1)->ObjectIndex, 1);
    EXPECT_EQ(back.ElementLibrary->Get(0)->Get(0)->Values.GetValue(CommNameID),
              Cp1251(u8"Выключатель"));
    EXPECT_EQ(back.ScriptData->Menus.Get(0)->Get(0)->GetPixel(3, 4), 0x00FF00u);
    EXPECT_EQ(back.Pages->CurrentIndex, 0);  // page 0 after a load, whatever was saved
}

TEST(KivFile, VersionsAndForeignChunks)
{
    const auto rich = MakeRichDocument();
    const auto bytes = MapBytes(*rich);
    const size_t script = ScriptOffset(*rich);

    // Version 2 ends after the pages: the script data is not read.
    TMapDocument v2;
    v2.ScriptData->Functions.Add("Kept");
    TFileBuffer f2(WithVersion(bytes, 2));
    EXPECT_EQ(v2.ReadMap(f2), MapFileOK);
    EXPECT_EQ(v2.ScriptData->Functions.Get(0)->Name, "Kept");
    EXPECT_EQ(v2.Pages->Count(), 3);

    TMapDocument v3;
    TFileBuffer f3(WithVersion(bytes, 3));
    EXPECT_EQ(v3.ReadMap(f3), MapFileOK);
    EXPECT_EQ(v3.ScriptData->Functions.Get(0)->Name, "OnOpen");

    // Chunks of unknown types before the script data are stepped over.
    std::vector<uint8_t> extended(bytes.begin(), bytes.begin() + script);
    const auto extra =
        TLeBytes().Chunk(0x00420001, TLeBytes().U32(1).U32(2)).Chunk(0x80990001, TLeBytes());
    extended.insert(extended.end(), extra.Bytes().begin(), extra.Bytes().end());
    extended.insert(extended.end(), bytes.begin() + script, bytes.end());
    TMapDocument v4;
    TFileBuffer f4(extended);
    EXPECT_EQ(v4.ReadMap(f4), MapFileOK);
    EXPECT_EQ(v4.ScriptData->Functions.Get(0)->Name, "OnOpen");
    EXPECT_EQ(MapBytes(v4), bytes);

    // Without a script data chunk the document keeps its own.
    TMapDocument none;
    none.ScriptData->Functions.Add("Kept");
    TFileBuffer f5(std::vector<uint8_t>(bytes.begin(), bytes.begin() + script));
    EXPECT_EQ(none.ReadMap(f5), MapFileOK);
    EXPECT_EQ(none.ScriptData->Functions.Get(0)->Name, "Kept");
}

TEST(KivFile, RefusedFilesLeaveTheDocumentAsItWas)
{
    QTemporaryDir dir;
    const auto rich = MakeRichDocument();
    const auto good = MapBytes(*rich);
    struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Code;
        const char8_t* Message;
    } cases[] = {
        {"empty", {}, MapFileUnknownFormat, u8"Неизвестный формат файла"},
        {"three bytes", {0x20, 0x76, 0x69}, MapFileUnknownFormat, u8"Неизвестный формат файла"},
        {"magic only",
         {0x20, 0x76, 0x69, 0x6B},
         MapFileUnknownFormat,
         u8"Неизвестный формат файла"},
        {"other magic", TLeBytes().U32(0x6B697621).U32(4).U32(0).Bytes(), MapFileUnknownFormat,
         u8"Неизвестный формат файла"},
        {"version 1", WithVersion(good, 1), MapFileUnsupportedVersion,
         u8"Неподдерживаемая версия файла"},
        {"version 5", WithVersion(good, 5), MapFileUnsupportedVersion,
         u8"Неподдерживаемая версия файла"},
    };
    for (const auto& c : cases) {
        const QString name = dir.filePath(c.Name);
        PutFile(name, c.Bytes);
        TMessages messages;
        const auto doc = MakeRichDocument();
        EXPECT_EQ(doc->LoadFromFile(name), c.Code) << c.Name;
        EXPECT_EQ(messages.Shown, std::vector<std::string>{Cp1251(c.Message)}) << c.Name;
        EXPECT_EQ(MapBytes(*doc), good) << c.Name;
    }
    TMessages messages;
    TMapDocument doc;
    EXPECT_EQ(doc.LoadFromFile(dir.filePath("missing.kiv")), MapFileCannotOpen);
    EXPECT_EQ(messages.Shown, std::vector<std::string>{Cp1251(u8"Ошибка открытия файла")});
}

TEST(KivFile, DamagedFilesKeepWhatWasRead)
{
    const auto rich = MakeRichDocument();
    const auto good = MapBytes(*rich);
    // Cut inside the second page: the first page survives.
    TMapDocument doc;
    TFileBuffer cut(std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3));
    EXPECT_EQ(doc.ReadMap(cut), MapFileDamaged);
    ASSERT_GE(doc.Pages->Count(), 1);
    EXPECT_EQ(doc.Pages->Get(0)->GetLayer(0)->Count(), 6);
    EXPECT_EQ(doc.Marks->Count(), 2);

    // A damaged chunk in the middle does not shift the ones after it: the
    // marks library with a broken length leaves the pages readable.
    auto broken = good;
    const size_t marksAt = 12 + Written(*rich->Params).size() + Written(rich->Values).size() +
                           Written(*rich->LibraryLayer).size();
    ASSERT_EQ(broken[marksAt], 0x02);  // tag 0x00130002
    broken[marksAt + 8] = 0x99;        // the definitions chunk inside it now has another tag
    TMessages messages;
    TMapDocument doc2;
    TFileBuffer f(broken);
    const int code = doc2.ReadMap(f);
    EXPECT_EQ(doc2.Pages->Count(), 3);
    EXPECT_EQ(doc2.ScriptData->Functions.Count(), 1);
    (void)code;

    // Reported through the message sink when loaded from a file.
    QTemporaryDir dir;
    const QString name = dir.filePath("cut.kiv");
    PutFile(name, std::vector<uint8_t>(good.begin(), good.end() - 3));
    TMapDocument doc3;
    EXPECT_EQ(doc3.LoadFromFile(name), MapFileDamaged);
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(FromCp1251(messages.Shown[0]).left(18),
              QString::fromUtf8(u8"Файл карты повреждён").left(18));
}

// Losses at the top level are damage, reported where they are; a file with
// no script data at all is sound.
TEST(KivFile, LossesAtTheTopLevelAreDamage)
{
    const auto rich = MakeRichDocument();
    const auto good = MapBytes(*rich);
    const size_t scriptAt = ScriptOffset(*rich);
    const size_t scriptSize = good.size() - scriptAt;
    const size_t marksAt = 12 + Written(*rich->Params).size() + Written(rich->Values).size() +
                           Written(*rich->LibraryLayer).size();
    auto foreignMarks = good;
    PutU32(foreignMarks, marksAt, 0x00770001);
    struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Code;
        uint64_t Offset;
        int Menus;  // menus kept
    } cases[] = {
        // The values reader meets the first definition.
        {"definitions of length 0", MapWithEmptyDefinitionsChunk(), MapFileDamaged, 20, 1},
        {"a chunk of another type for the marks", foreignMarks, MapFileDamaged, marksAt, 1},
        {"cut in the script data's header", MapCutInScriptData(3), MapFileDamaged, scriptAt, 0},
        {"cut in the script data's menus", MapCutInScriptData(20), MapFileDamaged, scriptAt, 0},
        {"cut in the script data's functions", MapCutInScriptData(scriptSize - 5), MapFileDamaged,
         scriptAt, 1},
        {"no script data", std::vector<uint8_t>(good.begin(), good.begin() + long(scriptAt)),
         MapFileOK, 0, 0},
    };
    for (const auto& c : cases) {
        TMapDocument doc;
        TFileBuffer f(c.Bytes);
        EXPECT_EQ(doc.ReadMap(f), c.Code) << c.Name;
        EXPECT_EQ(f.DamageOffset(), c.Offset) << c.Name;
        EXPECT_EQ(doc.LastFileError(), f.DamageReport()) << c.Name;
        EXPECT_EQ(doc.ScriptData->Menus.Count(), c.Menus) << c.Name;
    }
}

// Counted runs of a map: a library switch whose node count is one too high
// keeps its nodes, states and caption; a page whose layer count is one too
// high keeps its layer and its levels. Both are damage.
TEST(KivFile, CountedRunsEndAtTheNextChunk)
{
    {
        auto rich = MakeRichDocument();
        const TMapComms& level = *rich->ElementLibrary->Get(0);
        size_t statesAt = 0;
        LineWithOneNodeTooMany(&statesAt);
        const size_t lineAt = 12 + Written(*rich->Params).size() + Written(rich->Values).size() +
                              Written(*rich->LibraryLayer).size() + Written(*rich->Marks).size() +
                              8 + Written(level).size() - Written(*level.Get(0)).size();
        TMapDocument doc;
        TFileBuffer f(MapWithLineOfOneNodeTooMany());
        EXPECT_EQ(doc.ReadMap(f), MapFileDamaged);
        const TMapComm& sw = *doc.ElementLibrary->Get(0)->Get(0);
        EXPECT_EQ(sw.NodeCount(), 2);
        EXPECT_EQ(sw.Status->Count(), 2);
        EXPECT_EQ(sw.Values.GetValue(CommCaptionID), "Q1");
        EXPECT_EQ(sw.Values.GetValue(CommNameID), Cp1251(u8"Выключатель"));
        EXPECT_EQ(f.DamageOffset(), lineAt + statesAt);
        EXPECT_EQ(doc.LastFileError(), Cp1251(u8"Смещение ") + std::to_string(lineAt + statesAt) +
                                           Cp1251(u8": узлы линии: записано 3, найдено 2, "
                                                  u8"дальше фрагмент 0x00140001"));
        EXPECT_EQ(doc.Pages->Count(), 3);
    }
    {
        TMapDocument doc;
        TFileBuffer f(MapWithPageOfOneLayerTooMany());
        EXPECT_EQ(doc.ReadMap(f), MapFileDamaged);
        ASSERT_EQ(doc.Pages->Count(), 1);
        EXPECT_EQ(doc.Pages->Get(0)->LayerCount(), 1);
        EXPECT_EQ(doc.Pages->Get(0)->Levels->Count(), 1);
    }
}

// A load says why it did not go through: the reason for a file it refuses,
// the offset and what was wrong for a damaged one (also in its message), and
// nothing after a sound one.
TEST(KivFile, LoadsSayWhyAndWhere)
{
    QTemporaryDir dir;
    const auto rich = MakeRichDocument();
    const auto good = MapBytes(*rich);
    const size_t scriptAt = ScriptOffset(*rich);
    const QString cut = dir.filePath("cut.kiv"), sound = dir.filePath("sound.kiv"),
                  other = dir.filePath("other.kiv"), v5 = dir.filePath("v5.kiv");
    PutFile(cut, MapCutInScriptData(20));
    PutFile(sound, good);
    PutFile(other, {1, 2, 3, 4, 5, 6, 7, 8});
    PutFile(v5, WithVersion(good, 5));

    TMessages messages;
    TMapDocument doc;
    EXPECT_EQ(doc.LoadFromFile(cut), MapFileDamaged);
    const std::string where = Cp1251(u8"Смещение ") + std::to_string(scriptAt) +
                              Cp1251(u8": фрагмент 0x80060001 длиной ") +
                              std::to_string(good.size() - scriptAt - 8) +
                              Cp1251(u8" байт выходит за конец охватывающего фрагмента");
    EXPECT_EQ(doc.LastFileError(), where);
    EXPECT_EQ(messages.Shown,
              std::vector<std::string>{
                  Cp1251(u8"Файл карты повреждён; загружено то, что удалось прочитать\n") + where});

    EXPECT_EQ(doc.LoadFromFile(sound), MapFileOK);
    EXPECT_EQ(doc.LastFileError(), "");

    struct {
        QString Name;
        int Code;
        const char8_t* Reason;
    } refused[] = {
        {dir.filePath("missing.kiv"), MapFileCannotOpen, u8"Ошибка открытия файла: "},
        {other, MapFileUnknownFormat, u8"Неизвестный формат файла: "},
        {v5, MapFileUnsupportedVersion, u8"Неподдерживаемая версия файла: 5"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(doc.LoadFromFile(c.Name), c.Code);
        const std::string reason = Cp1251(c.Reason);
        EXPECT_EQ(doc.LastFileError().substr(0, reason.size()), reason) << c.Code;
        EXPECT_GT(doc.LastFileError().size(), reason.size()) << c.Code;
    }
}

TEST(KivFile, FailedSavesLeaveTheOldFile)
{
    QTemporaryDir dir;
    const auto rich = MakeRichDocument();
    EXPECT_EQ(rich->SaveToFile(dir.filePath("no/such/folder/x.kiv")), MapFileCannotOpen);
    // A device is never replaced by a map file.
    EXPECT_EQ(rich->SaveToFile("/dev/full"), MapFileCannotOpen);
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());

    const QString name = dir.filePath("old.kiv");
    const std::vector<uint8_t> old = {1, 2, 3, 4, 5};
    PutFile(name, old);
    // A file size limit far below the map: every write past it fails.
    const auto limitedSave = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::_Exit(rich->SaveToFile(name));
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(limitedSave(), testing::ExitedWithCode(MapFileCannotOpen), "");
    EXPECT_EQ(FileBytes(name), old);
    EXPECT_EQ(rich->SaveToFile(name), MapFileOK);
    EXPECT_EQ(FileBytes(name), MapBytes(*rich));
}

TEST(ElementLibraryFile, WrittenAndReadBack)
{
    const auto rich = MakeRichDocument();
    TFileBuffer lib;
    WriteElementLibrary(*rich, lib);
    EXPECT_EQ(lib.Bytes(), [&] {
        auto b = Written(*rich->Marks);
        const auto l = Written(*rich->ElementLibrary);
        b.insert(b.end(), l.begin(), l.end());
        return b;
    }());

    TMapDocument doc;
    doc.ElementLibrary->Add();
    TFileBuffer f(lib.Bytes());
    EXPECT_EQ(ReadElementLibrary(doc, f), ElementLibraryOK);
    EXPECT_EQ(doc.Marks->Count(), 2);
    ASSERT_EQ(doc.ElementLibrary->Count(), 1);
    EXPECT_EQ(doc.ElementLibrary->Get(0)->Get(0)->Status->Count(), 2);

    // Only a version-2 marks chunk at the start makes an element library.
    auto v1 = lib.Bytes();
    v1[0] = 0x01;
    TMapDocument other;
    other.Marks->Add();
    TFileBuffer g(v1);
    EXPECT_EQ(ReadElementLibrary(other, g), ElementLibraryNotLibrary);
    EXPECT_EQ(other.Marks->Count(), 1);
    TFileBuffer empty;
    EXPECT_EQ(ReadElementLibrary(other, empty), ElementLibraryNotLibrary);
    EXPECT_EQ(LoadElementLibrary(other, "/nonexistent/defaultc1.mrk"), ElementLibraryCannotOpen);

    // Cut after the marks: marks read, no levels, reported with the offset.
    TMapDocument cut;
    cut.ElementLibrary->Add();
    const auto marks = Written(*rich->Marks);
    TFileBuffer h(marks);
    std::string error = "old";
    EXPECT_EQ(ReadElementLibrary(cut, h, &error), ElementLibraryDamaged);
    EXPECT_EQ(cut.Marks->Count(), 2);
    EXPECT_EQ(cut.ElementLibrary->Count(), 0);
    EXPECT_EQ(error, Cp1251(u8"Смещение ") + std::to_string(marks.size()) +
                         Cp1251(u8": файл кончается раньше фрагмента библиотеки элементов"));

    // Bytes after the levels are damage too; the reasons of the other results.
    TFileBuffer trailing(WithTrailingBytes(lib.Bytes()));
    EXPECT_EQ(ReadElementLibrary(cut, trailing, &error), ElementLibraryDamaged);
    EXPECT_EQ(error, Cp1251(u8"Смещение ") + std::to_string(lib.Size()) +
                         Cp1251(u8": после последнего фрагмента ещё 4 байт"));
    TFileBuffer sound(lib.Bytes());
    EXPECT_EQ(ReadElementLibrary(cut, sound, &error), ElementLibraryOK);
    EXPECT_EQ(error, "");
    TFileBuffer notLibrary(v1);
    EXPECT_EQ(ReadElementLibrary(cut, notLibrary, &error), ElementLibraryNotLibrary);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(LoadElementLibrary(cut, "/nonexistent/defaultc1.mrk", &error),
              ElementLibraryCannotOpen);
    const std::string cannot = Cp1251(u8"Ошибка открытия файла: ");
    EXPECT_EQ(error.substr(0, cannot.size()), cannot);
}

namespace {
// A map of one raster, about 5 MB: larger than the window through which a
// save passes the map on to the file.
std::unique_ptr<TMapDocument> MakeBigDocument()
{
    auto big = std::make_unique<TMapDocument>();
    TMapObjects& layer =
        *big->Pages->Get(big->Pages->Add())->GetLayer(0 + big->Pages->Get(0)->AddLayer());
    TMapObject& raster = *layer.Get(layer.Add(ObjectRaster));
    EXPECT_EQ(raster.SetSize(8192, 5000), 0);  // 5 MB of pixels
    for (size_t i = 0; i < raster.Bits.size(); i += 97)
        raster.Bits[i] = uint32_t(i * 2654435761u);
    return big;
}

// Collects what a buffer passes on, at the offsets it gives.
struct TCollectingSink : TFileSink {
    std::vector<uint8_t> Bytes;
    int Writes = 0;
    bool WriteAt(uint64_t offset, const uint8_t* data, uint64_t size) override
    {
        if (Bytes.size() < offset + size)
            Bytes.resize(offset + size);
        std::copy(data, data + size, Bytes.begin() + offset);
        ++Writes;
        return true;
    }
};
}  // namespace

// A map written through a small window gives the bytes of one written whole:
// the lengths of the chunks that enclose everything go back to their offsets.
TEST(KivFile, WritingThroughASinkGivesTheSameBytes)
{
    const auto rich = MakeRichDocument();
    const auto whole = MapBytes(*rich);
    for (uint64_t window : {1u, 7u, 64u, 1000u}) {
        TCollectingSink sink;
        TFileBuffer f;
        f.SetSink(&sink, window);
        ASSERT_TRUE(rich->WriteMap(f));
        f.Flush();
        EXPECT_EQ(sink.Bytes, whole) << "window " << window;
        EXPECT_GT(sink.Writes, 2);
    }

    // A map larger than the save's window, saved and read back, and a save of
    // it that fails half way leaving the old file.
    const auto bigDoc = MakeBigDocument();
    TMapDocument& big = *bigDoc;
    TMapObject& raster = *big.Pages->Get(0)->GetLayer(0)->Get(0);
    QTemporaryDir dir;
    const QString name = dir.filePath("big.kiv");
    ASSERT_EQ(big.SaveToFile(name), MapFileOK);
    EXPECT_EQ(FileBytes(name), MapBytes(big));
    const std::vector<uint8_t> old = {9, 9, 9};
    PutFile(name, old);
    const auto limitedSave = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{6u << 20, 6u << 20};  // past the first window, short of the map
        setrlimit(RLIMIT_FSIZE, &limit);
        raster.Bits.resize(raster.Bits.size() + (1u << 20));  // the map now needs 9 MB
        raster.RowCount += (1 << 20) / raster.RowDwords;
        std::_Exit(big.SaveToFile(name));
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(limitedSave(), testing::ExitedWithCode(MapFileCannotOpen), "");
    EXPECT_EQ(FileBytes(name), old);
}

// The same through windows written behind on the buffer's thread, as a save
// writes them: every chunk length patched into a window already handed over
// reaches the sink after that window.
TEST(KivFile, WritingBehindGivesTheSameBytes)
{
    const auto rich = MakeRichDocument();
    const auto whole = MapBytes(*rich);
    for (uint64_t window : {1u, 7u, 64u, 1000u}) {
        TCollectingSink sink;
        TFileBuffer f;
        f.SetSink(&sink, window, true);
        ASSERT_TRUE(rich->WriteMap(f));
        f.Flush();
        EXPECT_EQ(sink.Bytes, whole) << "window " << window;
        EXPECT_GT(sink.Writes, 2);
    }
}

// Every system call of a save fails once: the save returns 1, leaves the old
// file, keeps the reason and shows it; a map beyond the write window fails in
// its later writes and in the lengths written back as well.
TEST(KivFile, EveryFailedCallOfASaveLeavesTheOldFile)
{
    const std::unique_ptr<TMapDocument> docs[] = {MakeRichDocument(), MakeBigDocument()};
    for (const auto& doc : docs) {
        QTemporaryDir dir;
        const QString name = dir.filePath("map.kiv");
        CheckSaveFailsCleanly(
            name,
            [&](std::string& reason) {
                TMessages messages;
                const int code = doc->SaveToFile(name);
                reason = doc->LastFileError();
                EXPECT_EQ(code, reason.empty() ? MapFileOK : MapFileCannotOpen);
                EXPECT_EQ(messages.Shown,
                          reason.empty() ? std::vector<std::string>{} : std::vector{reason});
                return code == MapFileOK;
            },
            MapBytes(*doc));
    }
}

TEST(ElementLibraryFile, EveryFailedCallOfASaveLeavesTheOldFile)
{
    const auto rich = MakeRichDocument();
    TFileBuffer expected;
    ASSERT_TRUE(WriteElementLibrary(*rich, expected));
    QTemporaryDir dir;
    const QString name = dir.filePath("defaultc1.mrk");
    CheckSaveFailsCleanly(
        name, [&](std::string& reason) { return SaveElementLibrary(*rich, name, &reason); },
        expected.Bytes());
}
