// The program's windows: "Из SDE в KIV" with all windows up against the
// conversion alone on the same schematic (10k and 100k elements): the main
// window adds one repaint of the map, never a refresh per element; the
// options window opened on a table of 100k rows against 1k rows, which the
// grid's model keeps nearly flat; and the start until the element library is
// loaded, a figure without an aim.

#include "BenchCommon.h"
#include "ConversionFixtures.h"

#include "converter/Conversion.h"
#include "converter/windows/Commands.h"
#include "converter/windows/OptForm.h"
#include "converter/windows/Ovrena.h"
#include "map/MapWindow.h"
#include "map/controls/Urbano.h"
#include "outside/sde/SdeModel.h"
#include "outside/sde/SdeWidget.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <filesystem>
#include <limits>

namespace {

// The program folder of the build (build-bench/bin): the element library and
// the table the program ships.
QString BuiltProgramFolder()
{
    return QString::fromStdString(
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "bin").string());
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The windows up, as the program starts them, over a program folder without
// files (no table, the "Base Library" level), the switch library added.
void StartQuietWindows(const QTemporaryDir& empty)
{
    SetProgramFolder(empty.path());
    SetMapMessageSink([](const std::string&) {});
    StartWindows();
    Ovrena->show();
    Settle();
    MakeLibrary(*Ovrena->MapDocument, OptForm->Settings());
}

void StopQuietWindows()
{
    StopWindows();
    SetMapMessageSink(nullptr);
    SetProgramFolder(QString());
}

void BM_ConvertCommand(benchmark::State& state)
{
    QTemporaryDir folder;
    const int sizes[] = {10000, 100000};
    double command[2], alone[2];
    std::fill(std::begin(command), std::end(command), std::numeric_limits<double>::max());
    std::fill(std::begin(alone), std::end(alone), std::numeric_limits<double>::max());
    int renders[2] = {0, 0};
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < 2; ++s) {
            const QString file = folder.filePath(QString("generated%1.sde").arg(sizes[s]));
            {
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(MakeSchematic(sizes[s]));
            }
            StartQuietWindows(folder);
            Ovrena->sde()->SetFileName(file);
            Settle();
            const int before = Ovrena->Urb()->RenderCount();
            const double seconds = TimeSeconds([&] {
                RunCommand([] { Ovrena->Test1Click(); });
                Settle();  // the repaint
            });
            renders[s] = Ovrena->Urb()->RenderCount() - before;
            command[s] = std::min(command[s], seconds);
            total += seconds;
            StopQuietWindows();

            // The same conversion alone, into a document of its own.
            const auto schematic = ParseSchematic(MakeSchematic(sizes[s]));
            TMapDocument doc;
            TConversionSettings settings;
            MakeLibrary(doc, settings);
            TConversion conversion(doc, settings);
            alone[s] = std::min(alone[s], TimeSeconds([&] { conversion.Convert(*schematic); }));
        }
        state.SetIterationTime(total);
    }
    TBenchReport report(state);
    report.Figure("ms_command@10k", command[0] * 1e3, "ms_convert@10k", alone[0] * 1e3, "ms", 1.3);
    report.Figure("ms_command@100k", command[1] * 1e3, "ms_convert@100k", alone[1] * 1e3, "ms",
                  1.3);
    report.Value("renders@100k", renders[1], "");
}
BENCHMARK(BM_ConvertCommand)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Opening the options window on its table tab, shown and painted once.
double OpenOptions(int rows)
{
    for (int i = 0; i < rows; ++i)
        OptForm->Settings().AddType("type" + std::to_string(i), "", i % 4, 0);
    OptForm->TableChanged();
    OptForm->PageControl1()->setCurrentIndex(2);
    const double seconds = TimeSeconds([&] {
        OptForm->show();
        Settle();
    });
    OptForm->hide();
    return seconds;
}

void BM_OptionsWindow(benchmark::State& state)
{
    QTemporaryDir folder;
    double small = std::numeric_limits<double>::max(), large = small;
    for (auto _ : state) {
        StartQuietWindows(folder);
        const double s = OpenOptions(1000);
        StopQuietWindows();
        StartQuietWindows(folder);
        const double l = OpenOptions(100000);
        StopQuietWindows();
        small = std::min(small, s);
        large = std::min(large, l);
        state.SetIterationTime(s + l);
    }
    TBenchReport report(state);
    report.Figure("ms@100k_rows", large * 1e3, "ms@1k_rows", small * 1e3, "ms", 2);
}
BENCHMARK(BM_OptionsWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// From creating the windows to the element library loaded into the map.
void BM_StartUntilLibrary(benchmark::State& state)
{
    SetProgramFolder(BuiltProgramFolder());
    SetMapMessageSink([](const std::string&) {});
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const double seconds = TimeSeconds([&] {
            StartWindows();
            Ovrena->show();
            while (Ovrena->MapDocument == nullptr)
                QApplication::processEvents();
        });
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
        StopWindows();
    }
    SetMapMessageSink(nullptr);
    SetProgramFolder(QString());
    TBenchReport report(state);
    report.Value("ms_start_until_library", best * 1e3, "ms");
}
BENCHMARK(BM_StartUntilLibrary)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// The windows need a widget application.
int main(int argc, char** argv) { return RunBenchmarksWith<QApplication>(argc, argv); }
