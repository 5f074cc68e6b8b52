// The conversion settings: the queries the conversion makes, and the table file
// that stores the rows, the class colours and the line widths.
#include "converter/ConversionSettings.h"
#include "map/MapComm.h"
#include "map/MapDocument.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include "DamagedFiles.h"
#include "FileFaults.h"
#include "LeBytes.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The initial colours of the 18 classes as numbers, written out independently.
constexpr std::array<uint32_t, 18> InitialColors = {
    0x000000, 0x003300, 0x555555, 0xFFFF00, 0x649933, 0x993433, 0xFF5855, 0xAA00A8, 0x5555FF,
    0x00AA01, 0x55BCFF, 0xFF5855, 0x000000, 0x0000AA, 0xAA00A8, 0x205388, 0x555555, 0x55FF56};

TLeBytes& RowRecord(TLeBytes& b, const std::string& typeName, int32_t orientation, int32_t offsetX,
                    int32_t offsetY, int32_t objectIndex, int32_t libraryIndex)
{
    b.U32(uint32_t(typeName.size())).Raw(typeName).U32(0);
    return b.I32(orientation).I32(0).I32(offsetX).I32(offsetY).I32(objectIndex).I32(libraryIndex);
}

// The part after the rows: M colours and the four widths with their reserved words.
TLeBytes& Tail(TLeBytes& b, const std::vector<uint32_t>& colors,
               const std::array<int32_t, 4>& widths)
{
    b.U32(uint32_t(colors.size()));
    for (uint32_t c : colors)
        b.U32(c);
    for (int32_t w : widths)
        b.I32(w).U32(0);
    return b;
}
TLeBytes Tail(TLeBytes&& b, const std::vector<uint32_t>& colors,
              const std::array<int32_t, 4>& widths)
{
    return Tail(b, colors, widths);
}

TLeBytes Header(uint32_t rows, uint32_t magic = 0x6274766F, uint32_t version = 1)
{
    TLeBytes b;
    b.U32(magic).U32(version).U32(rows);
    return b;
}

const std::vector<uint32_t> Initial(InitialColors.begin(), InitialColors.end());

// A small table file: two rows (a Cyrillic name and a Latin one) and the
// initial colours and widths.
TLeBytes SmallFile()
{
    TLeBytes b = Header(2);
    RowRecord(b, "\xD0\xE5\xEB\xE5", 1, -5, 7, 2, 1);  // "Реле"
    RowRecord(b, "ab", 2, 0, 0, -1, -1);
    return Tail(b, Initial, {5, 1, 1, 1});
}

// Settings edited away from the initial values, so that a load that changes
// anything shows.
void Edit(TConversionSettings& s)
{
    s.AddType("kept", "", 3, 0);
    s.Table.Items(0)->OffsetX = 11;
    s.ColorTexts[4] = "$123";
    s.SetLineWidth(2, 9);
}

struct TState {
    std::vector<uint8_t> Bytes;
    std::array<std::string, 18> Colors;
    bool operator==(const TState&) const = default;
};
TState State(const TConversionSettings& s) { return {s.TableBytes(), s.ColorTexts}; }

TTableLoad Read(TConversionSettings& s, const std::vector<uint8_t>& bytes)
{
    TFileBuffer f(bytes);
    return s.ReadTable(f);
}

}  // namespace

// ---- The settings and their queries -------------------------------------------------

TEST(ConversionSettings, InitialValues)
{
    const TConversionSettings s;
    for (int i = 0; i < VoltageClassCount; ++i) {
        EXPECT_EQ(s.ColorTexts[i], Cp1251(VoltageClasses[i].InitialColor)) << i;
        EXPECT_EQ(s.VoltageClassColor(Cp1251(VoltageClasses[i].ClassText)), InitialColors[i]) << i;
    }
    EXPECT_EQ(s.ColorTexts[1], "0x003300");
    EXPECT_EQ(Cp1251(VoltageClasses[9].Caption), Cp1251(u8"Переменный 115 кВ"));
    EXPECT_EQ(Cp1251(VoltageClasses[6].ClassText), "U" + Cp1251(u8"ген"));
    EXPECT_EQ(s.LineWidths, (std::array<int, 4>{5, 1, 1, 1}));
    EXPECT_EQ(s.TableFileName, "default.ovtb");
    EXPECT_EQ(s.Table.Count(), 0);
    EXPECT_EQ(s.ElementLibrary, nullptr);
}

TEST(ConversionSettings, VoltageClassColor)
{
    TConversionSettings s;
    struct TCase {
        const char8_t* ClassText;
        uint32_t Color;
    };
    const TCase cases[] = {
        {u8"150кВ", 0x00AA01},   // row 10, captioned 115 kV
        {u8"115кВ", 0xFFFFFF},   // no such class
        {u8"150 кВ", 0xFFFFFF},  // whole text, no blank allowed
        {u8"150кв", 0xFFFFFF},   // case-sensitive
        {u8"Uген", 0xFF5855},    // Latin U
        {u8"Уген", 0xFFFFFF},    // Cyrillic У
        {u8"Неопр", 0x000000},  {u8"", 0xFFFFFF}, {u8"1500кВ", 0x55FF56},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.VoltageClassColor(Cp1251(c.ClassText)), c.Color)
            << reinterpret_cast<const char*>(c.ClassText);

    const std::string v10 = Cp1251(u8"10кВ");
    struct TEdit {
        const char* Text;
        uint32_t Color;
    };
    const TEdit edits[] = {
        {"255", 0x0000FF},         {"$FF", 0x0000FF},  {"0x1000000", 0x1000000},
        {"$FFFFFFFF", 0xFFFFFFFF}, {"-1", 0xFFFFFFFF},
    };
    for (const auto& e : edits) {
        s.ColorTexts[5] = e.Text;
        EXPECT_EQ(s.VoltageClassColor(v10), e.Color) << e.Text;
    }
    s.ColorTexts[5] = "FF";
    EXPECT_THROW(s.VoltageClassColor(v10), EConvertError);
    // Other classes do not look at that text.
    EXPECT_EQ(s.VoltageClassColor(Cp1251(u8"6кВ")), 0x649933u);
    EXPECT_EQ(s.VoltageClassColor("none"), 0xFFFFFFu);
}

TEST(ConversionSettings, LineWidths)
{
    TConversionSettings s;
    EXPECT_EQ(s.DefaultLineWidth(Cp1251(u8"шина")), 5);
    EXPECT_EQ(s.DefaultLineWidth(Cp1251(u8"Шина")), 1);
    EXPECT_EQ(s.DefaultLineWidth(Cp1251(u8"кабельная линия")), 1);
    s.SetLineWidth(1, 7);
    s.SetLineWidth(3, 0);
    s.SetLineWidth(2, 300);
    s.SetLineWidth(0, -4);
    s.SetLineWidth(4, 50);  // no such type: ignored
    s.SetLineWidth(-1, 50);
    EXPECT_EQ(s.LineWidths, (std::array<int, 4>{1, 7, 255, 1}));
    EXPECT_EQ(s.DefaultLineWidth(Cp1251(u8"ошиновка")), 7);
    EXPECT_EQ(s.DefaultLineWidth(Cp1251(u8"кабельная_линия")), 255);
    EXPECT_EQ(s.DefaultLineWidth(Cp1251(u8"воздушная_линия")), 1);
}

TEST(ConversionSettings, FindLibraryObject)
{
    TMapDocument doc;
    TMapComms* level0 = doc.ElementLibrary->Get(doc.ElementLibrary->Add());
    TMapComms* level1 = doc.ElementLibrary->Get(doc.ElementLibrary->Add());
    level0->Add(0);
    level1->Add(0);
    level1->Add(0);
    doc.ElementLibrary->CurrentIndex = 0;  // the current level does not matter

    TConversionSettings s;
    const auto row = [&](const char* name, int32_t object, int32_t library) {
        s.AddType(name, "", 1, 0);
        TOvrenaRec& r = *s.Table.Items(s.Table.IndexOf(name, "", 1, 0));
        r.ObjectIndex = object;
        r.LibraryIndex = library;
        r.OffsetX = -30;
        r.OffsetY = 40;
    };
    row("good", 1, 1);
    row("unassigned", -1, -1);
    row("no level", 0, -1);
    row("no object", -1, 1);
    row("level outside", 0, 2);
    row("object outside", 2, 1);

    int32_t x = 111, y = 222;
    EXPECT_EQ(s.FindLibraryObject("good", "", 1, 0, x, y), nullptr);  // no library yet
    EXPECT_EQ(x, 111);
    EXPECT_EQ(y, 222);

    s.ElementLibrary = doc.ElementLibrary.get();
    for (const char* name :
         {"unassigned", "no level", "no object", "level outside", "object outside", "absent"}) {
        EXPECT_EQ(s.FindLibraryObject(name, "", 1, 0, x, y), nullptr) << name;
        EXPECT_EQ(x, 111) << name;
        EXPECT_EQ(y, 222) << name;
    }
    // The whole key counts: another orientation or key text has no row.
    EXPECT_EQ(s.FindLibraryObject("good", "", 0, 0, x, y), nullptr);
    EXPECT_EQ(s.FindLibraryObject("good", "k", 1, 0, x, y), nullptr);
    EXPECT_EQ(s.FindLibraryObject("good", "", 1, 0, x, y), level1->Get(1));
    EXPECT_EQ(x, -30);
    EXPECT_EQ(y, 40);
}

// ---- The table file -----------------------------------------------------------------

TEST(ConversionSettingsFile, GoldenBytesAndLength)
{
    TConversionSettings s;
    s.AddType(Cp1251(u8"Реле"), "", 1, 0);
    s.AddType("ab", "", 2, 0);
    TOvrenaRec& r = *s.Table.Items(0);
    r.OffsetX = -5;
    r.OffsetY = 7;
    r.ObjectIndex = 2;
    r.LibraryIndex = 1;
    const std::vector<uint8_t> bytes = s.TableBytes();
    EXPECT_EQ(bytes, SmallFile().Bytes());
    EXPECT_EQ(bytes.size(), 12u + (32 + 4) + (32 + 2) + 4 + 4 * 18 + 32);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ovtb");

    // No rows: the count 0 and the colour section right after it.
    TConversionSettings empty;
    empty.ColorTexts[0] = "255";
    empty.SetLineWidth(3, 200);
    std::vector<uint32_t> colors = Initial;
    colors[0] = 255;
    EXPECT_EQ(empty.TableBytes(), Tail(Header(0), colors, {5, 1, 1, 200}).Bytes());
    EXPECT_EQ(empty.TableBytes().size(), 12u + 4 + 4 * 18 + 32);
}

TEST(ConversionSettingsFile, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("table.ovtb");
    TConversionSettings s;
    s.AddType(Cp1251(u8"Разъединитель"), "", 0, 0);
    s.AddType(Cp1251(u8"Разъединитель"), "", 3, 0);
    s.AddType("x", "", 2, 0);
    TOvrenaRec& r = *s.Table.Items(1);
    r.OffsetX = -100;
    r.OffsetY = 100;
    r.ObjectIndex = 12;
    r.LibraryIndex = 3;
    s.ColorTexts[0] = "255";
    s.ColorTexts[17] = "$FFFFFFFF";
    s.LineWidths = {7, 2, 3, 4};
    ASSERT_TRUE(s.SaveTable(name));
    EXPECT_EQ(FileBytes(name), s.TableBytes());
    EXPECT_EQ(s.TableFileName, "default.ovtb");

    TConversionSettings back;
    ASSERT_EQ(back.LoadTable(name), TTableLoad::Loaded);
    ASSERT_EQ(back.Table.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TOvrenaRec& a = *s.Table.Items(i);
        const TOvrenaRec& b = *back.Table.Items(i);
        EXPECT_EQ(b.TypeName, a.TypeName);
        EXPECT_EQ(b.KeyText, a.KeyText);
        EXPECT_EQ(b.Orientation, a.Orientation);
        EXPECT_EQ(b.Scale, a.Scale);
        EXPECT_EQ(b.OffsetX, a.OffsetX);
        EXPECT_EQ(b.OffsetY, a.OffsetY);
        EXPECT_EQ(b.ObjectIndex, a.ObjectIndex);
        EXPECT_EQ(b.LibraryIndex, a.LibraryIndex);
    }
    // Colours come back as eight upper-case hexadecimal digits.
    EXPECT_EQ(back.ColorTexts[0], "0x000000FF");
    EXPECT_EQ(back.ColorTexts[1], "0x00003300");
    EXPECT_EQ(back.ColorTexts[3], "0x00FFFF00");
    EXPECT_EQ(back.ColorTexts[17], "0xFFFFFFFF");
    EXPECT_EQ(back.LineWidths, (std::array<int, 4>{7, 2, 3, 4}));
    EXPECT_EQ(back.TableBytes(), s.TableBytes());
}

TEST(ConversionSettingsFile, LoadAppendsAndKeepsEqualKeys)
{
    TLeBytes b = Header(2);
    RowRecord(b, "dup", 0, 1, 0, -1, -1);
    RowRecord(b, "dup", 0, 2, 0, -1, -1);
    Tail(b, Initial, {5, 1, 1, 1});
    TConversionSettings s;
    s.AddType("first", "", 0, 0);
    ASSERT_EQ(Read(s, b.Bytes()), TTableLoad::Loaded);
    ASSERT_EQ(s.Table.Count(), 3);
    EXPECT_EQ(s.Table.Items(0)->TypeName, "first");
    EXPECT_EQ(s.Table.IndexOf("dup", "", 0, 0), 1);
    EXPECT_EQ(s.Table.Items(2)->OffsetX, 2);
    // The type collection adds nothing for a key that is present.
    s.AddType("dup", "", 0, 0);
    EXPECT_EQ(s.Table.Count(), 3);
}

TEST(ConversionSettingsFile, WidthsAreClampedAndColourCountsOtherThan18)
{
    {
        TConversionSettings s;
        ASSERT_EQ(Read(s, Tail(Header(0), Initial, {0, 300, -7, 255}).Bytes()), TTableLoad::Loaded);
        EXPECT_EQ(s.LineWidths, (std::array<int, 4>{1, 255, 1, 255}));
    }
    {
        // More than 18: the rest is read past and the widths still land.
        std::vector<uint32_t> colors(20, 0x10);
        colors[17] = 0xABCDEF;
        colors[18] = 0xBAD;
        TConversionSettings s;
        ASSERT_EQ(Read(s, Tail(Header(0), colors, {2, 3, 4, 5}).Bytes()), TTableLoad::Loaded);
        EXPECT_EQ(s.ColorTexts[0], "0x00000010");
        EXPECT_EQ(s.ColorTexts[17], "0x00ABCDEF");
        EXPECT_EQ(s.LineWidths, (std::array<int, 4>{2, 3, 4, 5}));
    }
    {
        // Fewer: the later rows keep their texts.
        TConversionSettings s;
        s.ColorTexts[2] = "$55";
        ASSERT_EQ(Read(s, Tail(Header(0), {1, 2}, {2, 3, 4, 5}).Bytes()), TTableLoad::Loaded);
        EXPECT_EQ(s.ColorTexts[0], "0x00000001");
        EXPECT_EQ(s.ColorTexts[1], "0x00000002");
        EXPECT_EQ(s.ColorTexts[2], "$55");
        EXPECT_EQ(s.ColorTexts[3], "0xFFFF00");
        EXPECT_EQ(s.LineWidths, (std::array<int, 4>{2, 3, 4, 5}));
    }
}

TEST(ConversionSettingsFile, OtherFormatsAndDamageChangeNothing)
{
    const std::vector<uint8_t> good = SmallFile().Bytes();
    struct TCase {
        std::string What;
        std::vector<uint8_t> Bytes;
        TTableLoad Result;
    };
    std::vector<TCase> cases;
    {
        auto magic = good;
        magic[3] = 'B';
        cases.push_back({"magic", magic, TTableLoad::Incompatible});
        auto version = good;
        version[4] = 2;
        cases.push_back({"version 2", version, TTableLoad::Incompatible});
        cases.push_back({"short other", {'x', 'y'}, TTableLoad::Incompatible});
        cases.push_back({"short version 2", {'o', 'v', 't', 'b', 2}, TTableLoad::Incompatible});
    }
    for (size_t n = 0; n < good.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n),
                         std::vector<uint8_t>(good.begin(), good.begin() + long(n)),
                         TTableLoad::Damaged});
    {
        TLeBytes b = Header(1);
        b.U32(0xFFFFFFFFu).Raw("abc");
        Tail(b, Initial, {5, 1, 1, 1});
        cases.push_back({"huge text length", b.Bytes(), TTableLoad::Damaged});
        TLeBytes rows = Header(0x10000000);
        RowRecord(rows, "a", 0, 0, 0, -1, -1);
        Tail(rows, Initial, {5, 1, 1, 1});
        cases.push_back({"huge row count", rows.Bytes(), TTableLoad::Damaged});
        TLeBytes colors = Header(0);
        colors.U32(0x40000000);
        for (uint32_t c : Initial)
            colors.U32(c);
        cases.push_back({"huge colour count", colors.Bytes(), TTableLoad::Damaged});
        // The sections must end where the file ends: a row count of 0 before
        // rows reads the colours from the rows' bytes and leaves bytes over.
        cases.push_back(
            {"row count 0 before rows", TableWithRowCountZero(good), TTableLoad::Damaged});
        cases.push_back({"bytes after the widths", WithTrailingBytes(good), TTableLoad::Damaged});
    }

    for (const auto& c : cases) {
        TConversionSettings s;
        Edit(s);
        const TState before = State(s);
        EXPECT_EQ(Read(s, c.Bytes), c.Result) << c.What;
        EXPECT_TRUE(State(s) == before) << c.What;
    }
}

TEST(ConversionSettingsFile, MissingFile)
{
    QTemporaryDir dir;
    TConversionSettings s;
    Edit(s);
    const TState before = State(s);
    EXPECT_EQ(s.LoadTable(dir.filePath("none.ovtb")), TTableLoad::Missing);
    EXPECT_TRUE(State(s) == before);
}

TEST(ConversionSettingsFile, BadColourTextLeavesTheFileUntouched)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("table.ovtb");
    TConversionSettings s;
    s.AddType("a", "", 0, 0);
    ASSERT_TRUE(s.SaveTable(name));
    const std::vector<uint8_t> before = FileBytes(name);

    s.AddType("b", "", 0, 0);
    s.ColorTexts[17] = "0x00GG00";
    EXPECT_THROW(s.SaveTable(name), EConvertError);
    EXPECT_EQ(FileBytes(name), before);
    EXPECT_THROW(s.SaveTable(dir.filePath("new.ovtb")), EConvertError);
    EXPECT_FALSE(QFile::exists(dir.filePath("new.ovtb")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.ovtb"});
}

TEST(ConversionSettingsFile, SaveThatCannotWriteReportsFalse)
{
    QTemporaryDir dir;
    const TConversionSettings s;
    EXPECT_FALSE(s.SaveTable(dir.filePath("no/such/folder/table.ovtb")));
}

TEST(ConversionSettingsFile, EveryFailedCallOfASaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("table.ovtb");
    TConversionSettings s;
    s.AddType(Cp1251(u8"выключатель"), "", 1, 0);
    CheckSaveFailsCleanly(
        name, [&](std::string& reason) { return s.SaveTable(name, &reason); }, s.TableBytes());
}
