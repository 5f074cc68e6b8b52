#include "converter/Conversion.h"

#include "converter/ConversionSettings.h"
#include "map/DrawHelpers.h"
#include "map/MapDocument.h"
#include "outside/sde/SchematicColors.h"
#include "outside/sde/SdeModel.h"
#include "platform/Cp1251.h"
#include "platform/Numeric.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The schematic's words, in code page 1251.
struct TWords {
    std::string Polygon = Cp1251(u8"многоугольник");
    std::string Rectangle = Cp1251(u8"прямоугольник");
    std::string Line = Cp1251(u8"линия");
    std::string Cable = Cp1251(u8"кабельная_линия");
    std::string Overhead = Cp1251(u8"воздушная_линия");
    std::string Busbar = Cp1251(u8"ошиновка");
    std::string Bus = Cp1251(u8"шина");
    std::string Link = Cp1251(u8"связь_с_объектом");
    std::string Container = Cp1251(u8"контейнер");
    std::string Tap = Cp1251(u8"точка");
    std::string Label = Cp1251(u8"метка");
    std::string Text = Cp1251(u8"текст");
    std::string Connector = Cp1251(u8"коннектор");
    std::string Color = Cp1251(u8"цвет");
    std::string FillColor = Cp1251(u8"цвет_заполнения");
    std::string TextColor = Cp1251(u8"цвет_текста");
    std::string Width = Cp1251(u8"толщина_линии");
    std::string VoltageClass = Cp1251(u8"класс_напряжения");
    std::string LinkType = Cp1251(u8"тип_связи");
    std::string Position = Cp1251(u8"положение");
    std::string Angle = Cp1251(u8"угол_наклона");
    std::string Scale = Cp1251(u8"масштаб");
    std::string Auto = Cp1251(u8"авто");
    std::string Transparent = Cp1251(u8"прозрачный");
    std::string Source = Cp1251(u8"источник");
    std::string System = Cp1251(u8"система");
    std::string Off = Cp1251(u8"отключен");
    std::string Removed = Cp1251(u8"снят");
};

const TWords& Words()
{
    static const TWords words;
    return words;
}

std::string TypeOf(const SDEObject2& e) { return ToCp1251(e.TypeName()); }

// A parameter read by name: ESDEError when the element lacks it.
std::string ByName(const SDEObject2& e, const std::string& name)
{
    return ToCp1251(e.Params().Item(FromCp1251(name)).Value);
}

// A parameter read at the index FindParamIndex gives; a missing one is the
// model's error for index -1.
std::string ByIndex(const SDEObject2& e, const std::string& name)
{
    return ToCp1251(e.Params().Item(FindParamIndex(e.Params(), name)).Value);
}

// Schematic units to map units: scaled by 8, then cut toward zero.
int32_t ScaleThenCut(double v) { return TruncSat<int32_t>(static_cast<long double>(v) * 8); }
// Cut toward zero, then scaled by 8.
int32_t CutThenScale(int32_t cut) { return ClampToInt32(int64_t(cut) * 8); }

// Widths from the schematic keep the nearest width a byte can hold.
uint8_t WidthByte(const std::string& text)
{
    return static_cast<uint8_t>(std::clamp(StrToInt(text), 0, 255));
}

// The vertices 1..NoOfNodes of a line, cut toward zero; a vertex that falls
// on the one before it is left out.
template <class Add>
void WalkVertices(const SDEObject2& e, Add&& add)
{
    bool first = true;
    int32_t px = 0, py = 0;
    for (int k = 1; k <= e.NoOfNodes(); ++k) {
        const int32_t x = TruncSat<int32_t>(e.X(k));
        const int32_t y = TruncSat<int32_t>(e.Y(k));
        if (!first && x == px && y == py)
            continue;
        add(CutThenScale(x), CutThenScale(y));
        first = false;
        px = x;
        py = y;
    }
}

}  // namespace

int FindParamIndex(const Params& params, const std::string& name)
{
    for (int i = 1; i < params.Count(); ++i)
        if (ToCp1251(params.Item(i).Name) == name)
            return i;
    return -1;
}

TConversion::TConversion(TMapDocument& document, TConversionSettings& settings,
                         TMeasureText measure)
    : MapDocument(document)
    , Settings(settings)
    , FMeasure(std::move(measure))
{
    if (!FMeasure)
        FMeasure = [](int& w, int& h, int height, const std::string& text) {
            MeasureText(w, h, height, text);
        };
}

TColorRef TConversion::ColorByName(const std::string& text) const
{
    TColorRef named = 0;
    if (SchematicColorByName(text, named))
        return named;
    if (text == Words().Auto || text == Words().Transparent)
        return PageColor;
    return static_cast<TColorRef>(StrToInt(text)) & 0xFFFFFF;
}

// ---- The command ------------------------------------------------------------------

void TConversion::Convert(const ISDEDocument& schematic)
{
    TMapPages& pages = *MapDocument.Pages;
    while (pages.Count() > 0)
        pages.Delete(0);
    TMapPage& page = *pages.Get(pages.Add());
    page.AddLayer();
    page.Levels->Add();

    const SDEPage& source = schematic.Pages().Item(0);
    PageColor = source.Color() & 0xFFFFFF;
    ConvertObjects(source.SDEObjects());
    ConvertLabels(source.SDEObjects());

    // The background: inserted below everything, while still empty, so that
    // the extent counts it at the origin.
    TMapObjects& layer = *page.GetLayer(0);
    layer.Insert(0, ObjectPolygon);
    int32_t x, y, w, h;
    page.GetExtent(x, y, w, h);
    TMapObject& back = *layer.Get(0);
    const int32_t right = ClampToInt32(int64_t(x) + w), bottom = ClampToInt32(int64_t(y) + h);
    back.AddPoint(x, y);
    back.AddPoint(right, y);
    back.AddPoint(right, bottom);
    back.AddPoint(x, bottom);
    back.SetColor(PageColor);
}

void TConversion::ConvertObjects(const SDEObjects2& elements)
{
    const TWords& words = Words();
    for (int i = 0; i < elements.Count(); ++i) {
        const SDEObject2& e = elements.Item(i);
        const std::string type = TypeOf(e);
        if (type == words.Polygon)
            ConvertPolygon(e);
        else if (type == words.Rectangle)
            ConvertRectangle(e);
        else if (type == words.Line)
            ConvertLine(e);
        else if (type == words.Cable || type == words.Overhead || type == words.Busbar ||
                 type == words.Bus || type == words.Link)
            ConvertNetworkLine(e, type);
        else if (type == words.Container) {
            if (e.Elements())
                ConvertObjects(*e.Elements());
        } else
            PlaceTemplate(e, type);
    }
}

void TConversion::ConvertPolygon(const SDEObject2& e)
{
    TMapObjects& layer = *MapDocument.Pages->Get(0)->GetLayer(0);
    TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
    o.SetColor(ColorByName(ByIndex(e, Words().Color)));
    for (int k = 1; k <= e.NoOfNodes(); ++k)
        o.AddPoint(ScaleThenCut(e.X(k)), ScaleThenCut(e.Y(k)));
}

void TConversion::ConvertRectangle(const SDEObject2& e)
{
    TMapObjects& layer = *MapDocument.Pages->Get(0)->GetLayer(0);
    TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
    o.SetColor(ColorByName(ByIndex(e, Words().FillColor)));
    const int32_t x1 = ScaleThenCut(e.X(1)), y1 = ScaleThenCut(e.Y(1));
    const int32_t x2 = ScaleThenCut(e.X(2)), y2 = ScaleThenCut(e.Y(2));
    o.AddPoint(x1, y1);
    o.AddPoint(x2, y1);
    o.AddPoint(x2, y2);
    o.AddPoint(x1, y2);
}

void TConversion::ConvertLine(const SDEObject2& e)
{
    TMapObjects& layer = *MapDocument.Pages->Get(0)->GetLayer(0);
    TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
    WalkVertices(e, [&](int32_t x, int32_t y) { o.AddPoint(x, y); });
    o.SetColor(ColorByName(ByName(e, Words().Color)));
    o.LineWidth() = WidthByte(ByIndex(e, Words().Width));
}

void TConversion::ConvertNetworkLine(const SDEObject2& e, const std::string& type)
{
    const TWords& words = Words();
    TMapComms& level = *MapDocument.Pages->Get(0)->Levels->Get(0);
    TMapComm& line = *level.Get(level.Add(0));
    WalkVertices(e, [&](int32_t x, int32_t y) { line.AddNode(x, y); });

    const std::string color = ByName(e, words.Color);
    line.Color = color == words.Auto ? Settings.VoltageClassColor(ByName(e, words.VoltageClass))
                                     : ColorByName(color);
    const std::string width = ByIndex(e, words.Width);
    line.SetLineWidth(width == words.Auto ? static_cast<uint8_t>(
                                                std::clamp(Settings.DefaultLineWidth(type), 0, 255))
                                          : WidthByte(width));

    if (type == words.Bus)
        InsertBusTaps(e, line);
    if (type == words.Link) {
        const std::string link = ByName(e, words.LinkType);
        if (line.NodeCount() > 0) {
            uint8_t& flags = line.GetNode(line.NodeCount() - 1)->Flags();
            if (link == words.Source || link == words.System)
                flags |= NodeSource | NodeEnergized;
            else
                flags |= NodeCoupled;
        }
    }
}

void TConversion::InsertBusTaps(const SDEObject2& e, TMapComm& line)
{
    // A failure in the taps of a bus ends its taps only; those inserted stay.
    try {
        const Nodes2& nodes = e.Nodes();
        for (int o = 1; o <= nodes.Count(); ++o) {
            const Node2& node = nodes.Item(o);
            for (int k = 1; k <= node.Count(); ++k) {
                const SDEObject2& tap = node.Item(k);
                if (TypeOf(tap) != Words().Tap)
                    continue;
                const int32_t tx = ScaleThenCut(tap.X(1)), ty = ScaleThenCut(tap.Y(1));
                // After the first node and every inner node neither right of
                // the tap nor below it, up to the first one that is.
                int position = 1;
                for (int j = 1; j < line.NodeCount() - 1; ++j) {
                    const TMapCommNode& n = *line.GetNode(j);
                    if (tx < n.X || n.Y > ty)
                        break;
                    ++position;
                }
                line.InsertNode(position, tx, ty);
            }
        }
    } catch (const Exception&) {
    }
}

void TConversion::PlaceTemplate(const SDEObject2& e, const std::string& type)
{
    int32_t dx = 0, dy = 0;
    const TMapComm* source =
        Settings.FindLibraryObject(type, std::string(), e.Orient90() & 3, 0, dx, dy);
    if (!source)
        return;
    // Centred on the insertion point, moved by the row's offsets.
    const int32_t x =
        TruncSat<int32_t>(static_cast<long double>(e.X(0)) * 8 - source->Width / 2 + dx);
    const int32_t y =
        TruncSat<int32_t>(static_cast<long double>(e.Y(0)) * 8 - source->Height / 2 + dy);
    TMapComms& level = *MapDocument.Pages->Get(0)->Levels->Get(0);
    TMapComm& copy = *level.Get(level.AddCopy(*source, x, y));
    std::string position;
    if (FindParamIndex(e.Params(), Words().Position) != -1)
        position = ByName(e, Words().Position);
    if (position == Words().Off || position == Words().Removed)
        copy.Status->Apply(1);
}

// ---- Captions ---------------------------------------------------------------------

void TConversion::ConvertLabels(const SDEObjects2& elements)
{
    for (int i = 0; i < elements.Count(); ++i) {
        const SDEObject2& e = elements.Item(i);
        const std::string type = TypeOf(e);
        if (type == Words().Label || type == Words().Text)
            ConvertLabel(e, type == Words().Label);
    }
    for (int i = 0; i < elements.Count(); ++i)
        if (const SDEObjects2* nested = elements.Item(i).Elements())
            ConvertLabels(*nested);
}

void TConversion::ConvertLabel(const SDEObject2& e, bool isLabel)
{
    const TWords& words = Words();
    const int32_t ax = TruncSat<int32_t>(static_cast<long double>(e.X(1)) * 8 - 10);
    int32_t ay = TruncSat<int32_t>(static_cast<long double>(e.Y(1)) * 8 - 8);
    TMapPage& page = *MapDocument.Pages->Get(0);
    page.CurrentLayerIndex = 0;
    TMapObjects& layer = *page.CurrentLayer();

    // A filled polygon under the anchor gives its colour (earlier captions too).
    const TMapObject* under = nullptr;
    const int found = layer.ObjectAt(ax, ay);
    if (found >= 0) {
        const TMapObject* o = layer.Get(found);
        if (o->Kind == ObjectPolygon && o->LineWidth() == 0)
            under = o;
    }

    TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
    const std::string text = ByName(e, words.Text);
    o.Values.SetValue(ObjectCaptionID, text);

    int64_t angle = 0;
    try {
        angle = isLabel ? StrToInt(ByName(e, words.Angle)) : -90 * (e.Orient90() & 3);
    } catch (const Exception&) {
        angle = 0;
    }
    o.CaptionAngle = ClampToInt32(angle * 10);

    int height = 16;
    int h = 0;
    if (TryStrToInt(ByName(e, words.Scale), h))
        height = h > 0 ? TruncSat<int32_t>((static_cast<long double>(h) + 1) * 0.5L * 16)
                       : static_cast<int>(14 / (std::abs(int64_t(h)) + 1));
    o.CaptionHeight = height;

    int w = 0, t = 0;
    FMeasure(w, t, height, text);
    const double a = o.CaptionAngle * 0.1 / 180 * 3.14159265358979323846;
    const int32_t s1 = TruncSat<int32_t>(std::sin(a) * w), c1 = TruncSat<int32_t>(std::cos(a) * w);
    const int32_t s2 = TruncSat<int32_t>(std::sin(a) * t), c2 = TruncSat<int32_t>(std::cos(a) * t);

    if (e.Orient90() != 0)
        ay = ClampToInt32(int64_t(ay) + 20);
    const auto at = [](int64_t v) { return ClampToInt32(v); };
    o.AddPoint(ax, ay);
    o.AddPoint(at(int64_t(ax) + c1), at(int64_t(ay) - s1));
    o.AddPoint(at(int64_t(ax) + c1 + s2), at(int64_t(ay) - s1 + c2));
    o.AddPoint(at(int64_t(ax) + s2), at(int64_t(ay) + c2));

    o.SetColor(under ? under->GetColor() : ColorByName(ByName(e, words.FillColor)));
    o.SetLabelColor(ColorByName(ByName(e, words.TextColor)));
    o.CaptionDX = at(int64_t(ax) - o.X);
    o.CaptionDY = at(int64_t(ay) - o.Y);
}

// ---- Element types ----------------------------------------------------------------

void TConversion::CollectTypes(const SDEObjects2& elements)
{
    const TWords& w = Words();
    const std::array<const std::string*, 10> skipped = {
        &w.Bus, &w.Busbar,    &w.Cable,     &w.Overhead,  &w.Text,
        &w.Tap, &w.Rectangle, &w.Connector, &w.Container, &w.Link};
    for (int i = 0; i < elements.Count(); ++i) {
        const SDEObject2& e = elements.Item(i);
        const std::string type = TypeOf(e);
        if (std::none_of(skipped.begin(), skipped.end(),
                         [&](const std::string* s) { return *s == type; }))
            Settings.AddType(type, std::string(), e.Orient90() & 3, 0);
    }
    for (int i = 0; i < elements.Count(); ++i) {
        const SDEObjects2* nested = elements.Item(i).Elements();
        if (nested && nested->Count() > 0)
            CollectTypes(*nested);
    }
}
