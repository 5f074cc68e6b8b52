#include "converter/Conversion.h"
#include "converter/ConversionSettings.h"
#include "map/MapDocument.h"
#include "outside/sde/SdeModel.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// A schematic page of the given elements (JSON text of our schematic format).
std::unique_ptr<ISDEDocument> Page(const char8_t* elements, const char8_t* color = u8"\"0x00FF00\"")
{
    std::u8string json = u8"{\"pages\": [{\"color\": ";
    json += color;
    json += u8", \"elements\": [";
    json += elements;
    json += u8"]}]}";
    return ParseSchematic(
        QByteArray(reinterpret_cast<const char*>(json.data()), qsizetype(json.size())));
}

std::vector<TMapPoint> Points(const TMapObject& o) { return o.Points; }

std::vector<std::pair<int, int>> Nodes(const TMapComm& line)
{
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < line.NodeCount(); ++k)
        out.emplace_back(line.GetNode(k)->X, line.GetNode(k)->Y);
    return out;
}

// A document, the settings, and a conversion measuring every text as
// 10 pixels per character and the font height high.
struct TConverter {
    TMapDocument Doc;
    TConversionSettings Settings;
    TConversion Conv{Doc, Settings, [](int& w, int& h, int height, const std::string& text) {
                         w = 10 * int(text.size());
                         h = height;
                     }};
    TMapPage& Page0() { return *Doc.Pages->Get(0); }
    TMapObjects& Layer() { return *Page0().GetLayer(0); }
    TMapComms& Level() { return *Page0().Levels->Get(0); }
    // The objects after the background.
    const TMapObject& Object(int i) { return *Layer().Get(i + 1); }
};

}  // namespace

TEST(Conversion, EmptyPageGivesTheBackgroundOnly)
{
    TConverter c;
    c.Doc.Pages->Add();
    c.Doc.Pages->Add();
    c.Conv.Convert(*Page(u8""));
    ASSERT_EQ(c.Doc.Pages->Count(), 1);
    EXPECT_EQ(c.Doc.Pages->CurrentIndex, 0);
    ASSERT_EQ(c.Layer().Count(), 1);
    EXPECT_EQ(Points(*c.Layer().Get(0)), (std::vector<TMapPoint>(4, TMapPoint{0, 0})));
    EXPECT_EQ(c.Layer().Get(0)->GetColor(), 0x00FF00u);
    EXPECT_EQ(c.Level().Count(), 0);
    EXPECT_EQ(c.Page0().CurrentLayerIndex, -1);  // no caption made
}

TEST(Conversion, ObjectsByTheirRules)
{
    TConverter c;
    c.Conv.Convert(*Page(u8R"(
        {"type": "многоугольник", "vertices": [[1.9, 2.1], [10.06, 2.1], [5.5, 7.25]], "params": [["цвет", "красный"]]},
        {"type": "линия", "vertices": [[1.9, 2.1], [10.06, 2.1], [5.5, 7.25], [5.5, 7.25]],
         "params": [["цвет", "$FF00"], ["толщина_линии", "3"]]},
        {"type": "прямоугольник", "vertices": [[1, 1], [2.5, 3]], "params": [["цвет_заполнения", "белый"]]},
        {"type": "линия", "vertices": [[3, 3], [3.4, 3.9], [7, 3]], "params": [["цвет", "0"], ["толщина_линии", "256"]]},
        {"type": "линия", "vertices": [[0.7, 5], [4, 5]], "params": [["цвет", "0"], ["толщина_линии", "0"]]}
    )"));
    ASSERT_EQ(c.Layer().Count(), 6);
    EXPECT_EQ(Points(c.Object(0)), (std::vector<TMapPoint>{{15, 16}, {80, 16}, {44, 58}}));
    EXPECT_EQ(c.Object(0).GetColor(), 0x0000FFu);
    EXPECT_EQ(c.Object(0).LineWidth(), 0);
    EXPECT_EQ(Points(c.Object(1)), (std::vector<TMapPoint>{{8, 16}, {80, 16}, {40, 56}}));
    EXPECT_EQ(c.Object(1).GetColor(), 0x00FF00u);
    EXPECT_EQ(c.Object(1).LineWidth(), 3);
    EXPECT_EQ(Points(c.Object(2)), (std::vector<TMapPoint>{{8, 8}, {20, 8}, {20, 24}, {8, 24}}));
    // A vertex that falls on the one before it is left out; the walk goes on.
    EXPECT_EQ(Points(c.Object(3)), (std::vector<TMapPoint>{{24, 24}, {56, 24}}));
    // Widths beyond a byte keep the nearest width.
    EXPECT_EQ(c.Object(3).LineWidth(), 255);
    // Coordinates below 1 do not end the walk.
    EXPECT_EQ(Points(c.Object(4)), (std::vector<TMapPoint>{{0, 40}, {32, 40}}));
    // The background spans the extent from the origin.
    EXPECT_EQ(Points(*c.Layer().Get(0)),
              (std::vector<TMapPoint>{{0, 0}, {80, 0}, {80, 58}, {0, 58}}));
}

TEST(Conversion, ColourNamesAndIntegers)
{
    TConverter c;
    c.Conv.PageColor = 0x123456;
    struct {
        const char8_t* Text;
        TColorRef Color;
    } cases[] = {
        {u8"серый_50%", 0x808080},  {u8"белый", 0xFFFFFF}, {u8"черный", 0},
        {u8"травяной", 0x00CC9A},   {u8"$FF", 0x0000FF},   {u8"0x1FF0000", 0xFF0000},
        {u8"-1", 0xFFFFFF},         {u8"  12", 12},        {u8"авто", 0x123456},
        {u8"прозрачный", 0x123456},
    };
    for (auto k : cases)
        EXPECT_EQ(c.Conv.ColorByName(Cp1251(k.Text)), k.Color)
            << FromCp1251(Cp1251(k.Text)).toStdString();
    EXPECT_THROW(c.Conv.ColorByName(Cp1251(u8"Серый_50%")), EConvertError);
    EXPECT_THROW(c.Conv.ColorByName(""), EConvertError);
}

TEST(Conversion, NetworkLines)
{
    TConverter c;
    c.Settings.SetLineWidth(0, 7);  // "шина"
    c.Conv.Convert(*Page(u8R"(
        {"type": "кабельная_линия", "vertices": [[1, 1], [10, 1]],
         "params": [["цвет", "авто"], ["класс_напряжения", "10кВ"], ["толщина_линии", "авто"]]},
        {"type": "воздушная_линия", "vertices": [[1, 2], [10, 2]],
         "params": [["цвет", "авто"], ["класс_напряжения", "115кВ"], ["толщина_линии", "300"]]},
        {"id": "bus", "type": "шина", "vertices": [[1, 1], [10, 1], [20, 1]],
         "params": [["цвет", "синий"], ["толщина_линии", "авто"]],
         "nodes": [["t1", "t2"], ["t3", "x"]]},
        {"id": "t1", "type": "точка", "vertices": [[11.5, 1]]},
        {"id": "t2", "type": "точка", "vertices": [[5, 1]]},
        {"id": "t3", "type": "точка", "vertices": [[30, 0.5]]},
        {"id": "x", "type": "нечто"},
        {"type": "связь_с_объектом", "vertices": [[1, 9], [2, 9], [3, 9]],
         "params": [["цвет", "0"], ["толщина_линии", "1"], ["тип_связи", "система"]]},
        {"type": "связь_с_объектом", "vertices": [[5, 9], [6, 9]],
         "params": [["цвет", "0"], ["толщина_линии", "1"], ["тип_связи", ""]]}
    )"));
    TMapComms& level = c.Level();
    ASSERT_EQ(level.Count(), 5);
    EXPECT_EQ(level.Get(0)->Color, 0x993433u);
    EXPECT_EQ(level.Get(0)->LineWidth, 1);      // the cable line's default
    EXPECT_EQ(level.Get(1)->Color, 0xFFFFFFu);  // an unknown class is white
    EXPECT_EQ(level.Get(1)->LineWidth, 255);
    // Taps: (92, 8) after (80, 8); (40, 8) after the first node; (240, 4) lies
    // above node 1, so after the first node too.
    EXPECT_EQ(Nodes(*level.Get(2)), (std::vector<std::pair<int, int>>{
                                        {8, 8}, {240, 4}, {40, 8}, {80, 8}, {92, 8}, {160, 8}}));
    EXPECT_EQ(level.Get(2)->LineWidth, 7);
    EXPECT_EQ(level.Get(3)->GetNode(2)->Flags(),
              NodeConducting | NodeNew | NodeSource | NodeEnergized);
    EXPECT_EQ(level.Get(4)->GetNode(1)->Flags(), NodeConducting | NodeNew | NodeCoupled);
    EXPECT_EQ(level.Get(4)->GetNode(1)->LayerIndex, -1);  // coupled, no object reference
}

// The first tap of a one-node bus is appended; from then on the bus has two
// nodes, and every later tap goes after the first node.
TEST(Conversion, BusWithOneNodeTakesTapsAfterIt)
{
    TConverter c;
    c.Conv.Convert(*Page(u8R"(
        {"type": "шина", "vertices": [[1, 1]], "params": [["цвет", "0"], ["толщина_линии", "2"]], "nodes": [["a", "b"]]},
        {"id": "a", "type": "точка", "vertices": [[3, 3]]},
        {"id": "b", "type": "точка", "vertices": [[5, 3]]}
    )"));
    EXPECT_EQ(Nodes(*c.Level().Get(0)),
              (std::vector<std::pair<int, int>>{{8, 8}, {40, 24}, {24, 24}}));
}

TEST(Conversion, TemplatesArePlacedCentredWithOffsets)
{
    TConverter c;
    TMapMark& mark = *c.Doc.Marks->Get(c.Doc.Marks->Add());
    mark.AddPrimitive(MarkRectangle, 0, 0, 41, 20, 0, 0, 0, 0, 0, 0, 1);
    c.Doc.Marks->Get(c.Doc.Marks->Add())
        ->AddPrimitive(MarkRectangle, 0, 0, 41, 20, 0, 0, 0, 0, 0, 0xFF, 1);
    TMapComms& lib = *c.Doc.ElementLibrary->Get(c.Doc.ElementLibrary->Add());
    TMapComm& t = *lib.Get(lib.Add(0));
    t.SetMark(0);
    t.AddNode(0, 0);
    t.AddNode(40, 8);
    t.StoreState();
    t.GetNode(1)->Flags() &= ~NodeConducting;
    t.SetMark(1);
    t.StoreState();
    t.ApplyState(0);
    ASSERT_EQ((std::pair<int, int>(t.Width, t.Height)), std::pair(41, 20));
    c.Settings.ElementLibrary = c.Doc.ElementLibrary.get();
    const std::string sw = Cp1251(u8"выключатель");
    c.Settings.AddType(sw, "", 1, 0);
    TOvrenaRec& row = *c.Settings.Table.Items(0);
    row.LibraryIndex = 0;
    row.ObjectIndex = 0;
    row.OffsetX = 5;
    row.OffsetY = -3;
    c.Conv.Convert(*Page(u8R"(
        {"type": "выключатель", "orient": 5, "x": 10.1, "y": 20, "params": [["положение", "отключен"]]},
        {"type": "выключатель", "orient": 1, "x": 10.1, "y": 20, "params": [["положение", "снят"]]},
        {"type": "выключатель", "orient": 1, "x": 10.1, "y": 20, "params": [["положение", "включен"]]},
        {"type": "выключатель", "orient": 1, "x": 10.1, "y": 20},
        {"type": "выключатель", "orient": 0, "x": 10.1, "y": 20}
    )"));
    TMapComms& level = c.Level();
    ASSERT_EQ(level.Count(), 4);  // orientation 0 has no row
    EXPECT_EQ((std::pair<int, int>(level.Get(0)->X, level.Get(0)->Y)), std::pair(65, 147));
    EXPECT_EQ(level.Get(0)->MarkIndex, 1);  // state 1: off
    EXPECT_EQ(level.Get(1)->MarkIndex, 1);
    EXPECT_EQ(level.Get(2)->MarkIndex, 0);
    EXPECT_EQ(level.Get(3)->MarkIndex, 0);
    EXPECT_EQ(t.MarkIndex, 0);  // the template itself stays as it was
}

TEST(Conversion, ParametersByIndexStartAtOne)
{
    TConverter c;
    // "имя" stands at index 0 of every element and is never found by index.
    c.Doc.Pages->Add();
    const auto doc = Page(u8R"({"id": "p", "type": "многоугольник", "params": [["цвет", "0"]]})");
    const Params& params = doc->Pages().Item(0).SDEObjects().Item(0).Params();
    EXPECT_EQ(FindParamIndex(params, Cp1251(u8"имя")), -1);
    EXPECT_EQ(FindParamIndex(params, Cp1251(u8"цвет")), 1);
    EXPECT_EQ(FindParamIndex(params, Cp1251(u8"Цвет")), -1);
}

TEST(Conversion, ErrorsStopAndKeepWhatWasConverted)
{
    struct {
        const char8_t* Elements;
        bool ModelError;
    } cases[] = {
        // No "цвет": the read by index fails.
        {u8R"({"type": "многоугольник", "vertices": [[1, 1]]})", true},
        {u8R"({"type": "линия", "vertices": [[1, 1]], "params": [["цвет", "0"], ["толщина_линии", "толсто"]]})",
         false},
        {u8R"({"type": "линия", "vertices": [[1, 1]], "params": [["цвет", "Красный"], ["толщина_линии", "1"]]})",
         false},
        {u8R"({"type": "шина", "vertices": [[1, 1]], "params": [["толщина_линии", "1"]]})", true},
        {u8R"({"type": "метка", "vertices": [[1, 1]], "params": [["масштаб", "1"]]})", true},
    };
    for (const auto& k : cases) {
        TConverter c;
        std::u8string elements =
            u8R"({"type": "многоугольник", "vertices": [[1, 1], [2, 1], [2, 2]], "params": [["цвет", "1"]]}, )";
        elements += k.Elements;
        const auto doc = Page(elements.c_str());
        if (k.ModelError)
            EXPECT_THROW(c.Conv.Convert(*doc), ESDEError);
        else
            EXPECT_THROW(c.Conv.Convert(*doc), EConvertError);
        // The first polygon stays; no background was laid.
        ASSERT_GE(c.Layer().Count(), 1);
        EXPECT_EQ(c.Layer().Get(0)->GetColor(), 1u);
    }
}

TEST(Conversion, CaptionGeometry)
{
    TConverter c;
    // A third label whose anchor lies inside the first caption's box takes its colour.
    // Measured 10 pixels per character and the font height high: "abcd" is 40 x 16,
    // "abcde" 50 x 14.
    c.Conv.Convert(*Page(u8R"(
        {"type": "текст", "orient": 1, "vertices": [[10, 10]],
         "params": [["текст", "abcd"], ["масштаб", "1"], ["цвет_заполнения", "красный"], ["цвет_текста", "синий"]]},
        {"type": "метка", "vertices": [[10, 10]],
         "params": [["текст", "abcde"], ["угол_наклона", "0"], ["масштаб", "0"], ["цвет_заполнения", "1"], ["цвет_текста", "2"]]},
        {"type": "метка", "vertices": [[8.25, 14]], "params": [["текст", "c"], ["угол_наклона", "0"], ["масштаб", "0"], ["цвет_текста", "2"]]}
    )"));
    ASSERT_EQ(c.Layer().Count(), 4);
    EXPECT_EQ(c.Object(2).GetColor(), 0x0000FFu);
    const TMapObject& t = c.Object(0);
    EXPECT_EQ(t.CaptionAngle, -900);
    EXPECT_EQ(t.CaptionHeight, 16);
    EXPECT_EQ(Points(t), (std::vector<TMapPoint>{{70, 92}, {70, 132}, {54, 132}, {54, 92}}));
    EXPECT_EQ(std::pair(t.CaptionDX, t.CaptionDY), std::pair(16, 0));
    EXPECT_EQ(t.Values.GetValue(ObjectCaptionID), "abcd");
    EXPECT_EQ(t.GetColor(), 0x0000FFu);
    EXPECT_EQ(t.GetLabelColor(), 0xFF0400u);
    const TMapObject& m = c.Object(1);
    EXPECT_EQ(m.CaptionHeight, 14);
    EXPECT_EQ(m.GetColor(), 1u);
    EXPECT_EQ(m.GetLabelColor(), 2u);
    EXPECT_EQ(Points(m), (std::vector<TMapPoint>{{70, 72}, {120, 72}, {120, 86}, {70, 86}}));
    EXPECT_EQ(std::pair(m.CaptionDX, m.CaptionDY), std::pair(0, 0));
    EXPECT_EQ(c.Page0().CurrentLayerIndex, 0);
}

TEST(Conversion, CaptionHeightsAndAngles)
{
    struct {
        const char8_t* Scale;
        const char8_t* Angle;
        int Height;
        int CaptionAngle;
    } cases[] = {
        {u8"-1", u8"0", 7, 0},    {u8"2", u8"45", 24, 450},    {u8"мелко", u8"15", 16, 150},
        {u8"-2", u8"косо", 4, 0}, {u8"-14", u8"-30", 0, -300}, {u8"-3", u8"0", 3, 0},
    };
    for (auto k : cases) {
        TConverter c;
        std::u8string e =
            u8R"({"type": "метка", "vertices": [[10, 10]], "params": [["текст", "x"], ["угол_наклона", ")";
        e += k.Angle;
        e += u8R"("], ["масштаб", ")";
        e += k.Scale;
        e += u8R"("], ["цвет_заполнения", "0"], ["цвет_текста", "0"]]})";
        c.Conv.Convert(*Page(e.c_str()));
        EXPECT_EQ(c.Object(0).CaptionHeight, k.Height) << FromCp1251(Cp1251(k.Scale)).toStdString();
        EXPECT_EQ(c.Object(0).CaptionAngle, k.CaptionAngle);
    }
}

TEST(Conversion, CaptionsAtAnyDepthAndTheirFillColour)
{
    TConverter c;
    // A filled polygon under the label gives the colour, and "цвет_заполнения"
    // is then not read; labels nested in a bus are captioned although the bus's
    // nested elements are not converted.
    c.Conv.Convert(*Page(u8R"(
        {"type": "многоугольник", "vertices": [[0, 0], [100, 0], [100, 100], [0, 100]], "params": [["цвет", "зеленый"]]},
        {"type": "шина", "vertices": [[50, 50], [60, 50]], "params": [["цвет", "0"], ["толщина_линии", "1"]],
         "elements": [{"type": "метка", "vertices": [[20, 20]], "params": [["текст", "Т-1"], ["масштаб", "0"], ["цвет_текста", "0"]]},
                      {"type": "многоугольник", "vertices": [[0, 0], [1, 0], [1, 1]]}]},
        {"type": "контейнер", "elements": [
            {"type": "линия", "vertices": [[200, 200], [210, 200]], "params": [["цвет", "0"], ["толщина_линии", "2"]]},
            {"type": "текст", "vertices": [[200, 300]], "params": [["текст", "b"], ["масштаб", "x"], ["цвет_заполнения", "5"], ["цвет_текста", "0"]]}]}
    )"));
    ASSERT_EQ(c.Layer().Count(), 5);         // background, polygon, line, two captions
    EXPECT_EQ(c.Object(1).PointCount(), 2);  // the line in the container
    // Nested collections in element order: the bus's label, then the container's text.
    EXPECT_EQ(c.Object(2).Values.GetValue(ObjectCaptionID), Cp1251(u8"Т-1"));
    EXPECT_EQ(c.Object(2).GetColor(), 0x008001u);
    EXPECT_EQ(c.Object(3).Values.GetValue(ObjectCaptionID), "b");
    EXPECT_EQ(c.Object(3).GetColor(), 5u);
    EXPECT_EQ(c.Object(3).CaptionHeight, 16);  // a scale that is no number
}

TEST(Conversion, TypeCollection)
{
    TConverter c;
    const auto doc = Page(u8R"(
        {"type": "выключатель", "orient": 0}, {"type": "выключатель", "orient": 5},
        {"type": "Выключатель"}, {"type": "многоугольник"}, {"type": "линия"}, {"type": "метка"},
        {"type": "шина"}, {"type": "ошиновка"}, {"type": "кабельная_линия"}, {"type": "воздушная_линия"},
        {"type": "текст"}, {"type": "точка"}, {"type": "прямоугольник"}, {"type": "контейнер"},
        {"type": "связь_с_объектом"},
        {"type": "коннектор", "elements": [{"type": "разъединитель", "orient": 2}]},
        {"type": "трансформатор", "elements": []}
    )");
    const SDEObjects2& elements = doc->Pages().Item(0).SDEObjects();
    c.Conv.CollectTypes(elements);
    c.Conv.CollectTypes(elements);  // a second time adds nothing
    std::vector<std::pair<std::string, int>> rows;
    for (int i = 0; i < c.Settings.Table.Count(); ++i)
        rows.emplace_back(c.Settings.Table.Items(i)->TypeName,
                          c.Settings.Table.Items(i)->Orientation);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{
                        {Cp1251(u8"выключатель"), 0},
                        {Cp1251(u8"выключатель"), 1},
                        {Cp1251(u8"Выключатель"), 0},
                        {Cp1251(u8"многоугольник"), 0},
                        {Cp1251(u8"линия"), 0},
                        {Cp1251(u8"метка"), 0},
                        {Cp1251(u8"трансформатор"), 0},
                        {Cp1251(u8"разъединитель"), 2},
                    }));
}
