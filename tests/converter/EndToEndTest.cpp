// The road of one conversion as the program takes it, without windows, for
// every sample schematic of the program folder (bin/examples): the element
// library (bin/defaultc1.mrk) loaded into the map document, the
// correspondence table (bin/default.ovtb) loaded, the schematic opened and its
// types collected, the conversion with the real caption font, the map saved
// as a KIV file and read back into a new document. The checks run on the
// document read back, against the schematic.
#include "converter/Conversion.h"
#include "converter/ConversionSettings.h"
#include "map/MapDocument.h"
#include "outside/sde/SdeModel.h"
#include "platform/Cp1251.h"
#include "platform/SysUtils.h"

#include <QTemporaryDir>

#include "GuiApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tests run from <build>/tests; the program folder is <build>/bin.
fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path() / ".." / "bin"; }

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The sample file names in the program folder, sorted; empty when none.
std::vector<std::string> SampleNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ProgramFolder() / "examples", error))
        if (entry.path().extension() == ".sde")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string W(const char8_t* utf8) { return Cp1251(utf8); }
std::string TypeOf(const SDEObject2& e) { return ToCp1251(e.TypeName()); }

// The value of a parameter (1251), or the fallback when the element lacks it.
std::string ParamOr(const SDEObject2& e, const char8_t* name, const std::string& fallback = {})
{
    const QString wanted = QString::fromUtf8(reinterpret_cast<const char*>(name));
    for (int i = 0; i < e.Params().Count(); ++i)
        if (e.Params().Item(i).Name == wanted)
            return ToCp1251(e.Params().Item(i).Value);
    return fallback;
}

bool IsNetworkLine(const std::string& type)
{
    for (const char8_t* t :
         {u8"кабельная_линия", u8"воздушная_линия", u8"ошиновка", u8"шина", u8"связь_с_объектом"})
        if (type == W(t))
            return true;
    return false;
}

// The device types of the sample schematics and the names of the marks their
// placed copies show, switched on and off (none for devices without states).
struct TDeviceKind {
    const char8_t* Type;
    const char8_t* OnMark;
    const char8_t* OffMark;
};
const TDeviceKind DeviceKinds[] = {
    {u8"выключатель", u8"Выключатель включен", u8"Выключатель отключен"},
    {u8"разъединитель", u8"Разъединитель включен", u8"Разъединитель отключен"},
    {u8"выключатель_нагрузки", u8"Выключатель нагрузки включен", u8"Выключатель нагрузки отключен"},
    {u8"предохранитель", u8"Предохранитель включен", u8"Предохранитель снят"},
    {u8"трансформатор", u8"Трансформатор", nullptr},
    {u8"нагрузка", u8"Нагрузка", nullptr},
    {u8"источник", u8"Источник", nullptr},
};

const TDeviceKind* DeviceKind(const std::string& type)
{
    for (const TDeviceKind& d : DeviceKinds)
        if (type == W(d.Type))
            return &d;
    return nullptr;
}

bool SwitchedOff(const SDEObject2& e)
{
    const std::string position = ParamOr(e, u8"положение");
    return position == W(u8"отключен") || position == W(u8"снят");
}

// The vertices of a line as the conversion takes them: cut toward zero,
// scaled by 8, a vertex that falls on the one before it left out.
std::vector<TMapPoint> LinePoints(const SDEObject2& e)
{
    std::vector<TMapPoint> out;
    for (int k = 1; k <= e.NoOfNodes(); ++k) {
        const TMapPoint p{int32_t(e.X(k)) * 8, int32_t(e.Y(k)) * 8};
        if (out.empty() || !(out.back() == p))
            out.push_back(p);
    }
    return out;
}

// The parts of a schematic page, in the order the conversion meets them.
struct TParts {
    std::vector<const SDEObject2*> Objects;   // polygons, rectangles, lines
    std::vector<const SDEObject2*> Level;     // network lines and devices with a template
    std::vector<const SDEObject2*> Captions;  // labels and texts at any depth
    std::set<std::string> Types;              // every type at any depth
};

void WalkConverted(const SDEObjects2& list, TParts& parts)
{
    for (int i = 0; i < list.Count(); ++i) {
        const SDEObject2& e = list.Item(i);
        const std::string type = TypeOf(e);
        if (type == W(u8"контейнер")) {
            if (e.Elements())
                WalkConverted(*e.Elements(), parts);
        } else if (type == W(u8"многоугольник") || type == W(u8"прямоугольник") ||
                   type == W(u8"линия")) {
            parts.Objects.push_back(&e);
        } else if (IsNetworkLine(type) || DeviceKind(type)) {
            parts.Level.push_back(&e);
        }
    }
}

void WalkAll(const SDEObjects2& list, TParts& parts)
{
    for (int i = 0; i < list.Count(); ++i) {
        const SDEObject2& e = list.Item(i);
        const std::string type = TypeOf(e);
        parts.Types.insert(type);
        if (type == W(u8"метка") || type == W(u8"текст"))
            parts.Captions.push_back(&e);
        if (e.Elements())
            WalkAll(*e.Elements(), parts);
    }
}

// One run of the program's road for a sample file.
struct TRun {
    std::unique_ptr<TMapDocument> Doc = std::make_unique<TMapDocument>();
    TConversionSettings Settings;
    int LoadedRows = 0;
    std::unique_ptr<ISDEDocument> Schematic;
    TParts Parts;
    uint32_t PageColor = 0;
    // The document read back from the KIV file.
    std::unique_ptr<TMapDocument> Back = std::make_unique<TMapDocument>();

    void Run(const std::string& sample)
    {
        const fs::path bin = ProgramFolder();
        ASSERT_EQ(LoadElementLibrary(*Doc, Q(bin / "defaultc1.mrk")), ElementLibraryOK)
            << "bin/defaultc1.mrk missing or damaged (target element_library)";
        Settings.ElementLibrary = Doc->ElementLibrary.get();
        ASSERT_EQ(Settings.LoadTable(Q(bin / "default.ovtb")), TTableLoad::Loaded)
            << "bin/default.ovtb missing or damaged (target default_table)";
        LoadedRows = Settings.Table.Count();

        ASSERT_NO_THROW(Schematic = LoadSchematic(Q(bin / "examples" / sample)));
        const SDEPage& page = Schematic->Pages().Item(0);
        PageColor = page.Color() & 0xFFFFFF;
        WalkConverted(page.SDEObjects(), Parts);
        WalkAll(page.SDEObjects(), Parts);

        TConversion conversion(*Doc, Settings);
        ASSERT_NO_THROW(conversion.CollectTypes(page.SDEObjects()));
        ASSERT_NO_THROW(conversion.Convert(*Schematic));

        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString kiv = dir.filePath("map.kiv");
        ASSERT_EQ(Doc->SaveToFile(kiv), MapFileOK);
        ASSERT_EQ(Back->LoadFromFile(kiv), MapFileOK);
        ASSERT_EQ(Back->Pages->Count(), 1);
        ASSERT_EQ(Page().LayerCount(), 1);
        ASSERT_EQ(Page().Levels->Count(), 1);
    }

    TMapPage& Page() const { return *Back->Pages->Get(0); }
    TMapObjects& Layer() const { return *Page().GetLayer(0); }
    TMapComms& Level() const { return *Page().Levels->Get(0); }
    // The converted objects follow the background; the captions follow them.
    const TMapObject& Object(size_t i) const { return *Layer().Get(int(i) + 1); }
    const TMapObject& Caption(size_t i) const
    {
        return *Layer().Get(int(1 + Parts.Objects.size() + i));
    }

    std::string MarkName(const TMapComm& copy) const
    {
        const TMapMark* mark = Back->Marks->Get(copy.MarkIndex);
        return mark ? mark->Values.GetValue(MarkNameID) : std::string();
    }
    // The line a link of level 0 names, or none.
    const TMapComm* Target(const TCommLink& link) const
    {
        return link.Level == 0 ? Level().Get(link.Line) : nullptr;
    }
    // How many links of the node name a node of a polyline; a terminal of a placed copy.
    int LinksToLines(const TMapCommNode& n) const
    {
        int count = 0;
        for (int i = 0; i < n.LinkCount(); ++i)
            if (const TMapComm* t = Target(*n.GetLink(i)); t && t->MarkIndex == -1)
                ++count;
        return count;
    }
    int LinksToCopies(const TMapCommNode& n) const
    {
        int count = 0;
        for (int i = 0; i < n.LinkCount(); ++i)
            if (const TMapComm* t = Target(*n.GetLink(i));
                t && t->MarkIndex != -1 && n.GetLink(i)->Node > 0)
                ++count;
        return count;
    }
};

class EndToEnd : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(R.Run(GetParam())); }
    TRun R;
};

}  // namespace

TEST(EndToEndSamples, TheProgramFolderShipsTheThreeSamples)
{
    const std::vector<std::string> names = SampleNames();
    for (const char* wanted : {"city_network.sde", "rural_feeder.sde", "substation_10kv.sde"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end())
            << wanted << " is not in bin/examples (target example_schematics)";
}

TEST_P(EndToEnd, TheTableAssignsATemplateToEveryDeviceType)
{
    // Seven device types in four orientations.
    EXPECT_EQ(R.LoadedRows, 28);
    for (int i = 0; i < R.Settings.Table.Count(); ++i) {
        const TOvrenaRec& row = *R.Settings.Table.Items(i);
        const std::string shown = FromCp1251(row.TypeName).toStdString();
        if (i < R.LoadedRows) {
            EXPECT_TRUE(row.HasTemplate()) << shown;
            EXPECT_TRUE(DeviceKind(row.TypeName)) << shown;
            continue;
        }
        // The collection adds rows only for types that the built-in rules take
        // or that carry no device.
        EXPECT_FALSE(row.HasTemplate()) << shown;
        EXPECT_TRUE(row.TypeName == W(u8"многоугольник") || row.TypeName == W(u8"линия") ||
                    row.TypeName == W(u8"метка"))
            << "no template for " << shown;
    }
    // Every type of the sample is converted by a rule or has a template.
    for (const std::string& type : R.Parts.Types)
        EXPECT_TRUE(IsNetworkLine(type) || DeviceKind(type) || type == W(u8"многоугольник") ||
                    type == W(u8"прямоугольник") || type == W(u8"линия") ||
                    type == W(u8"контейнер") || type == W(u8"точка") || type == W(u8"метка") ||
                    type == W(u8"текст"))
            << FromCp1251(type).toStdString();
}

TEST_P(EndToEnd, ObjectsAndCaptions)
{
    const TParts& parts = R.Parts;
    ASSERT_EQ(R.Layer().Count(), int(1 + parts.Objects.size() + parts.Captions.size()));
    for (size_t i = 0; i < parts.Objects.size(); ++i) {
        const SDEObject2& e = *parts.Objects[i];
        const TMapObject& o = R.Object(i);
        const std::string type = TypeOf(e);
        SCOPED_TRACE(FromCp1251(type + " " + ParamOr(e, u8"наименование")).toStdString());
        EXPECT_EQ(o.Kind, ObjectPolygon);
        std::vector<TMapPoint> expected;
        if (type == W(u8"многоугольник")) {
            for (int k = 1; k <= e.NoOfNodes(); ++k)
                expected.push_back({int32_t(e.X(k) * 8), int32_t(e.Y(k) * 8)});
            EXPECT_EQ(o.LineWidth(), 0);
        } else if (type == W(u8"прямоугольник")) {
            const int32_t x1 = int32_t(e.X(1) * 8), y1 = int32_t(e.Y(1) * 8);
            const int32_t x2 = int32_t(e.X(2) * 8), y2 = int32_t(e.Y(2) * 8);
            expected = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
            EXPECT_EQ(o.LineWidth(), 0);
        } else {
            expected = LinePoints(e);
            EXPECT_EQ(o.LineWidth(), StrToInt(ParamOr(e, u8"толщина_линии")));
        }
        EXPECT_EQ(o.Points, expected);
    }

    // Captions: every label and text at any depth, with its text, drawn as a
    // filled box that the caption font measured.
    // The texts are compared as the schematic wrote them: a character that
    // code page 1251 lacks would not survive.
    std::multiset<std::string> texts, captions;
    for (const SDEObject2* e : parts.Captions)
        texts.insert(e->Params().Item(QStringLiteral(u"текст")).Value.toStdString());
    for (size_t i = 0; i < parts.Captions.size(); ++i) {
        const TMapObject& c = R.Caption(i);
        const std::string text = FromCp1251(c.Values.GetValue(ObjectCaptionID)).toStdString();
        captions.insert(text);
        SCOPED_TRACE(text);
        EXPECT_EQ(c.Kind, ObjectPolygon);
        EXPECT_EQ(c.LineWidth(), 0);
        ASSERT_EQ(c.PointCount(), 4);
        EXPECT_GT(int64_t(c.Width) + c.Height, 0);
        EXPECT_GT(c.CaptionHeight, 0);
    }
    EXPECT_EQ(captions, texts);
    EXPECT_EQ(R.Page().CurrentLayerIndex, parts.Captions.empty() ? -1 : 0);
}

TEST_P(EndToEnd, NetworkLinesAndPlacedDevicesInSchematicOrder)
{
    const TParts& parts = R.Parts;
    ASSERT_EQ(R.Level().Count(), int(parts.Level.size()));
    for (size_t i = 0; i < parts.Level.size(); ++i) {
        const SDEObject2& e = *parts.Level[i];
        const TMapComm& line = *R.Level().Get(int(i));
        const std::string type = TypeOf(e);
        SCOPED_TRACE(
            FromCp1251(type + " " + ToCp1251(e.Id()) + " #" + std::to_string(i)).toStdString());
        if (const TDeviceKind* kind = DeviceKind(type)) {
            ASSERT_NE(line.MarkIndex, -1);
            const bool off = SwitchedOff(e);
            EXPECT_EQ(R.MarkName(line), W(off ? kind->OffMark : kind->OnMark));
            if (kind->OffMark) {
                ASSERT_EQ(line.Status->Count(), 2);
                EXPECT_EQ(line.Status->CurrentIndex(), off ? 1 : 0);
                EXPECT_EQ(line.MarkIndex, line.Status->MarkIndex(off ? 1 : 0));
            }
            // Centred on the insertion point.
            EXPECT_EQ(line.X, int32_t(e.X(0) * 8) - line.Width / 2);
            EXPECT_EQ(line.Y, int32_t(e.Y(0) * 8) - line.Height / 2);
            continue;
        }
        ASSERT_EQ(line.MarkIndex, -1);
        const std::vector<TMapPoint> vertices = LinePoints(e);
        std::vector<TMapPoint> nodes;
        for (int k = 0; k < line.NodeCount(); ++k)
            nodes.push_back({line.GetNode(k)->X, line.GetNode(k)->Y});
        if (type != W(u8"шина")) {
            EXPECT_EQ(nodes, vertices);
        } else {
            // The bus keeps its ends, with a node for every tap between them.
            int taps = 0;
            for (int o = 1; o <= e.Nodes().Count(); ++o)
                for (int k = 1; k <= e.Nodes().Item(o).Count(); ++k)
                    taps += TypeOf(e.Nodes().Item(o).Item(k)) == W(u8"точка");
            ASSERT_EQ(line.NodeCount(), int(vertices.size()) + taps);
            EXPECT_EQ(nodes.front(), vertices.front());
            EXPECT_EQ(nodes.back(), vertices.back());
        }
        if (type == W(u8"связь_с_объектом")) {
            const uint8_t flags = line.GetNode(line.NodeCount() - 1)->Flags();
            const std::string link = ParamOr(e, u8"тип_связи");
            if (link == W(u8"система") || link == W(u8"источник"))
                EXPECT_EQ(flags & (NodeSource | NodeEnergized | NodeCoupled),
                          NodeSource | NodeEnergized);
            else
                EXPECT_EQ(flags & (NodeSource | NodeCoupled), NodeCoupled);
        }
    }
}

TEST_P(EndToEnd, LinesLinkToPlacedTemplates)
{
    const TParts& parts = R.Parts;
    const TMapComms& level = R.Level();
    ASSERT_EQ(level.Count(), int(parts.Level.size()));
    for (int j = 0; j < level.Count(); ++j) {
        const TMapComm& line = *level.Get(j);
        const SDEObject2& e = *parts.Level[j];
        const std::string type = TypeOf(e);
        SCOPED_TRACE(
            FromCp1251(type + " " + ToCp1251(e.Id()) + " #" + std::to_string(j)).toStdString());
        // Every link is automatic and has its partner.
        for (int k = 0; k < line.NodeCount(); ++k) {
            const TMapCommNode& n = *line.GetNode(k);
            for (int i = 0; i < n.LinkCount(); ++i) {
                const TCommLink& link = *n.GetLink(i);
                EXPECT_EQ(link.Type, 0);
                const TMapComm* target = R.Target(link);
                ASSERT_NE(target, nullptr);
                const TMapCommNode* other = target->GetNode(link.Node);
                ASSERT_NE(other, nullptr);
                EXPECT_EQ(std::pair(other->X, other->Y), std::pair(n.X, n.Y));
                bool back = false;
                for (int b = 0; b < other->LinkCount(); ++b)
                    back = back || *other->GetLink(b) == TCommLink{0, j, k, 0};
                EXPECT_TRUE(back) << "node " << k << " link " << i;
            }
        }
        if (line.MarkIndex != -1) {
            // A placed device: every terminal meets a line. A line end on the
            // origin (the box corner) would be linked too; the samples put none there.
            EXPECT_EQ(line.GetNode(0)->LinkCount(), 0);
            for (int k = 1; k < line.NodeCount(); ++k)
                EXPECT_GE(R.LinksToLines(*line.GetNode(k)), 1) << "terminal " << k << " is free";
            continue;
        }
        // The samples leave no line end free but the far end of a link to an
        // object and the ends of a bus; every tap of a bus has its feeder.
        const TMapCommNode& first = *line.GetNode(0);
        const TMapCommNode& last = *line.GetNode(line.NodeCount() - 1);
        if (type == W(u8"шина")) {
            for (int k = 1; k + 1 < line.NodeCount(); ++k)
                EXPECT_GE(line.GetNode(k)->LinkCount(), 1) << "tap " << k;
        } else {
            EXPECT_GE(first.LinkCount(), 1) << "first node";
            if (type != W(u8"связь_с_объектом")) {
                EXPECT_GE(last.LinkCount(), 1) << "last node";
            }
        }
    }
    // A link to a consumer ends inside one of the buildings.
    for (int j = 0; j < level.Count(); ++j) {
        const TMapComm& line = *level.Get(j);
        if (line.MarkIndex != -1 || TypeOf(*parts.Level[j]) != W(u8"связь_с_объектом"))
            continue;
        const TMapCommNode& end = *line.GetNode(line.NodeCount() - 1);
        if (!(end.Flags() & NodeCoupled))
            continue;
        bool inside = false;
        for (size_t i = 0; i < parts.Objects.size(); ++i)
            inside = inside || (TypeOf(*parts.Objects[i]) == W(u8"многоугольник") &&
                                R.Object(i).HitTest(end.X, end.Y));
        EXPECT_TRUE(inside) << "link " << j << " ends at (" << end.X << ", " << end.Y << ")";
    }
}

TEST_P(EndToEnd, BackgroundCoversTheExtentInThePageColour)
{
    const TMapObject& back = *R.Layer().Get(0);
    EXPECT_EQ(back.Kind, ObjectPolygon);
    EXPECT_EQ(back.LineWidth(), 0);
    EXPECT_EQ(back.GetColor(), R.PageColor);
    // From the origin to the far right and bottom of everything else.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    const auto widen = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + w);
        bottom = std::max(bottom, y + h);
    };
    for (int i = 1; i < R.Layer().Count(); ++i) {
        const TMapObject& o = *R.Layer().Get(i);
        widen(o.X, o.Y, o.Width, o.Height);
    }
    for (int j = 0; j < R.Level().Count(); ++j) {
        const TMapComm& l = *R.Level().Get(j);
        widen(l.X, l.Y, l.Width, l.Height);
    }
    const auto L = int32_t(left), T = int32_t(top), Rt = int32_t(right), B = int32_t(bottom);
    EXPECT_EQ(back.Points, (std::vector<TMapPoint>{{L, T}, {Rt, T}, {Rt, B}, {L, B}}));
    int32_t x, y, w, h;
    R.Page().GetExtent(x, y, w, h);
    EXPECT_EQ(std::vector<int32_t>({x, y, x + w, y + h}), std::vector<int32_t>({L, T, Rt, B}));
}

INSTANTIATE_TEST_SUITE_P(Samples, EndToEnd, testing::ValuesIn(SampleNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return fs::path(info.param).stem().string();
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

// The substation sample in numbers: what a reader of the map would count.
TEST(EndToEndSubstation, CountsColoursAndStates)
{
    TRun r;
    ASSERT_NO_FATAL_FAILURE(r.Run("substation_10kv.sde"));

    // Layer 0: the background, 5 buildings and the switchgear hall, the
    // fenced area, the fence and the street, 11 labels and 4 texts.
    ASSERT_EQ(r.Layer().Count(), 1 + 8 + 15);
    // Level 0: 33 network lines (3 buses, 18 busbar links, 6 cables, 1
    // overhead line, 5 links to objects) and 18 placed devices.
    ASSERT_EQ(r.Level().Count(), 51);
    std::map<std::string, int> marks;
    int polylines = 0, sources = 0, coupled = 0, templateLinks = 0, offCopies = 0;
    for (int j = 0; j < r.Level().Count(); ++j) {
        const TMapComm& line = *r.Level().Get(j);
        if (line.MarkIndex != -1) {
            ++marks[FromCp1251(r.MarkName(line)).toStdString()];
            offCopies += line.Status->Count() == 2 && line.Status->CurrentIndex() == 1;
            for (int k = 1; k < line.NodeCount(); ++k)
                templateLinks += r.LinksToLines(*line.GetNode(k));
            continue;
        }
        ++polylines;
        const uint8_t flags = line.GetNode(line.NodeCount() - 1)->Flags();
        sources += (flags & NodeSource) != 0;
        coupled += (flags & NodeCoupled) != 0;
    }
    EXPECT_EQ(polylines, 33);
    EXPECT_EQ(marks, (std::map<std::string, int>{{"Выключатель включен", 5},
                                                 {"Выключатель отключен", 2},
                                                 {"Разъединитель включен", 6},
                                                 {"Предохранитель включен", 2},
                                                 {"Трансформатор", 1},
                                                 {"Нагрузка", 1},
                                                 {"Источник", 1}}));
    // The section breaker (off) and the breaker of feeder 9 (withdrawn).
    EXPECT_EQ(offCopies, 2);
    // The link to the feeding system is a source; four consumers are coupled.
    EXPECT_EQ(sources, 1);
    EXPECT_EQ(coupled, 4);
    // 34 terminals: 13 two-way switches, the transformer, 2 fuses, the load
    // and the generator; each meets exactly one line end.
    EXPECT_EQ(templateLinks, 34);
    int fromLines = 0;
    for (int j = 0; j < r.Level().Count(); ++j)
        if (const TMapComm& line = *r.Level().Get(j); line.MarkIndex == -1)
            for (int k = 0; k < line.NodeCount(); ++k)
                fromLines += r.LinksToCopies(*line.GetNode(k));
    EXPECT_EQ(fromLines, 34);

    // Buses: section 1 and 2 with four taps each, the 0.4 kV board with
    // three (level indices in the order of the file); colours of the voltage
    // classes, the options' bus width.
    struct {
        int Index;
        int Nodes;
        TColorRef Color;
        int Width;
    } buses[] = {{6, 6, 0x993433, 5}, {20, 5, 0x555555, 5}, {32, 6, 0x993433, 5}};
    for (auto b : buses) {
        const TMapComm& bus = *r.Level().Get(b.Index);
        SCOPED_TRACE(b.Index);
        ASSERT_EQ(bus.MarkIndex, -1);
        EXPECT_EQ(bus.NodeCount(), b.Nodes);
        EXPECT_EQ(bus.Color, b.Color);
        EXPECT_EQ(bus.LineWidth, b.Width);
    }
    // Explicit colours and widths: the cable of feeder 9 (red, 3), the
    // overhead line of feeder 7 (dark blue, 2), a busbar link (auto, 1).
    const auto lineOf = [&](int index) -> const TMapComm& { return *r.Level().Get(index); };
    EXPECT_EQ(std::pair(lineOf(49).Color, lineOf(49).LineWidth),
              std::pair(TColorRef(0x0000FF), int32_t(3)));
    EXPECT_EQ(std::pair(lineOf(43).Color, lineOf(43).LineWidth),
              std::pair(TColorRef(0x800200), int32_t(2)));
    EXPECT_EQ(std::pair(lineOf(3).Color, lineOf(3).LineWidth),
              std::pair(TColorRef(0x993433), int32_t(1)));

    // Captions: angles in tenths of a degree, heights from the scales, the
    // fill of the filled polygon under the anchor or the schematic's own.
    struct TCaption {
        const char8_t* Text;
        int32_t Angle;
        int32_t Height;
        TColorRef Fill;
    };
    const TCaption expected[] = {
        {u8"РП-10 кВ «Заречная»", 0, 24, 0xFFFFFF},  // over nothing: the page colour
        {u8"1 с.ш. 10 кВ", 0, 14, 0x99FDFF},         // on the switchgear hall
        {u8"КЛ-10 кВ от ПС «Северная»", 450, 7, 0xFFFFFF},
        {u8"КЛ-10 кВ Ф-3 ААБл 3х185", 900, 14, 0xFFFFFF},
        {u8"ВЛ-10 кВ Ф-7 АС-70", -300, 14, 0xC0C0C0},  // on the fenced area
        {u8"Т-1 630 кВА", 0, 16, 0xC0C0C0},
        {u8"Ф-3", 0, 14, 0x99FDFF},  // nested in the cell's container
        {u8"ул. Садовая", 0, 16, 0xFFFFFF},
        {u8"пер. Школьный", -900, 14, 0xFFFFFF},
        {u8"ДГУ 400 кВт", -1800, 7, 0xC0C0C0},
        {u8"Кабельный канал", -2700, 24, 0xFFFFFF},
    };
    std::map<std::string, const TMapObject*> byText;
    for (size_t i = 0; i < r.Parts.Captions.size(); ++i)
        byText[r.Caption(i).Values.GetValue(ObjectCaptionID)] = &r.Caption(i);
    EXPECT_EQ(byText.size(), 15u);
    for (const TCaption& c : expected) {
        SCOPED_TRACE(reinterpret_cast<const char*>(c.Text));
        const auto found = byText.find(W(c.Text));
        ASSERT_NE(found, byText.end());
        EXPECT_EQ(found->second->CaptionAngle, c.Angle);
        EXPECT_EQ(found->second->CaptionHeight, c.Height);
        EXPECT_EQ(found->second->GetColor(), c.Fill);
    }
    EXPECT_EQ(byText.at(W(u8"СВ-10 (НО)"))->GetLabelColor(), 0x0000FFu);
}
