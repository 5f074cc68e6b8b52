#pragma once
// What the benchmarks share: a generated map document of a chosen size, the
// chained network lines whose ends meet, and the reporting of every figure
// beside its baseline measured in the same run.

#include "CityDocument.h"
#include "map/MapDocument.h"
#include "platform/Cp1251.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

// ---- Clock ------------------------------------------------------------------------

// Seconds taken by f.
template <class F>
double TimeSeconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Network lines ------------------------------------------------------------------

// Appends `lines` polylines of `nodesPerLine` nodes to the level, laid out in
// rows of `linesPerRow`: each line starts on the last node of the line before
// it in the row, so that placing that node links the two lines. Inner nodes
// zigzag by half a step; `step` map units between nodes, rows `top` and down.
// decorate(line, index) is called on every new line before its nodes are placed.
template <class Decorate>
void AddChainedLines(TMapComms& level, int lines, int nodesPerLine, int linesPerRow, int32_t step,
                     int32_t top, Decorate&& decorate)
{
    for (int j = 0; j < lines; ++j) {
        TMapComm& line = *level.Get(level.Add(0));
        decorate(line, j);
        const int32_t x0 = (j % linesPerRow) * (nodesPerLine - 1) * step;
        const int32_t y = top + (j / linesPerRow) * 2 * step;
        for (int k = 0; k < nodesPerLine; ++k) {
            const bool inner = k > 0 && k < nodesPerLine - 1;
            line.AddNode(x0 + k * step, y + (inner && k % 2 == 1 ? step / 2 : 0));
        }
    }
}

inline void AddChainedLines(TMapComms& level, int lines, int nodesPerLine, int linesPerRow,
                            int32_t step, int32_t top)
{
    AddChainedLines(level, lines, nodesPerLine, linesPerRow, step, top, [](TMapComm&, int) {});
}

// ---- Generated document ---------------------------------------------------------------

struct TBenchDocShape {
    int Objects = 100000;  // map objects, spread evenly over the layers
    int Layers = 4;
    int Lines = 50000;  // network lines, spread evenly over the levels
    int NodesPerLine = 5;
    int Levels = 2;
    int LinesPerRow = 100;
    // Bytes of the text value "Description" of every polygon: the knob that
    // sets the file size (TextPadForSize).
    int TextPad = 0;
};

// Extra object definitions of every layer, one of each value type.
enum : int32_t { BenchFloorsID = 3, BenchAreaID = 4, BenchDescriptionID = 5, BenchCodeID = 6 };

// A document of one page: `Objects` map objects, mostly polygons of 4..8
// points with a caption and values of every type, one in twenty a raster, a
// reference into the library layer or a mark object; `Lines` network lines
// chained so that their ends link; three marks in the document's library,
// which some polylines repeat along themselves.
inline std::unique_ptr<TMapDocument> MakeBenchDocument(const TBenchDocShape& layout)
{
    auto doc = std::make_unique<TMapDocument>();
    doc->Values.SetValue(DocMapNameID, Cp1251(u8"Район 7"));
    doc->Values.SetValue(DocScaleID, "1000");

    const char* markNames[] = {"Pole", "Transformer", "Switch"};
    for (int m = 0; m < 3; ++m) {
        TMapMark& mark = *doc->Marks->Get(doc->Marks->Add());
        mark.AddPrimitive(MarkRectangle, 0, 0, 12 + 4 * m, 12, 0, 0, 0, 0, 0, 0xFFFFFF, 1);
        mark.AddPrimitive(MarkEllipse, 2, 2, 10, 10, 0, 0, 0, 0, 0x0000FF, -1, 1);
        mark.Values.SetValue(MarkNameID, markNames[m]);
    }

    // Library layer: a fill pattern (0) and a shape that references show (1).
    TMapObject& pattern = *doc->LibraryLayer->Get(doc->LibraryLayer->Add(ObjectRaster));
    pattern.SetSize(8, 8);
    for (size_t w = 0; w < pattern.Bits.size(); ++w)
        pattern.Bits[w] = (w % 2) ? 0x55000000u : 0xAA000000u;
    TMapObject& shape = *doc->LibraryLayer->Get(doc->LibraryLayer->Add(ObjectPolygon));
    for (auto [x, y] : {std::pair(0, 0), {24, 0}, {24, 16}, {12, 24}, {0, 16}})
        shape.AddPoint(x, y);

    TMapPage& page = *doc->Pages->Get(doc->Pages->Add());
    page.Values.SetValue(PageNameID, Cp1251(u8"Схема"));

    const std::string captionPrefix = Cp1251(u8"Дом ");
    const std::string layerName = Cp1251(u8"Застройка ");
    // Cyrillic letters and blanks, the bytes a real description holds.
    std::string pad(static_cast<size_t>(std::max(0, layout.TextPad)), ' ');
    for (size_t c = 0; c < pad.size(); ++c)
        pad[c] = (c % 7 == 6) ? ' ' : static_cast<char>(0xE0 + c % 32);

    const int layers = std::max(1, layout.Layers);
    const int perLayer = (layout.Objects + layers - 1) / layers;
    int made = 0;
    for (int l = 0; l < layers; ++l) {
        TMapObjects& layer = *page.GetLayer(page.AddLayer());
        layer.Values.SetValue(LayerNameID, layerName + std::to_string(l));
        layer.ObjectParams->Add(BenchFloorsID, Cp1251(u8"Этажность"), ParamInteger, "1");
        layer.ObjectParams->Add(BenchAreaID, Cp1251(u8"Площадь"), ParamFloat, "");
        layer.ObjectParams->Add(BenchDescriptionID, Cp1251(u8"Описание"), ParamText, "");
        layer.ObjectParams->Add(BenchCodeID, Cp1251(u8"Код"), ParamInteger2, "");
        for (int n = 0; n < perLayer && made < layout.Objects; ++n, ++made) {
            const int i = made;
            // Objects on a grid of 50-unit cells, 1000 cells a row.
            const int32_t cx = (i % 1000) * 50;
            const int32_t cy = (i / 1000) * 50;
            const int kind = i % 20 == 0   ? ObjectRaster
                             : i % 20 == 1 ? ObjectReference
                             : i % 20 == 2 ? ObjectMark
                                           : ObjectPolygon;
            TMapObject& o = *layer.Get(layer.Add(kind));
            o.Values.SetValue(ObjectKeyID, std::to_string(i));
            o.Values.SetValue(ObjectCaptionID, captionPrefix + std::to_string(i));
            switch (kind) {
            case ObjectRaster:
                o.SetSize(32, 16);
                for (size_t w = 0; w < o.Bits.size(); ++w)
                    o.Bits[w] = 0x0F0F0F0Fu ^ static_cast<uint32_t>(w * 0x01010101u);
                o.SetX(cx);
                o.SetY(cy);
                o.SetColor(0x00008000);
                break;
            case ObjectReference:
                o.SetX(cx);
                o.SetY(cy);
                o.SetLibraryIndex(1);
                break;
            case ObjectMark:
                o.Marks->Add();
                o.Marks->Get(0)->AddPrimitive(MarkEllipse, 0, 0, 10, 10, 0, 0, 0, 0, 0xFF, 0xFF, 1);
                o.SetX(cx);
                o.SetY(cy);
                o.SetColor(0x00FF0000);  // top byte 0: mark 0
                break;
            default: {
                const int points = 4 + i % 5;
                for (int k = 0; k < points; ++k) {
                    const double a = 2 * std::numbers::pi * k / points;
                    o.AddPoint(cx + 20 + static_cast<int>(std::lround(18 * std::cos(a))),
                               cy + 20 + static_cast<int>(std::lround(18 * std::sin(a))));
                }
                o.SetColor(0x00C0C0C0 + (i % 64));
                if (i % 7 == 0)
                    o.LineWidth() = static_cast<uint8_t>(1 + i % 3);
                if (i % 11 == 0)
                    o.LibraryIndex = 0;
                o.Values.SetValue(BenchFloorsID, std::to_string(1 + i % 16));
                o.Values.SetValue(BenchAreaID, std::to_string(i % 1000) + ".25");
                std::string text = pad;
                const std::string key = std::to_string(i);
                std::copy_n(key.begin(), std::min(key.size(), text.size()), text.begin());
                o.Values.SetValue(BenchDescriptionID, text);
                o.Values.SetValue(BenchCodeID, std::to_string(100000 + i));
            }
            }
        }
    }

    const int levels = std::max(1, layout.Levels);
    const int perLevel = (layout.Lines + levels - 1) / levels;
    const std::string feeder = Cp1251(u8"Ф-");
    int lines = 0;
    for (int v = 0; v < levels && lines < layout.Lines; ++v) {
        TMapComms& level = *page.Levels->Get(page.Levels->Add());
        level.Values.SetValue(LevelNameID, std::to_string(10 * (v + 1)) + " kV");
        const int count = std::min(perLevel, layout.Lines - lines);
        // Each level below the objects and below the level before it.
        const int32_t top =
            (layout.Objects / 1000 + 1) * 50 + v * (count / layout.LinesPerRow + 1) * 200;
        AddChainedLines(level, count, layout.NodesPerLine, layout.LinesPerRow, 100, top,
                        [&](TMapComm& line, int j) {
                            line.Color = 0x000000FF + (j % 8) * 0x1000;
                            line.SetLineWidth(static_cast<uint8_t>(1 + j % 4));
                            if (j % 50 == 0)
                                line.SetFill(j % 3);
                            line.Values.SetValue(CommCaptionID, feeder + std::to_string(lines + j));
                        });
        lines += count;
    }
    page.CurrentLayerIndex = 0;
    return doc;
}

// The view of about 1% of the city (a tenth of its width and height) at
// 1280 x 800 pixels, in its middle.
inline void SetCityView(TMapPage& page)
{
    page.SetWindow(nullptr, 0, 0, 1280, 800);
    page.SetScale(3);  // 42667 x 26667 map units of the 400000 across
    page.SetOffset(180000, 185000);
}

// Bytes of the document's map file; 0 when it cannot be written.
inline uint64_t MapFileSize(const TMapDocument& doc)
{
    TFileBuffer file;
    return doc.WriteMap(file) ? file.Size() : 0;
}

// The TextPad that gives the layout's document a map file of about `target`
// bytes, from two documents of a fiftieth of the size.
inline int TextPadForSize(TBenchDocShape layout, uint64_t target)
{
    TBenchDocShape small = layout;
    small.Objects = std::max(1, layout.Objects / 50);
    small.Lines = std::max(1, layout.Lines / 50);
    const double scale = double(layout.Objects) / small.Objects;
    small.TextPad = 0;
    const double bare = double(MapFileSize(*MakeBenchDocument(small)));
    small.TextPad = 1000;
    const double padded = double(MapFileSize(*MakeBenchDocument(small)));
    const double perPadByte = (padded - bare) / 1000;
    const double wanted = double(target) / scale - bare;
    return wanted <= 0 || perPadByte <= 0 ? 0 : static_cast<int>(wanted / perPadByte);
}

// ---- Reporting ------------------------------------------------------------------------

// Collects the figures of one benchmark into its counters and a readable label
// (set when the report goes out of scope): every figure next to its baseline,
// measured in the same run, and their ratio checked against its aim.
class TBenchReport {
public:
    explicit TBenchReport(benchmark::State& state) : FState(state) {}
    ~TBenchReport() { FState.SetLabel(FLabel); }
    TBenchReport(const TBenchReport&) = delete;
    TBenchReport& operator=(const TBenchReport&) = delete;

    // A figure without a baseline (a size, a count).
    void Value(const std::string& name, double value, const char* unit)
    {
        FState.counters[name] = value;
        Append(name + " " + Format(value) + " " + unit);
    }

    // figure / baseline; the aim is the range the ratio should lie in
    // (aimMax 0: none, only shown).
    void Figure(const std::string& name, double value, const std::string& baseName,
                double baseValue, const char* unit, double aimMax = 0, double aimMin = 0)
    {
        const double ratio = baseValue > 0 ? value / baseValue : 0;
        FState.counters[name] = value;
        FState.counters[baseName] = baseValue;
        FState.counters[name + "/" + baseName] = ratio;
        std::string text = name + " " + Format(value) + " " + unit + " vs " + baseName + " " +
                           Format(baseValue) + " " + unit + " = " + Format(ratio) + "x";
        if (aimMax > 0) {
            const bool met = ratio >= aimMin && ratio <= aimMax;
            text += aimMin > 0 ? " (aim " + Format(aimMin) + ".." + Format(aimMax)
                               : " (aim <= " + Format(aimMax);
            text += met ? ": met)" : ": MISSED)";
        }
        Append(text);
    }

private:
    static std::string Format(double v)
    {
        char s[32];
        std::snprintf(s, sizeof s, std::fabs(v) >= 100 ? "%.0f" : "%.3g", v);
        return s;
    }
    void Append(const std::string& text) { FLabel += (FLabel.empty() ? "" : "; ") + text; }

    benchmark::State& FState;
    std::string FLabel;
};

// The main of a benchmark program inside an application of the given class
// (QApplication for windows), on the offscreen platform.
template <class App>
int RunBenchmarksWith(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The main of a benchmark program that measures or draws text: fonts need a
// GUI application (offscreen).
inline int RunBenchmarksWithGuiApplication(int argc, char** argv)
{
    return RunBenchmarksWith<QGuiApplication>(argc, argv);
}
