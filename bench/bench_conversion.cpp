// The conversion of generated schematics of 1k, 10k and 100k elements: rows
// of cable lines whose ends meet at switches placed from a template, with a
// building and a label at every fourth element. Time per element must stay
// flat as the schematic grows; the caption pass's search for the filled
// polygon under each caption must not make it quadratic.

#include "BenchCommon.h"
#include "ConversionFixtures.h"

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
