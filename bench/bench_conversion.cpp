// The conversion of generated schematics of 1k, 10k and 100k elements: rows
// of cable lines whose ends meet at switches placed from a template, with a
// building and a label at every fourth element. Time per element must stay
// flat as the schematic grows; the caption pass's search for the filled
// polygon under each caption must not make it quadratic.

#include "BenchCommon.h"

#include "converter/Conversion.h"
#include "converter/ConversionSettings.h"
#include "outside/sde/SdeModel.h"
#include "platform/Cp1251.h"

#include <QGuiApplication>
#include <QJsonDocument>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// A schematic of about n elements in our JSON format.
QByteArray MakeSchematic(int n)
{
    std::string json = R"({"pages": [{"color": "0xFFFFFF", "elements": [)";
    const int perRow = 100;
    int made = 0;
    for (int i = 0; made < n; ++i) {
        const int row = i / perRow, col = i % perRow;
        const double y = 10 + row * 20.0;
        const double x = 10 + col * 12.0;
        // A switch at x (its terminals at x - 1 and x + 1 schematic units),
        // the cable from the previous switch's right terminal to its left one.
        if (made)
            json += ",";
        json += R"({"type": "выключатель", "x": )" + std::to_string(x) + R"(, "y": )" +
                std::to_string(y) + R"(, "params": [["положение", ")" +
                std::string(i % 7 == 0 ? "отключен" : "включен") + R"("]]})";
        ++made;
        if (col > 0) {
            json +=
                R"(,{"type": "кабельная_линия", "vertices": [[)" + std::to_string(x - 11) + "," +
                std::to_string(y) + "],[" + std::to_string(x - 6) + "," + std::to_string(y + 3) +
                "],[" + std::to_string(x - 1) + "," + std::to_string(y) +
                R"(]], "params": [["цвет", "авто"], ["класс_напряжения", "10кВ"], ["толщина_линии", "авто"]]})";
            ++made;
        }
        if (i % 4 == 0) {
            const std::string bx = std::to_string(x - 4), by = std::to_string(y + 5);
            const std::string bx2 = std::to_string(x + 4), by2 = std::to_string(y + 12);
            json += R"(,{"type": "многоугольник", "vertices": [[)" + bx + "," + by + "],[" + bx2 +
                    "," + by + "],[" + bx2 + "," + by2 + "],[" + bx + "," + by2 +
                    R"(]], "params": [["цвет", "серый_25%"]]})";
            json +=
                R"(,{"type": "метка", "vertices": [[)" + std::to_string(x - 2) + "," +
                std::to_string(y + 8) + R"(]], "params": [["текст", "ТП-)" + std::to_string(i) +
                R"("], ["угол_наклона", "0"], ["масштаб", "0"], ["цвет_заполнения", "белый"], ["цвет_текста", "черный"]]})";
            made += 2;
        }
    }
    json += "]}]}";
    return QByteArray::fromStdString(json);
}

// An element library of one switch: a mark line 16 x 16 with terminals at
// (0, 8) and (16, 8) from its box, two states.
void MakeLibrary(TMapDocument& doc, TConversionSettings& settings)
{
    TMapMark& on = *doc.Marks->Get(doc.Marks->Add());
    on.AddPrimitive(MarkRectangle, 0, 0, 16, 16, 0, 0, 0, 0, 0, 0, 1);
    TMapMark& off = *doc.Marks->Get(doc.Marks->Add());
    off.AddPrimitive(MarkRectangle, 0, 0, 16, 16, 0, 0, 0, 0, 0, 0xFFFFFF, 1);
    TMapComms& lib = *doc.ElementLibrary->Get(doc.ElementLibrary->Add());
    TMapComm& t = *lib.Get(lib.Add(0));
    t.SetMark(0);
    t.AddNode(0, 0);
    t.AddNode(0, 8);
    t.AddNode(16, 8);
    t.GetNode(0)->Flags() &= ~NodeConducting;
    t.StoreState();
    t.GetNode(1)->Flags() &= ~NodeConducting;
    t.SetMark(1);
    t.StoreState();
    t.ApplyState(0);
    settings.ElementLibrary = doc.ElementLibrary.get();
    settings.AddType(Cp1251(u8"выключатель"), "", 0, 0);
    settings.Table.Items(0)->LibraryIndex = 0;
    settings.Table.Items(0)->ObjectIndex = 0;
}

struct TRun {
    double Seconds = 0;
    int Elements = 0;
    int Links = 0;
};

TRun Convert(int n)
{
    const auto schematic = ParseSchematic(MakeSchematic(n));
    TMapDocument doc;
    TConversionSettings settings;
    MakeLibrary(doc, settings);
    TConversion conversion(doc, settings);
    TRun run;
    run.Seconds = TimeSeconds([&] { conversion.Convert(*schematic); });
    run.Elements = schematic->Pages().Item(0).SDEObjects().Count();
    const TMapComms& level = *doc.Pages->Get(0)->Levels->Get(0);
    for (int j = 0; j < level.Count(); ++j)
        for (int k = 0; k < level.Get(j)->NodeCount(); ++k)
            run.Links += level.Get(j)->GetNode(k)->LinkCount();
    return run;
}

void BM_Conversion(benchmark::State& state)
{
    const int sizes[] = {1000, 10000, 100000};
    double best[3];
    int elements[3] = {0, 0, 0};
    std::fill(std::begin(best), std::end(best), std::numeric_limits<double>::max());
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < 3; ++s) {
            const TRun run = Convert(sizes[s]);
            if (run.Links == 0) {
                state.SkipWithError("the cables did not link to the switches");
                return;
            }
            best[s] = std::min(best[s], run.Seconds);
            elements[s] = run.Elements;
            total += run.Seconds;
        }
        state.SetIterationTime(total);
    }
    TBenchReport report(state);
    const char* names[] = {"us/element@1k", "us/element@10k", "us/element@100k"};
    for (int s = 0; s < 3; ++s)
        report.Value(names[s], best[s] * 1e6 / elements[s], "us");
    report.Figure("ms@10k", best[1] * 1e3, "ms@1k", best[0] * 1e3, "ms", 15, 5);
    report.Figure("ms@100k", best[2] * 1e3, "ms@10k", best[1] * 1e3, "ms", 15, 5);
}
BENCHMARK(BM_Conversion)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Reading the schematic of 100k elements into its model, against Qt's JSON
// reader building its tree of the same bytes without any check of the format.
void BM_SchematicRead(benchmark::State& state)
{
    const QByteArray bytes = MakeSchematic(100000);
    double best = std::numeric_limits<double>::max();
    double bestTree = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const double seconds =
            TimeSeconds([&] { benchmark::DoNotOptimize(ParseSchematic(bytes)); });
        const double tree =
            TimeSeconds([&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes)); });
        best = std::min(best, seconds);
        bestTree = std::min(bestTree, tree);
        state.SetIterationTime(seconds);
    }
    TBenchReport report(state);
    report.Value("MB", bytes.size() / 1e6, "MB");
    report.Figure("ms@100k", best * 1e3, "ms_json_tree", bestTree * 1e3, "ms");
}
BENCHMARK(BM_SchematicRead)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// The caption font needs a GUI application (offscreen).
int main(int argc, char** argv) { return RunBenchmarksWithGuiApplication(argc, argv); }
