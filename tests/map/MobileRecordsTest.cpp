#include "map/MobileRecords.h"
#include "map/MapComm.h"
#include "map/MapDocument.h"
#include "map/MapObjects.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected big-endian bytes, built independently of the writers.
class TBeBytes {
public:
    TBeBytes& U8(uint8_t v)
    {
        B.push_back(v);
        return *this;
    }
    TBeBytes& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    TBeBytes& I16(int16_t v) { return U16(uint16_t(v)); }
    TBeBytes& Raw(const std::string& s)
    {
        B.insert(B.end(), s.begin(), s.end());
        return *this;
    }
    // A head whose length counts the body.
    TBeBytes& Record(uint8_t type, uint8_t sub, const TBeBytes& body)
    {
        U8(type).U8(sub).U16(uint16_t(body.B.size()));
        B.insert(B.end(), body.B.begin(), body.B.end());
        return *this;
    }
    std::vector<uint8_t> B;
};

std::vector<uint8_t> Slice(const TFileBuffer& f, uint32_t at, uint32_t size)
{
    std::vector<uint8_t> all = f.Bytes();
    return {all.begin() + at, all.begin() + at + size};
}

uint16_t Be16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

struct TFixture {
    TMapDocument Doc;
    TMapPage* Page;
    TMapObjects* Layer;
    TMapCommLevels* Levels;
    TFixture()
    {
        Page = Doc.Pages->Get(Doc.Pages->Add());
        Layer = Page->GetLayer(Page->AddLayer());
        Levels = Page->Levels.get();
        Levels->Add();
    }
    TMapObject& Polygon(std::vector<std::pair<int, int>> pts, TMapObjects* layer = nullptr)
    {
        TMapObjects& l = layer ? *layer : *Layer;
        TMapObject& o = *l.Get(l.Add(ObjectPolygon));
        std::vector<TMapPoint> points;
        for (auto [x, y] : pts)
            points.push_back({x, y});
        o.SetPoints(std::move(points));
        return o;
    }
    TMapComm& Line(std::vector<std::pair<int, int>> pts)
    {
        TMapComms& lv = *Levels->Get(0);
        TMapComm& line = *lv.Get(lv.Add(0));
        for (auto [x, y] : pts)
            line.AddNode(x, y);
        return line;
    }
};

}  // namespace

TEST(MobileRecords, Bgr555Colour)
{
    struct Case {
        TColorRef in;
        uint16_t out;
    } cases[] = {
        {0x00000000, 0x0000}, {0x000000FF, 0x001F}, {0x0000FF00, 0x03E0},
        {0x00FF0000, 0x7C00}, {0x00FFFFFF, 0x7FFF}, {0xFFFFFFFF, 0x7FFF},
        {0x00070707, 0x0000}, {0x00081018, 0x0443}, {0xFF000000, 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobileColor(c.in), c.out) << std::hex << c.in;
}

TEST(MobileRecords, ObjectCaptionAngleFolds)
{
    struct Case {
        int32_t in;
        bool neg;
        int deg;
    } cases[] = {
        {0, false, 0},
        {2700, true, 90},
        {-2700, false, 90},
        {1800, false, 180},
        {-1800, true, 180},
        {1819, true, 179},
        {-9, false, 0},
        {455, false, 45},
        {36000 + 450, false, 45},
        {-7200 - 1000, true, 100},
    };
    for (const Case& c : cases) {
        bool neg = false;
        uint8_t deg = 0;
        MobileCaptionAngle(c.in, neg, deg);
        EXPECT_EQ(neg, c.neg) << c.in;
        EXPECT_EQ(deg, c.deg) << c.in;
    }
}

TEST(MobileRecords, ArcAngles)
{
    struct Case {
        int px, py, angle;
    } cases[] = {
        {10, 0, 360},    {0, -10, 90},   {-10, 0, 180}, {0, 10, 270}, {10, -10, 45},
        {-10, -10, 135}, {-10, 10, 225}, {10, 10, 315}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobileArcAngle(0, 0, c.px, c.py), c.angle) << c.px << "," << c.py;

    struct Arc {
        int x3, y3, x4, y4, start, sweep;
    } arcs[] = {
        {20, 10, 10, 0, 360, 90},  // from straight right (360) to the top (90)
        {10, 0, 20, 10, 90, 270},  // from 90 to 0 degrees
        {0, 10, 10, 20, 180, 90},  // left to bottom
        {10, 10, 20, 10, 0, 360},  // start on the centre gives 0
    };
    for (const Arc& a : arcs) {
        // The ellipse of (0,0)-(21,21) has its centre at (10,10).
        TMarkPrimitive p{MarkArc, 0, 0, 21, 21, a.x3, a.y3, a.x4, a.y4, 0, 0, 1};
        int start = -1, sweep = -1;
        MobileArcAngles(p, start, sweep);
        EXPECT_EQ(start, a.start) << a.x3 << "," << a.y3;
        EXPECT_EQ(sweep, a.sweep) << a.x3 << "," << a.y3;
    }
}

TEST(MobileRecords, MarkAndPolygonRecordsByteForByte)
{
    TFixture f;
    TMapObject& poly = f.Polygon({{110, 220}, {130, 220}, {130, 250}});
    poly.SetColor(0x000000FF);
    poly.LineWidth() = 3;
    poly.Values.SetValue(ObjectCaptionID, "Ab");
    poly.CaptionAngle = 2700;
    poly.CaptionDX = -5;
    poly.CaptionDY = 7;
    poly.SetLabelColor(0x00FF0000);

    TFileBuffer file;
    file.WriteBytes("xyz", 3);
    const uint32_t size = poly.WriteMobile(file, 3, 100, 200, 500, 500, nullptr);
    TBeBytes body;
    body.U16(MobileColor(poly.GetColor()))
        .U8(0x82)
        .U8(90)
        .I16(-5)
        .I16(7)
        .U16(0x7C00)
        .Raw("Ab")
        .U8(3)
        .U16(3)
        .I16(10)
        .I16(30)
        .I16(30)
        .I16(20)
        .I16(20)
        .I16(50);
    const std::vector<uint8_t> expected = TBeBytes().Record(0x04, 0x02, body).B;
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(Slice(file, 3, size), expected);
    EXPECT_EQ(file.Position(), 3 + size);

    // A mark object: colour 0, its position, its own mark in place.
    TMapObject& mo = *f.Layer->Get(f.Layer->Add(ObjectMark));
    TMapMark& mark = *mo.Marks->Get(mo.Marks->Add());
    mark.AddPrimitive(MarkLine, -1, 2, 3, 4, 5, 6, 7, 8, 0x00FFFFFF, 0x123456, 9);
    mark.AddPrimitive(MarkArc, 0, 0, 20, 20, 20, 10, 10, 0, -1, 0, 1);
    mo.MarkIndex = 0;
    mo.SetX(150);
    mo.SetY(260);
    TBeBytes markBody;
    markBody.U8(1).I16(-1).I16(2).I16(3).I16(4).I16(5).I16(6).I16(7).I16(8).U16(0x7FFF);
    markBody.U8(6).I16(0).I16(0).I16(20).I16(20).U16(360).I16(10).U16(90).I16(0).U16(0x7FFF);
    TBeBytes markRecord = TBeBytes().Record(0x12, 0x01, markBody);
    ASSERT_EQ(markRecord.B.size(), 2 * 19 + 4u);
    TBeBytes moBody;
    moBody.U16(0).U8(0).I16(50).I16(60);
    moBody.B.insert(moBody.B.end(), markRecord.B.begin(), markRecord.B.end());
    const std::vector<uint8_t> moExpected = TBeBytes().Record(0x04, 0x04, moBody).B;
    TFileBuffer f2;
    ASSERT_EQ(mo.WriteMobile(f2, 0, 100, 200, 500, 500, nullptr), moExpected.size());
    EXPECT_EQ(f2.Bytes(), moExpected);

    // A mark index outside its marks counts as an empty mark.
    mo.MarkIndex = 5;
    TFileBuffer f3;
    EXPECT_EQ(mo.WriteMobile(f3, 0, 100, 200, 500, 500, nullptr), 4u + 2 + 1 + 4 + 4);
    EXPECT_EQ(Slice(f3, 11, 4), (std::vector<uint8_t>{0x12, 0x01, 0, 0}));
}

TEST(MobileRecords, CaptionBlockIsCutTo127)
{
    TFixture f;
    TMapObject& o = f.Polygon({{0, 0}, {10, 10}});
    TFileBuffer a;
    EXPECT_EQ(o.WriteMobile(a, 0, 0, 0, 100, 100, nullptr), 4u + 2 + 1 + 3 + 8);
    EXPECT_EQ(a.Bytes()[6], 0);  // empty caption: the single zero byte
    o.Values.SetValue(ObjectCaptionID, std::string(200, 'q'));
    TFileBuffer b;
    EXPECT_EQ(o.WriteMobile(b, 0, 0, 0, 100, 100, nullptr), 4u + 2 + 127 + 8 + 3 + 8);
    EXPECT_EQ(b.Bytes()[6], 127);
    EXPECT_EQ(Be16(b.Bytes(), 2), 2 + 127 + 8 + 3 + 8);
}

TEST(MobileRecords, LineCaptionPlacement)
{
    TFixture f;
    // A polyline whose first segment runs right to left: the caption goes from
    // node 1 toward node 0. Box corner (10, 20); block corner (0, 0).
    TMapComm& line = f.Line({{110, 20}, {10, 20}});
    line.SetLineWidth(4);
    line.Label().FontSize = 10;
    struct Case {
        uint8_t align;
        int64_t dx, dy;
    } cases[] = {
        // len 100, w = 6 x 5 = 30: centre s = 35, right s = 70, left 0; then
        // across: centre d = 7 (up on screen), up d = 10 + 2 + 2 = 14, down d = 2.
        {0x0, 35, -7},  {0x1, 0, -7}, {0x2, 70, -7}, {0x3, 0, -7},
        {0x4, 35, -14}, {0x8, 35, 2}, {0xC, 35, 0},
    };
    for (const Case& c : cases) {
        line.Label().Alignment = c.align;
        TMobilePlacement at;
        ASSERT_TRUE(MobileLinePlacement(line, 0, 0, 5, at));
        EXPECT_EQ(at.DX, c.dx) << int(c.align);
        EXPECT_EQ(at.DY, c.dy) << int(c.align);
        EXPECT_EQ(at.Angle10, 0);
    }
    // Rising to the right on screen (y down): a counter-clockwise caption.
    TMapComm& rising = f.Line({{0, 100}, {100, 0}});
    rising.Label().Alignment = 0xC | 0x1;
    TMobilePlacement at;
    ASSERT_TRUE(MobileLinePlacement(rising, 0, 0, 3, at));
    EXPECT_EQ(at.Angle10, 451);  // the length is truncated to 141 first
    EXPECT_EQ(at.DX, 0);
    EXPECT_EQ(at.DY, 100);
    // Mark lines: horizontal or vertical through the middle of the box.
    const int m = f.Doc.Marks->Add();
    f.Doc.Marks->Get(m)->AddPrimitive(MarkRectangle, 0, 0, 40, 20, 0, 0, 0, 0, 0, 0, 1);
    TMapComm& ml = f.Line({{200, 300}, {240, 300}});
    ml.SetMark(m);
    ml.Label().Alignment = 0xC | 0x1;  // no shift
    ASSERT_TRUE(MobileLinePlacement(ml, 0, 0, 1, at));
    EXPECT_EQ(at.DX, 200 - ml.X);
    EXPECT_EQ(at.DY, 300 + ml.Height / 2 - ml.Y);
    EXPECT_EQ(at.Angle10, 0);
    ml.Label().NodeIndex = 1;
    ASSERT_TRUE(MobileLinePlacement(ml, 0, 0, 1, at));
    EXPECT_EQ(at.DX, 200 + ml.Width / 2 - ml.X);
    EXPECT_EQ(at.Angle10, -900);
    // No segment after the label node.
    line.Label().NodeIndex = 1;
    EXPECT_FALSE(MobileLinePlacement(line, 0, 0, 5, at));
}

TEST(MobileRecords, LineRecordsAndCaptionWithoutSegment)
{
    TFixture f;
    TMapComm& line = f.Line({{110, 20}, {10, 20}});
    line.Color = 0x000000FF;
    line.Values.SetValue(CommCaptionID, "K");
    line.Label().Color = 0x0000FF00;
    line.Label().Alignment = 0xC | 0x1;
    TFileBuffer a;
    const uint32_t size = line.WriteMobile(a, 0, 0, 0, 500, 500, nullptr);
    TBeBytes body;
    body.U16(0x001F)
        .U8(1)
        .U8(0)
        .I16(0)
        .I16(0)
        .U16(0x03E0)
        .Raw("K")
        .U16(0xFFFF)
        .U16(2)
        .I16(110)
        .I16(10)
        .I16(20)
        .I16(20);
    EXPECT_EQ(a.Bytes(), TBeBytes().Record(0x08, 0x01, body).B);
    EXPECT_EQ(size, a.Size());

    // The label node is the last node: written without caption, with a warning.
    line.Label().NodeIndex = 1;
    std::vector<std::string> warnings;
    TFileBuffer b;
    EXPECT_EQ(line.WriteMobile(b, 0, 0, 0, 500, 500, nullptr, &warnings), 4u + 2 + 1 + 4 + 8);
    EXPECT_EQ(b.Bytes()[6], 0);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(MobileRecords, BlockEdgeAndFindList)
{
    TFixture f;
    TMapObject& edge = f.Polygon({{600, 0}, {650, 20}});  // X - originX == width
    edge.Values.SetValue(ObjectCaptionID, "edge");
    TMapObject& inside = f.Polygon({{100, 100}, {120, 120}});
    inside.Values.SetValue(ObjectCaptionID, Cp1251(u8"опора"));
    inside.CaptionDX = 5;
    TMapObject& outside = f.Polygon({{601, 0}, {650, 20}});
    outside.Values.SetValue(ObjectCaptionID, "far");
    std::vector<std::string> captions, squares;
    TFileBuffer file;
    const uint32_t size =
        f.Layer->WriteMobile(file, 0, 100, 0, 500, 500, &captions, &squares, "0_1", nullptr);
    EXPECT_EQ(size, 4u + (4 + 2 + 12 + 3 + 8) + (4 + 2 + 13 + 3 + 8));
    EXPECT_EQ(Be16(file.Bytes(), 2), size - 4);
    // The edge object's anchor (600, 0) lies on the block's edge: not reported.
    EXPECT_EQ(captions, std::vector<std::string>{Cp1251(u8"ОПОРА")});
    EXPECT_EQ(squares, std::vector<std::string>{"0_1"});
    EXPECT_EQ(inside.Values.GetValue(ObjectCaptionID), Cp1251(u8"опора"));  // kept as it was
}

TEST(MobileRecords, AddSortedCaption)
{
    std::vector<std::string> captions, squares;
    const std::pair<std::string, std::string> steps[] = {
        {"M", "0_0"},  {"B", "0_1"}, {"Z", "0_2"}, {"\xC0", "1_0"},
        {"MA", "1_1"}, {"m", "2_2"}, {"A", "2_3"}, {"B", "3_3"},
    };
    for (const auto& [c, s] : steps)
        AddSortedCaption(captions, squares, c, s);
    EXPECT_EQ(captions, (std::vector<std::string>{"A", "B", "M", "MA", "Z", "\xC0"}));
    EXPECT_EQ(squares, (std::vector<std::string>{"2_3", "0_1", "0_0", "1_1", "0_2", "1_0"}));
}

TEST(MobileRecords, FirstUseNumbering)
{
    TFixture f;
    TMapObjects& lib = *f.Doc.LibraryLayer;
    f.Polygon({{0, 0}, {5, 5}}, &lib);
    f.Polygon({{0, 0}, {5, 5}}, &lib);
    lib.AddObject();  // a raster library object
    for (int target : {1, 0, 1, 2}) {
        TMapObject& r = *f.Layer->Get(f.Layer->Add(ObjectReference));
        r.SetLibraryIndex(target);
        r.SetX(10);
        r.SetY(10);
    }
    f.Layer->AddObject();  // a raster object
    std::vector<int> numbers(lib.Count(), -1);
    TFileBuffer file;
    const uint32_t size =
        f.Layer->WriteMobile(file, 0, 0, 0, 100, 100, nullptr, nullptr, "", &numbers);
    const uint32_t ref = 4 + 2 + 1 + 6;
    ASSERT_EQ(size, 4 + 3 * ref);  // the raster and the reference to it count nothing
    EXPECT_EQ(file.Size(), size);
    const std::vector<uint8_t> b = file.Bytes();
    EXPECT_EQ(b[4 + 1], 0x03);
    EXPECT_EQ(Be16(b, 4 + 7), 0);
    EXPECT_EQ(Be16(b, 4 + ref + 7), 1);
    EXPECT_EQ(Be16(b, 4 + 2 * ref + 7), 0);  // the second reference to object 1
    EXPECT_EQ(numbers, (std::vector<int>{1, 0, -1}));

    // Mark lines share the marks table the same way.
    for (int i = 0; i < 2; ++i)
        f.Doc.Marks->Get(f.Doc.Marks->Add())
            ->AddPrimitive(MarkLine, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0, 1);
    std::vector<int> marks(f.Doc.Marks->Count(), -1);
    for (int m : {1, 1, 0})
        f.Line({{10, 10}, {15, 15}}).SetMark(m);
    TFileBuffer lf;
    const uint32_t levelSize = f.Levels->Get(0)->WriteMobile(lf, 0, 0, 0, 100, 100, &marks);
    const uint32_t ml = 4 + 2 + 1 + 6;
    ASSERT_EQ(levelSize, 4 + 3 * ml);
    const std::vector<uint8_t> lb = lf.Bytes();
    EXPECT_EQ(Be16(lb, 4 + 7), 0);
    EXPECT_EQ(Be16(lb, 4 + ml + 7), 0);
    EXPECT_EQ(Be16(lb, 4 + 2 * ml + 7), 1);
    EXPECT_EQ(marks, (std::vector<int>{1, 0}));
}

TEST(MobileRecords, NothingIsWrittenWrapped)
{
    TFixture f;
    std::vector<std::pair<int, int>> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back({i % 1000, i / 1000});
    f.Polygon(many);                   // 4 + 2 + 1 + 3 + 80000 bytes: too long
    f.Polygon({{0, 0}, {40000, 10}});  // a point 40000 units from the corner
    f.Polygon({{0, 0}, {10, 10}});     // fine
    std::vector<std::string> warnings;
    TFileBuffer file;
    const uint32_t size =
        f.Layer->WriteMobile(file, 0, 0, 0, 100, 100, nullptr, nullptr, "", nullptr, &warnings);
    EXPECT_EQ(size, 4u + 4 + 2 + 1 + 3 + 8);
    EXPECT_EQ(file.Size(), size);  // nothing left behind by the records left out
    EXPECT_EQ(warnings.size(), 2u);

    // A layer that would pass 65535 bytes keeps the objects that fit.
    TMapObjects& big = *f.Page->GetLayer(f.Page->AddLayer());
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i < 4000; ++i)
        pts.push_back({i % 100, i / 100});
    for (int i = 0; i < 5; ++i)
        f.Polygon(pts, &big);  // 16010 bytes each
    warnings.clear();
    TFileBuffer bf;
    const uint32_t bigSize =
        big.WriteMobile(bf, 0, 0, 0, 100, 100, nullptr, nullptr, "", nullptr, &warnings);
    EXPECT_EQ(bigSize, 4u + 4 * (4 + 2 + 1 + 3 + 16000));
    EXPECT_EQ(Be16(bf.Bytes(), 2), bigSize - 4);
    EXPECT_EQ(warnings.size(), 1u);

    // A network line with a node too far from the corner.
    f.Line({{0, 0}, {-40000, 0}});
    warnings.clear();
    TFileBuffer lf;
    EXPECT_EQ(f.Levels->Get(0)->WriteMobile(lf, 0, 0, 0, 100, 100, nullptr, &warnings), 4u);
    EXPECT_EQ(warnings.size(), 1u);
}
