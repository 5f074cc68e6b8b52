#include "map/MobileExport.h"
#include "map/MapDocument.h"
#include "map/MobileRecords.h"
#include "platform/Cp1251.h"

#include "FileFaults.h"
#include "LeBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Expected big-endian bytes, built independently of the export.
struct TBe {
    TBytes B;
    TBe& U8(uint8_t v)
    {
        B.push_back(v);
        return *this;
    }
    TBe& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    TBe& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
    TBe& Raw(const std::string& s)
    {
        B.insert(B.end(), s.begin(), s.end());
        return *this;
    }
    TBe& Add(const TBe& o)
    {
        B.insert(B.end(), o.B.begin(), o.B.end());
        return *this;
    }
    TBe& Record(uint8_t type, uint8_t sub, const TBe& body)
    {
        return U8(type).U8(sub).U16(uint16_t(body.B.size())).Add(body);
    }
};

TBytes ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray a = f.readAll();
    return TBytes(a.begin(), a.end());
}

void WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Every entry under the folder, with the bytes of the files.
std::map<QString, TBytes> Snapshot(const QString& folder)
{
    std::map<QString, TBytes> all;
    QDir root(folder);
    std::vector<QString> stack{folder};
    while (!stack.empty()) {
        const QString dir = stack.back();
        stack.pop_back();
        for (const QFileInfo& e :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            const QString rel = root.relativeFilePath(e.absoluteFilePath());
            if (e.isDir() && !e.isSymLink()) {
                all[rel + "/"] = {};
                stack.push_back(e.absoluteFilePath());
            } else {
                all[rel] = ReadAll(e.absoluteFilePath());
            }
        }
    }
    return all;
}

std::set<QString> Names(const QString& dir)
{
    std::set<QString> names;
    for (const QString& n :
         QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        names.insert(n);
    return names;
}

TMobileExportSettings Settings(int32_t w, int32_t h, int32_t square, int32_t overlap)
{
    TMobileExportSettings s;
    s.SearchLayer = 0;
    std::strcpy(s.Title, "New map");
    s.BlockWidth = w;
    s.BlockHeight = h;
    s.SquareSize = square;
    s.Overlap = overlap;
    return s;
}

struct TDoc {
    TMapDocument Doc;
    TMapPage* Page;
    TMapObjects* Layer;
    TMapComms* Level;
    TDoc()
    {
        Page = Doc.Pages->Get(Doc.Pages->Add());
        Layer = Page->GetLayer(Page->AddLayer());
        Level = Page->Levels->Get(Page->Levels->Add());
    }
    TMapObject& Polygon(std::vector<std::pair<int, int>> pts, const std::string& caption = "")
    {
        TMapObject& o = *Layer->Get(Layer->Add(ObjectPolygon));
        for (auto [x, y] : pts)
            o.AddPoint(x, y);
        if (!caption.empty())
            o.Values.SetValue(ObjectCaptionID, caption);
        return o;
    }
    TMapComm& Line(std::vector<std::pair<int, int>> pts)
    {
        TMapComm& line = *Level->Get(Level->Add(0));
        for (auto [x, y] : pts)
            line.AddNode(x, y);
        return line;
    }
};

// ---- A reader of every produced file, for the test only ------------------------------

uint16_t Be16(const TBytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// Walks the files of an export and checks that every length and count adds up;
// the failures go to the test, the counts of the symbol files are returned.
class TWalker {
public:
    explicit TWalker(const QString& folder) : F(folder) {}

    void Run()
    {
        WalkSymbols();
        WalkBlocks();
        WalkFind();
        WalkIndex();
        const TBytes head = ReadAll(F + "/head.mmap");
        EXPECT_EQ(head.size(), 36u);
    }
    size_t Blocks = 0, Objects = 0, Lines = 0, Marks = 0, Library = 0, FindEntries = 0;
    size_t MaxReference = 0, MaxMarkNumber = 0;
    bool SawReference = false, SawMarkLine = false;

private:
    // A caption block from at, inside end; its size or 0 when it does not fit.
    static size_t Caption(const TBytes& b, size_t at, size_t end)
    {
        if (at >= end)
            return 0;
        const size_t n = b[at] & 0x7F;
        const size_t size = b[at] == 0 ? 1 : n + 8;
        return at + size <= end ? size : 0;
    }
    static bool MarkRecord(const TBytes& b, size_t at, size_t end, size_t& size)
    {
        if (at + 4 > end || b[at] != 0x12 || b[at + 1] != 0x01)
            return false;
        const size_t len = Be16(b, at + 2);
        size = len + 4;
        return at + size <= end && len % 19 == 0;
    }
    // One object record at at, ending exactly at its head's length.
    void Object(const TBytes& b, size_t at, size_t end, bool library)
    {
        ASSERT_LE(at + 4, end);
        ASSERT_EQ(b[at], 0x04);
        const size_t recEnd = at + 4 + Be16(b, at + 2);
        ASSERT_LE(recEnd, end);
        size_t p = at + 6;
        const size_t cap = Caption(b, p, recEnd);
        ASSERT_GT(cap, 0u);
        p += cap;
        switch (b[at + 1]) {
        case 0x02: {
            ASSERT_LE(p + 3, recEnd);
            const size_t n = Be16(b, p + 1);
            p += 3 + 4 * n;
            break;
        }
        case 0x03:
            EXPECT_FALSE(library);
            ASSERT_LE(p + 6, recEnd);
            SawReference = true;
            MaxReference = std::max<size_t>(MaxReference, Be16(b, p));
            p += 6;
            break;
        case 0x04: {
            p += 4;
            size_t size = 0;
            ASSERT_TRUE(MarkRecord(b, p, recEnd, size));
            p += size;
            break;
        }
        default: FAIL() << "object subtype " << int(b[at + 1]);
        }
        EXPECT_EQ(p, recEnd);
    }
    void Line(const TBytes& b, size_t at, size_t end)
    {
        ASSERT_LE(at + 4, end);
        ASSERT_EQ(b[at], 0x08);
        const size_t recEnd = at + 4 + Be16(b, at + 2);
        ASSERT_LE(recEnd, end);
        size_t p = at + 6;
        const size_t cap = Caption(b, p, recEnd);
        ASSERT_GT(cap, 0u);
        p += cap;
        ASSERT_LE(p + 2, recEnd);
        const uint16_t mark = Be16(b, p);
        p += 2;
        if (mark == 0xFFFF) {
            ASSERT_LE(p + 2, recEnd);
            p += 2 + 4 * size_t(Be16(b, p));
        } else {
            SawMarkLine = true;
            MaxMarkNumber = std::max<size_t>(MaxMarkNumber, mark);
            p += 4;
        }
        EXPECT_EQ(p, recEnd);
    }
    // Children of a record from at + 4 to its end; returns the record's end.
    template <class Child>
    size_t Children(const TBytes& b, size_t at, size_t end, uint8_t type, Child child)
    {
        EXPECT_LE(at + 4, end);
        if (at + 4 > end)
            return end;
        EXPECT_EQ(b[at], type);
        const size_t recEnd = at + 4 + Be16(b, at + 2);
        EXPECT_LE(recEnd, end);
        size_t p = at + 4;
        while (p + 4 <= recEnd) {
            const size_t next = p + 4 + Be16(b, p + 2);
            child(p, recEnd);
            p = next;
        }
        EXPECT_EQ(p, recEnd);
        return recEnd;
    }
    void WalkSymbols()
    {
        const TBytes m = ReadAll(F + "/commmrk.mmrk");
        ASSERT_GE(m.size(), 4u);
        EXPECT_EQ(m[0], 0x13);
        EXPECT_EQ(Be16(m, 2), m.size() - 4);
        for (size_t p = 4; p < m.size(); ++Marks) {
            size_t size = 0;
            ASSERT_TRUE(MarkRecord(m, p, m.size(), size)) << p;
            p += size;
        }
        const TBytes l = ReadAll(F + "/mapmrk.mmrk");
        ASSERT_GE(l.size(), 4u);
        EXPECT_EQ(Be16(l, 2), l.size() - 4);
        EXPECT_EQ(Children(l, 0, l.size(), 0x05,
                           [&](size_t p, size_t e) {
                               Object(l, p, e, true);
                               ++Library;
                           }),
                  l.size());
    }
    void WalkBlocks()
    {
        for (const QString& name : Names(F + "/squa")) {
            const TBytes b = ReadAll(F + "/squa/" + name);
            ++Blocks;
            ASSERT_GE(b.size(), 29u) << name.toStdString();
            EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MKIV");
            EXPECT_EQ(b[4], 1);
            EXPECT_EQ(Be16(b, 5), b.size() - 7) << name.toStdString();
            size_t p = 29;
            for (int i = 0; i < Be16(b, 25); ++i)
                p = Children(b, p, b.size(), 0x05, [&](size_t q, size_t e) {
                    Object(b, q, e, false);
                    ++Objects;
                });
            for (int i = 0; i < Be16(b, 27); ++i)
                p = Children(b, p, b.size(), 0x09, [&](size_t q, size_t e) {
                    Line(b, q, e);
                    ++Lines;
                });
            EXPECT_EQ(p, b.size()) << name.toStdString();
        }
        if (SawReference) {
            EXPECT_LT(MaxReference, Library);
        }
        if (SawMarkLine) {
            EXPECT_LT(MaxMarkNumber, Marks);
        }
    }
    void WalkFind()
    {
        const std::set<QString> names = Names(F + "/find");
        EXPECT_EQ(names.size(), 59u);
        for (const QString& name : names) {
            const TBytes b = ReadAll(F + "/find/" + name);
            ASSERT_GE(b.size(), 2u);
            size_t p = 2;
            for (int i = 0; i < Be16(b, 0); ++i) {
                for (int k = 0; k < 2; ++k) {
                    ASSERT_LT(p, b.size());
                    p += 1 + b[p];
                }
                ++FindEntries;
            }
            EXPECT_EQ(p, b.size()) << name.toStdString();
        }
    }
    void WalkIndex()
    {
        const TBytes b = ReadAll(F + "/index.squa");
        ASSERT_GE(b.size(), 2u);
        EXPECT_EQ(Be16(b, 0), Blocks);
        size_t p = 2;
        for (int i = 0; i < Be16(b, 0); ++i) {
            ASSERT_LT(p, b.size());
            p += 1 + b[p];
            ASSERT_LT(p, b.size());
            const std::string file(b.begin() + p + 1, b.begin() + p + 1 + b[p]);
            EXPECT_TRUE(QFileInfo::exists(F + "/squa/" + QString::fromStdString(file))) << file;
            p += 1 + b[p];
        }
        EXPECT_EQ(p, b.size());
    }

    QString F;
};

// A page of many squares: large polygons across blocks, long captions,
// references into the library, mark objects, polylines and mark lines.
void Populate(TDoc& d)
{
    TMapDocument& doc = d.Doc;
    for (int m = 0; m < 3; ++m) {
        TMapMark& mark = *doc.Marks->Get(doc.Marks->Add());
        mark.AddPrimitive(MarkRectangle, 0, 0, 10 + m, 10, 0, 0, 0, 0, 0, 0xFFFFFF, 1);
    }
    for (int k = 0; k < 3; ++k) {
        TMapObject& lib = *doc.LibraryLayer->Get(doc.LibraryLayer->Add(ObjectPolygon));
        lib.AddPoint(0, 0);
        lib.AddPoint(10 + k, 10);
    }
    const std::string longCaption(300, char(0xC0));  // А repeated
    for (int i = 0; i < 400; ++i) {
        const int x = (i * 37) % 1900, y = (i * 53) % 1900;
        TMapObject& o = i % 5 == 0   ? *d.Layer->Get(d.Layer->Add(ObjectReference))
                        : i % 7 == 0 ? *d.Layer->Get(d.Layer->Add(ObjectMark))
                                     : d.Polygon({{x, y}, {x + 150, y}, {x + 150, y + 120}});
        if (o.Kind == ObjectReference) {
            o.SetX(x);
            o.SetY(y);
            o.SetLibraryIndex(2 - i % 3);
        } else if (o.Kind == ObjectMark) {
            o.Marks->Get(o.Marks->Add())
                ->AddPrimitive(MarkEllipse, 0, 0, 8, 8, 0, 0, 0, 0, 1, 1, 1);
            o.MarkIndex = 0;
            o.SetX(x);
            o.SetY(y);
        }
        o.CaptionDX = 5;
        o.CaptionDY = 5;
        o.Values.SetValue(ObjectCaptionID,
                          i % 9 == 0 ? longCaption + std::to_string(i)
                                     : (i % 2 ? "Lamp " : Cp1251(u8"Дом ")) + std::to_string(i));
    }
    // Large polygons of many points across many squares.
    for (int k = 0; k < 4; ++k) {
        std::vector<std::pair<int, int>> pts;
        for (int p = 0; p < 2000; ++p)
            pts.push_back({100 * k + (p * 7) % 900, (p * 13) % 900});
        d.Polygon(pts, Cp1251(u8"Озеро ") + std::to_string(k));
    }
    for (int j = 0; j < 200; ++j) {
        const int x = (j * 71) % 1800, y = (j * 29) % 1800;
        TMapComm& line = d.Line({{x, y}, {x + 90, y + 40}, {x + 180, y}});
        line.Values.SetValue(CommCaptionID, std::string(j % 4 == 0 ? 200 : 5, 'L'));
        if (j % 3 == 0)
            line.SetMark((j / 3) % 3);
    }
}

}  // namespace

TEST(MobileExport, SettingsRecordLayout)
{
    // The dialog addresses the fields by offset; little-endian words.
    std::string title = "Map";
    title.resize(256, '\0');
    const TBytes raw = TLeBytes()
                           .I32(1)
                           .I32(-1)
                           .I32(5)
                           .Raw(title)
                           .I32(-100)
                           .I32(200)
                           .I32(3000)
                           .I32(4000)
                           .I32(1)
                           .I32(0)
                           .I32(1)
                           .I32(300)
                           .I32(50)
                           .U8(0x7E)
                           .Bytes();
    ASSERT_EQ(raw.size(), sizeof(TMobileExportSettings));
    TMobileExportSettings s;
    std::memcpy(&s, raw.data(), raw.size());
    EXPECT_EQ(s.CreateMapList, 1);
    EXPECT_EQ(s.SearchLayer, -1);
    EXPECT_EQ(s.Reserved, 5);
    EXPECT_STREQ(s.Title, "Map");
    EXPECT_EQ(s.BlockX, -100);
    EXPECT_EQ(s.BlockY, 200);
    EXPECT_EQ(s.BlockWidth, 3000);
    EXPECT_EQ(s.BlockHeight, 4000);
    EXPECT_EQ(s.BackBlack, 1);
    EXPECT_EQ(s.BackGrey, 0);
    EXPECT_EQ(s.BackWhite, 1);
    EXPECT_EQ(s.SquareSize, 300);
    EXPECT_EQ(s.Overlap, 50);
    EXPECT_EQ(s.HeadFlag, 0x7E);
}

TEST(MobileExport, RefusedSettingsLeaveTheFolderAsItWas)
{
    struct Case {
        const char* what;
        int32_t w, h, square, overlap;
        bool noPage;
    } cases[] = {
        {"square 0", 100, 100, 0, 0, false},
        {"square 32768", 100, 100, 32768, 0, false},
        {"overlap = square", 100, 100, 50, 50, false},
        {"overlap < 0", 100, 100, 50, -1, false},
        {"width < 0", -1, 100, 50, 0, false},
        {"height < 0", 100, -5, 50, 0, false},
        {"too many squares", 1000000, 1000000, 10, 0, false},
        {"huge width", INT32_MAX, 100, 50, 0, false},
        {"no current page", 100, 100, 50, 0, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/out";
        ASSERT_TRUE(QDir().mkpath(folder + "/squa"));
        WriteText(folder + "/squa/0_0.mkiv", "old");
        WriteText(folder + "/head.mmap", "old head");
        const auto before = Snapshot(tmp.path());
        TDoc d;
        if (c.noPage)
            d.Doc.Pages->SetCurrent(-1);
        TMobileExportSettings s = Settings(c.w, c.h, c.square, c.overlap);
        s.CreateMapList = 1;
        const TMobileExportResult r = d.Doc.ExportMobile(folder, s);
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_FALSE(r.Errors.empty()) << c.what;
        EXPECT_EQ(Snapshot(tmp.path()), before) << c.what;
    }
}

TEST(MobileExport, HeadAndBlockByteForByte)
{
    TDoc d;
    d.Page->UnitScale = 250;
    d.Page->HalfCircumference = 0x01020304;
    d.Page->LatitudeOffset = -55.5f;   // 55 degrees 30 minutes south of the equator... sign set
    d.Page->LongitudeOffset = 37.25f;  // 37 degrees 15 minutes
    d.Page->Values.SetValue(PageAdjustmentXID, "12");
    d.Page->Values.SetValue(PageAdjustmentYID, "-3");
    TMapObject& poly = d.Polygon({{110, 120}, {150, 130}});
    poly.SetColor(0x000000FF);
    poly.LineWidth() = 1;
    TMapComm& line = d.Line({{100, 150}, {180, 150}});
    line.Color = 0x00FF0000;
    // Not in block (1, 1) of a 2 x 2 grid: left out there.
    TMapObjects& hidden = *d.Page->GetLayer(d.Page->AddLayer());
    hidden.Visible = false;
    hidden.Add(ObjectPolygon);

    QTemporaryDir tmp;
    TMobileExportSettings s = Settings(150, 150, 100, 10);  // step 90: rows and columns 0..1
    s.BlockX = 10;
    s.BlockY = 20;
    s.BackGrey = 1;
    s.BackWhite = 1;
    s.HeadFlag = 0xA5;
    const TMobileExportResult r = d.Doc.ExportMobile(tmp.path(), s);
    ASSERT_TRUE(r.Ok) << (r.Errors.empty() ? "" : r.Errors[0]);

    const TBytes head = TBe()
                            .U16(2)
                            .U32(250)
                            .U32(0x01020304)
                            .U32(10)
                            .U32(20)
                            .U8(55)
                            .U8(30)
                            .U16(0)
                            .U8(37)
                            .U8(15)
                            .U16(0)
                            .U8(0x02)
                            .U16(uint16_t(-3))
                            .U16(12)
                            .U16(100)
                            .U16(10)
                            .U8(0xA5)
                            .B;
    EXPECT_EQ(ReadAll(tmp.path() + "/head.mmap"), head);

    // Block (1, 1) has its corner at (100, 110).
    TBe polyBody;
    polyBody.U16(0x001F).U8(0).U8(1).U16(2).U16(10).U16(50).U16(10).U16(20);
    TBe lineBody;
    lineBody.U16(0x7C00).U8(0).U16(0xFFFF).U16(2).U16(0).U16(80).U16(40).U16(40);
    TBe layer, level;
    layer.Record(0x05, 0x01, TBe().Record(0x04, 0x02, polyBody));
    level.Record(0x09, 0x01, TBe().Record(0x08, 0x01, lineBody));
    TBe body;
    body.U32(100)
        .U32(110)
        .U32(100)
        .U32(100)
        .U16(MobileColor(0x7F7F7F))
        .U16(1)
        .U16(1)
        .Add(layer)
        .Add(level);
    const TBytes block = TBe().Raw("MKIV").U8(1).U16(uint16_t(body.B.size())).Add(body).B;
    EXPECT_EQ(ReadAll(tmp.path() + "/squa/1_1.mkiv"), block);
    EXPECT_EQ(Names(tmp.path() + "/squa"),
              (std::set<QString>{"0_0.mkiv", "0_1.mkiv", "1_0.mkiv", "1_1.mkiv"}));

    // Nothing numbered: both symbol files are their 4-byte heads.
    EXPECT_EQ(ReadAll(tmp.path() + "/commmrk.mmrk"), (TBytes{0x13, 0x01, 0, 0}));
    EXPECT_EQ(ReadAll(tmp.path() + "/mapmrk.mmrk"), (TBytes{0x05, 0x01, 0, 0}));

    // The background colour: grey wins over white, black when neither.
    struct Back {
        int grey, white;
        TColorRef colour;
    } backs[] = {{0, 1, 0xFFFFFF}, {0, 0, 0}};
    for (const Back& b : backs) {
        QTemporaryDir t2;
        s.BackGrey = b.grey;
        s.BackWhite = b.white;
        ASSERT_TRUE(d.Doc.ExportMobile(t2.path(), s).Ok);
        const TBytes got = ReadAll(t2.path() + "/squa/0_0.mkiv");
        ASSERT_GE(got.size(), 25u);
        EXPECT_EQ(Be16(got, 23), b.colour ? MobileColor(b.colour) : 0);
    }
}

TEST(MobileExport, EmptyBlockGivesOneSquareAndWideAdjustmentsAreNotWrapped)
{
    TDoc d;
    d.Page->Values.SetValue(PageAdjustmentXID, "40000");
    d.Page->Values.SetValue(PageAdjustmentYID, "-7");
    QTemporaryDir tmp;
    const TMobileExportResult r = d.Doc.ExportMobile(tmp.path(), Settings(0, 0, 100, 0));
    ASSERT_TRUE(r.Ok) << (r.Errors.empty() ? "" : r.Errors[0]);
    EXPECT_EQ(QDir(tmp.path() + "/squa").entryList(QDir::Files), QStringList{"0_0.mkiv"});
    const TBytes head = ReadAll(tmp.path() + "/head.mmap");
    ASSERT_EQ(head.size(), 36u);
    EXPECT_EQ(TBytes(head.begin() + 27, head.begin() + 31), (TBytes{0xFF, 0xF9, 0x00, 0x00}));
    ASSERT_EQ(r.Warnings.size(), 1u);
    EXPECT_NE(r.Warnings[0].find("40000"), std::string::npos);
}

TEST(MobileExport, FindFilesAndMapList)
{
    TDoc d;
    // Two blocks of a 1 x 2 grid: 0_0 at x 0, 0_1 at x 100.
    const auto at = [&](int x, const std::string& caption) {
        TMapObject& o = d.Polygon({{x, 10}, {x + 20, 30}}, caption);
        o.CaptionDX = 5;
        o.CaptionDY = 5;
    };
    at(10, Cp1251(u8"лес"));   // Л (203), upper-cased
    at(110, Cp1251(u8"ЛЕС"));  // the same text again: the first block is kept
    at(20, "Alpha");
    at(30, "7 house");
    at(40, Cp1251(u8"Ёж"));  // 168: neither range
    at(120, std::string(300, 'Z'));
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/maps/city";
    TMobileExportSettings s = Settings(100, 50, 100, 0);
    s.CreateMapList = 1;
    std::memset(s.Title, 'T', sizeof s.Title);  // no terminating zero
    const TMobileExportResult r = d.Doc.ExportMobile(folder, s);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(Names(folder + "/find").size(), 59u);
    const auto entry = [](TBe& b, const std::string& text, const std::string& square) {
        b.U8(uint8_t(text.size())).Raw(text).U8(uint8_t(square.size())).Raw(square);
    };
    TBe l;
    l.U16(1);
    entry(l, Cp1251(u8"ЛЕС"), "0_0");
    EXPECT_EQ(ReadAll(folder + "/find/203.find"), l.B);
    TBe a;
    a.U16(1);
    entry(a, "ALPHA", "0_0");
    EXPECT_EQ(ReadAll(folder + "/find/065.find"), a.B);
    TBe z;
    z.U16(1);
    entry(z, std::string(255, 'Z'), "0_1");
    EXPECT_EQ(ReadAll(folder + "/find/090.find"), z.B);
    TBe other;
    other.U16(2);
    entry(other, "7 HOUSE", "0_0");
    entry(other, Cp1251(u8"ЁЖ"), "0_0");
    EXPECT_EQ(ReadAll(folder + "/find/000.find"), other.B);
    EXPECT_EQ(ReadAll(folder + "/find/192.find"), (TBytes{0, 0}));

    TBe index;
    index.U16(2)
        .U8(10)
        .Raw("Square 0:0")
        .U8(8)
        .Raw("0_0.mkiv")
        .U8(10)
        .Raw("Square 0:1")
        .U8(8)
        .Raw("0_1.mkiv");
    EXPECT_EQ(ReadAll(folder + "/index.squa"), index.B);
    TBe maps;
    maps.U16(1).U8(255).Raw(std::string(255, 'T')).U8(4).Raw("city");
    EXPECT_EQ(ReadAll(tmp.path() + "/maps/index.maps"), maps.B);
    EXPECT_FALSE(r.Warnings.empty());  // the cut texts are reported
}

TEST(MobileExport, GeneratedDocumentWalksAndBucketedEqualsPlain)
{
    TDoc d;
    Populate(d);
    TMobileExportSettings s = Settings(2000, 2000, 120, 20);  // 21 x 21 squares
    s.SearchLayer = 0;
    QTemporaryDir a, b;
    const TMobileExportResult bucketed =
        ExportMobileFiles(d.Doc, a.path(), s, TMobileCandidates::Bucketed);
    const TMobileExportResult plain =
        ExportMobileFiles(d.Doc, b.path(), s, TMobileCandidates::Plain);
    ASSERT_TRUE(bucketed.Ok);
    ASSERT_TRUE(plain.Ok);
    EXPECT_EQ(Snapshot(a.path()), Snapshot(b.path()));
    EXPECT_EQ(bucketed.Warnings, plain.Warnings);

    TWalker walker(a.path());
    walker.Run();
    EXPECT_EQ(walker.Blocks, 21u * 21u);
    EXPECT_GT(walker.Objects, 400u);
    EXPECT_GT(walker.Lines, 200u);
    EXPECT_TRUE(walker.SawReference);
    EXPECT_TRUE(walker.SawMarkLine);
    EXPECT_EQ(walker.Library, 3u);
    EXPECT_EQ(walker.Marks, 3u);
    EXPECT_GT(walker.FindEntries, 0u);

    // A block whose records pass 65535 bytes keeps what fits, never wrapped.
    TMobileExportSettings big = Settings(900, 900, 30000, 0);  // one square holding all of it
    for (int k = 0; k < 12; ++k) {
        std::vector<std::pair<int, int>> pts;
        for (int p = 0; p < 1500; ++p)
            pts.push_back({p % 900, (p * 3) % 900});
        d.Polygon(pts);
    }
    QTemporaryDir c, e;
    const TMobileExportResult full =
        ExportMobileFiles(d.Doc, c.path(), big, TMobileCandidates::Bucketed);
    ASSERT_TRUE(full.Ok);
    EXPECT_FALSE(full.Warnings.empty());
    TWalker(c.path()).Run();
    EXPECT_EQ(
        Snapshot(c.path()),
        Snapshot((ExportMobileFiles(d.Doc, e.path(), big, TMobileCandidates::Plain), e.path())));
}

TEST(MobileExport, BlockLayerMatchesTheLayerRecordWriter)
{
    // With nothing left out, the layer record the export composes equals the
    // one the layer's own writer gives for the same block.
    TDoc d;
    Populate(d);
    QTemporaryDir tmp;
    TMobileExportSettings s = Settings(300, 300, 400, 0);  // one block 0_0 at (0, 0)
    ASSERT_TRUE(d.Doc.ExportMobile(tmp.path(), s).Ok);
    const TBytes block = ReadAll(tmp.path() + "/squa/0_0.mkiv");
    std::vector<int> numbers(d.Doc.LibraryLayer->Count(), -1);
    std::vector<std::string> captions, squares;
    TFileBuffer expected;
    const uint32_t size =
        d.Layer->WriteMobile(expected, 0, 0, 0, 400, 400, &captions, &squares, "0_0", &numbers);
    ASSERT_GT(size, 4u);
    ASSERT_GE(block.size(), 29 + size);
    EXPECT_EQ(TBytes(block.begin() + 29, block.begin() + 29 + size), expected.Bytes());
}

TEST(MobileExport, ReexportLeavesOnlyTheNewFiles)
{
    TDoc d;
    d.Polygon({{10, 10}, {40, 40}}, "A");
    QTemporaryDir tmp;
    ASSERT_TRUE(d.Doc.ExportMobile(tmp.path(), Settings(300, 300, 100, 0)).Ok);  // 4 x 4
    EXPECT_EQ(Names(tmp.path() + "/squa").size(), 16u);
    WriteText(tmp.path() + "/find/stray.txt", "x");
    ASSERT_TRUE(d.Doc.ExportMobile(tmp.path(), Settings(50, 50, 100, 0)).Ok);  // 1 x 1
    EXPECT_EQ(Names(tmp.path() + "/squa"), std::set<QString>{"0_0.mkiv"});
    const std::set<QString> find = Names(tmp.path() + "/find");
    EXPECT_EQ(find.size(), 59u);
    EXPECT_EQ(find.count("stray.txt"), 0u);
}

TEST(MobileExport, PlantedLinksLeaveTheirTargetsUntouched)
{
    QTemporaryDir outside, tmp;
    const QString target = outside.path() + "/precious.txt";
    WriteText(target, "keep me");
    ASSERT_TRUE(QDir().mkpath(outside.path() + "/dir"));
    WriteText(outside.path() + "/dir/inner.txt", "inner");
    const QString folder = tmp.path();
    ASSERT_TRUE(QDir().mkpath(folder + "/squa"));
    ASSERT_TRUE(QFile::link(target, folder + "/head.mmap"));
    ASSERT_TRUE(QFile::link(target, folder + "/squa/0_0.mkiv"));
    ASSERT_TRUE(QFile::link(outside.path() + "/dir", folder + "/find"));
    ASSERT_TRUE(QFile::link(target, folder + "/index.maps.link"));

    TDoc d;
    const TMobileExportResult r = d.Doc.ExportMobile(folder, Settings(50, 50, 100, 0));
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(ReadAll(target), TBytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_EQ(ReadAll(outside.path() + "/dir/inner.txt"), TBytes({'i', 'n', 'n', 'e', 'r'}));
    EXPECT_EQ(Names(outside.path() + "/dir"), std::set<QString>{"inner.txt"});
    for (const QString& path : {folder + "/head.mmap", folder + "/squa/0_0.mkiv"}) {
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    EXPECT_EQ(ReadAll(folder + "/head.mmap").size(), 36u);
    EXPECT_FALSE(QFileInfo(folder + "/find").isSymLink());
    EXPECT_EQ(Names(folder + "/find").size(), 59u);
}

namespace {

// Writes the files of a snapshot under the folder.
void Plant(const QString& folder, const std::map<QString, TBytes>& files)
{
    for (const auto& [name, bytes] : files) {
        const QString path = folder + "/" + name;
        if (name.endsWith('/')) {
            ASSERT_TRUE(QDir().mkpath(path));
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
}

// The block file names an index lists.
std::set<QString> IndexedBlocks(const TBytes& b)
{
    std::set<QString> files;
    size_t p = 2;
    for (int i = 0; i < Be16(b, 0) && p < b.size(); ++i) {
        p += 1 + b[p];
        if (p >= b.size())
            break;
        files.insert(QString::fromLatin1(reinterpret_cast<const char*>(&b[p + 1]), b[p]));
        p += 1 + b[p];
    }
    return files;
}

// Each find entry of the folder snapshot: the caption and the square it names.
std::multimap<std::string, std::string> FindEntries(const std::map<QString, TBytes>& files)
{
    std::multimap<std::string, std::string> entries;
    for (const auto& [name, b] : files) {
        if (!name.endsWith(".find"))
            continue;
        size_t p = 2;
        for (int i = 0; i < Be16(b, 0) && p < b.size(); ++i) {
            const std::string caption(b.begin() + long(p) + 1, b.begin() + long(p) + 1 + b[p]);
            p += 1 + b[p];
            entries.emplace(caption,
                            std::string(b.begin() + long(p) + 1, b.begin() + long(p) + 1 + b[p]));
            p += 1 + b[p];
        }
    }
    return entries;
}

}  // namespace

// Every system call of an export fails once, over the files of an earlier
// export: the export reports the file that failed with the reason and goes
// on; that file is as it was (or gone with the cleaning of its folder), every
// other one is new, the block index names exactly the blocks that are there,
// and no find entry names a missing block.
TEST(MobileExport, EveryFailedCallIsReportedAndTheIndexNamesOnlyBlocksThere)
{
    TDoc d;
    // "BOTH" lies in the overlap of blocks 0_0 and 0_1, "LEFT" in 0_0 only.
    for (auto [x, caption] : {std::pair{60, "Both"}, std::pair{10, "Left"}}) {
        TMapObject& o = d.Polygon({{x, 10}, {x + 20, 30}}, caption);
        o.CaptionDX = 5;
        o.CaptionDY = 5;
    }
    d.Line({{0, 0}, {140, 40}});
    TMobileExportSettings fresh = Settings(60, 0, 100, 50);  // 1 x 2 blocks
    fresh.CreateMapList = 1;
    TMobileExportSettings old = Settings(60, 60, 100, 50);  // 2 x 2 blocks
    old.CreateMapList = 1;
    old.BackWhite = 1;
    old.HeadFlag = 7;
    std::strcpy(old.Title, "Old map");
    const auto exported = [&](const TMobileExportSettings& s) {
        QTemporaryDir tmp;
        EXPECT_TRUE(d.Doc.ExportMobile(tmp.path() + "/map", s).Ok);
        return Snapshot(tmp.path());
    };
    std::map<QString, TBytes> oldFiles = exported(old);
    const std::map<QString, TBytes> newFiles = exported(fresh);
    // One old find file stands for all: the cleaning removes them alike.
    std::erase_if(oldFiles, [](const auto& e) {
        return e.first.endsWith(".find") && e.first != "map/find/000.find";
    });
    ASSERT_EQ(IndexedBlocks(newFiles.at("map/index.squa")),
              (std::set<QString>{"0_0.mkiv", "0_1.mkiv"}));

    for (const TFaultMode mode : {TFaultMode::Error, TFaultMode::ShortWrite}) {
        std::set<QString> failedFiles;
        FailEachCall(mode, [&](const TFileFaults& f) {
            QTemporaryDir tmp;
            Plant(tmp.path(), oldFiles);
            const TMobileExportResult r = d.Doc.ExportMobile(tmp.path() + "/map", fresh);
            const std::map<QString, TBytes> now = Snapshot(tmp.path());
            if (!f.Failed) {
                EXPECT_TRUE(r.Ok);
                EXPECT_EQ(now, newFiles);
                return;
            }
            // The syncs of folders: TheIndexFollowsTheSyncOfEveryFile.
            if (f.FailedCall == TFileCall::SyncFolder)
                return;
            SCOPED_TRACE(testing::Message() << "call " << f.FailAt);
            EXPECT_FALSE(r.Ok);
            ASSERT_EQ(r.Errors.size(), 1u);
            const std::string& error = r.Errors[0];
            const std::string lead =
                Cp1251(TFileFaults::LeadOf(f.FailedCall)) + ToCp1251(tmp.path()) + "/";
            ASSERT_EQ(error.compare(0, lead.size(), lead), 0) << Utf8(error);
            const QString failed =
                FromCp1251(error.substr(lead.size(), error.find(": ", lead.size()) - lead.size()));
            EXPECT_EQ(Utf8(error), Utf8(f.ExpectedReason(tmp.path() + "/" + failed)));
            failedFiles.insert(failed);

            // The old blocks, find files and block index go before the new ones are written.
            const bool cleaned = failed.startsWith("map/squa/") || failed.startsWith("map/find/") ||
                                 failed == "map/index.squa";
            if (cleaned || !oldFiles.count(failed))
                EXPECT_EQ(now.count(failed), 0u) << failed.toStdString();
            else
                EXPECT_EQ(now.count(failed) ? now.at(failed) : TBytes{9}, oldFiles.at(failed))
                    << failed.toStdString();
            // A missing block changes what the index and the find files name.
            const bool blockFailed = failed.startsWith("map/squa/");
            for (const auto& [name, bytes] : newFiles) {
                if (name == failed ||
                    (blockFailed && (name == "map/index.squa" || name.startsWith("map/find/"))))
                    continue;
                EXPECT_EQ(now.count(name) ? now.at(name) : TBytes{9}, bytes) << name.toStdString();
            }
            for (const auto& entry : now)
                EXPECT_TRUE(newFiles.count(entry.first)) << entry.first.toStdString();

            std::set<QString> blocks;
            for (const auto& entry : now)
                if (entry.first.startsWith("map/squa/") && !entry.first.endsWith('/'))
                    blocks.insert(entry.first.mid(9));
            if (now.count("map/index.squa"))
                EXPECT_EQ(IndexedBlocks(now.at("map/index.squa")), blocks);
            else
                EXPECT_EQ(failed, "map/index.squa");  // the old one went first
            const auto entries = FindEntries(now);
            for (const auto& [caption, square] : entries)
                EXPECT_TRUE(blocks.count(QString::fromStdString(square) + ".mkiv")) << caption;
            if (failed == "map/squa/0_0.mkiv") {
                // The caption is found in the other block that holds it.
                EXPECT_EQ(entries, (std::multimap<std::string, std::string>{{"BOTH", "0_1"}}));
            }
        });
        // Every file of the export failed once.
        std::set<QString> files;
        for (const auto& entry : newFiles)
            if (!entry.first.endsWith('/'))
                files.insert(entry.first);
        EXPECT_EQ(failedFiles, files);
    }
}

// The files wait for the disk once: none is synced on its own, one sync of
// the file system follows the last of them, and only then is the block index
// written, synced and its folder synced (the map list after it). A failed
// sync is reported; when the file system's fails, no index names the blocks.
TEST(MobileExport, TheIndexFollowsTheSyncOfEveryFile)
{
    TDoc d;
    d.Polygon({{10, 10}, {30, 30}}, "Left");
    d.Polygon({{70, 10}, {90, 30}}, "Right");
    d.Line({{0, 0}, {140, 40}});
    TMobileExportSettings s = Settings(60, 0, 100, 50);  // 1 x 2 blocks
    s.CreateMapList = 1;
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/map";
    const std::string map = folder.toStdString();
    std::vector<std::string> log;
    {
        TFileFaults faults;
        ASSERT_TRUE(d.Doc.ExportMobile(folder, s).Ok);
        log = faults.Log;
    }
    const auto at = [&](const std::string& entry) {
        return std::find(log.begin(), log.end(), entry) - log.begin();
    };
    const auto syncfs = at("syncfs " + map);
    ASSERT_LT(syncfs, ptrdiff_t(log.size()));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& e) { return e.rfind("syncfs ", 0) == 0; }),
              1);
    int renamed = 0;
    for (ptrdiff_t i = 0; i < syncfs; ++i) {
        EXPECT_NE(log[i], "datasync") << "a file synced on its own before " << i;
        EXPECT_EQ(log[i].find("index."), std::string::npos) << log[i];
        renamed += log[i].rfind("rename ", 0) == 0;
    }
    EXPECT_GE(renamed, 2 + 2 + 1 + 1);  // blocks, marks and library, head, a find file
    const auto indexOpened = std::find_if(log.begin(), log.end(),
                                          [&](const std::string& e) {
                                              return e.rfind("open " + map + "/index.squa", 0) == 0;
                                          }) -
                             log.begin();
    const auto indexRenamed = at("rename " + map + "/index.squa");
    const auto folderSynced = at("fsync " + map);
    const auto listRenamed = at("rename " + tmp.path().toStdString() + "/index.maps");
    const auto parentSynced = at("fsync " + tmp.path().toStdString() + "/");
    EXPECT_LT(syncfs, indexOpened);
    EXPECT_LT(indexOpened, indexRenamed);
    EXPECT_EQ(log[indexRenamed - 1], "datasync");
    EXPECT_LT(indexRenamed, folderSynced);
    EXPECT_LT(folderSynced, listRenamed);
    EXPECT_LT(listRenamed, parentSynced);
    EXPECT_LT(parentSynced, ptrdiff_t(log.size()));

    // Each sync of a folder fails once.
    int failedSyncs = 0;
    FailEachCall(TFaultMode::Error, [&](const TFileFaults& f) {
        QTemporaryDir again;
        const QString into = again.path() + "/map";
        const TMobileExportResult r = d.Doc.ExportMobile(into, s);
        if (!f.Failed || f.FailedCall != TFileCall::SyncFolder)
            return;
        ++failedSyncs;
        EXPECT_FALSE(r.Ok);
        ASSERT_EQ(r.Errors.size(), 1u);
        const QString error = FromCp1251(r.Errors[0]);
        const bool wholeFileSystem = f.Log.back().rfind("syncfs ", 0) == 0;
        EXPECT_EQ(error.toStdString(),
                  (wholeFileSystem ? "Ошибка сброса на диск файловой системы папки "
                                   : "Ошибка сброса на диск папки ") +
                      f.Log.back().substr(f.Log.back().find(' ') + 1) + ": " +
                      std::generic_category().message(EIO));
        // Without the blocks on the disk no index names them.
        EXPECT_EQ(QFileInfo::exists(into + "/index.squa"), !wholeFileSystem);
        EXPECT_TRUE(QFileInfo::exists(into + "/squa/0_1.mkiv"));
    });
    EXPECT_EQ(failedSyncs, 3);  // the file system, the folder, the map list's folder
}

// An old block index that cannot be removed stops the export before anything
// is touched: it would name blocks that the cleaning removes.
TEST(MobileExport, AnOldIndexThatCannotGoLeavesTheFolderAsItWas)
{
    TDoc d;
    QTemporaryDir tmp;
    ASSERT_TRUE(d.Doc.ExportMobile(tmp.path(), Settings(50, 50, 100, 0)).Ok);
    QFile::remove(tmp.path() + "/index.squa");
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/index.squa/inside"));
    const auto before = Snapshot(tmp.path());
    const TMobileExportResult r = d.Doc.ExportMobile(tmp.path(), Settings(50, 50, 100, 0));
    EXPECT_FALSE(r.Ok);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(FromCp1251(r.Errors[0]).toStdString(), "Не удалось удалить старый индекс блоков " +
                                                         tmp.path().toStdString() +
                                                         "/index.squa; папка не тронута");
    EXPECT_EQ(Snapshot(tmp.path()), before);
}
