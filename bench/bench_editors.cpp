// The tool windows at the sizes a user's network reaches: the property editor
// showing an object of 10,000 parameter values against a plain QTableWidget
// filled with the same rows, the Enter that writes back one changed row at
// 1,000 and 10,000 rows (the cost must not grow with the rows), and the
// layers editor installed and showing a page while 10,000 layers are added,
// against the same additions with no editor.

#include "BenchCommon.h"

#include "map/controls/MapLayersEdit.h"
#include "map/controls/MapObjEdit.h"
#include "map/controls/ValueListGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>

#include <limits>
#include <vector>

namespace {

// A document whose one object holds `values` text values besides its fixed ones.
struct TParamObject {
    TMapDocument Doc;
    TMapObject* Object = nullptr;

    explicit TParamObject(int values)
    {
        TMapPage& page = *Doc.Pages->Get(Doc.Pages->Add());
        TMapObjects& layer = *page.GetLayer(page.AddLayer());
        for (int k = 0; k < values; ++k)
            layer.ObjectParams->Add(3 + k, "Parameter " + std::to_string(k), ParamText, "");
        Object = layer.Get(layer.Add(ObjectPolygon));
        for (int k = 0; k < values; ++k)
            Object->Values.SetValue(3 + k, "value " + std::to_string(k));
    }
};

double Best(double a, double b) { return std::min(a, b); }

void BM_PropertyEditorShowsAnObject(benchmark::State& state)
{
    const int values = 10000;
    TParamObject source(values);
    // The rows as the editor shows them, made once for the plain table.
    std::vector<std::pair<QString, QString>> rows;
    const TObjectParam& v = source.Object->Values;
    for (int k = 0; k < v.Count(); ++k)
        rows.emplace_back(FromCp1251(v.GetName(v.GetID(k))), FromCp1251(v.ValueText(k)));
    TMapObjEdit edit;
    double shown = std::numeric_limits<double>::max(), plain = shown;
    for (auto _ : state) {
        edit.SetMapObject(nullptr);
        const double t = TimeSeconds([&] { edit.SetMapObject(source.Object); });
        QTableWidget table(0, 2);
        const double p = TimeSeconds([&] {
            table.setRowCount(int(rows.size()));
            for (int r = 0; r < int(rows.size()); ++r) {
                table.setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].first));
                table.setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].second));
            }
        });
        if (edit.ParamsGrid()->Model()->Count() != int(rows.size())) {
            state.SkipWithError("the editor shows another number of rows");
            return;
        }
        shown = Best(shown, t);
        plain = Best(plain, p);
        state.SetIterationTime(t + p);
    }
    TBenchReport report(state);
    report.Value("rows", double(rows.size()), "");
    report.Figure("SetMapObject_ms@10k", shown * 1e3, "QTableWidget_ms@10k", plain * 1e3, "ms", 2);
}
BENCHMARK(BM_PropertyEditorShowsAnObject)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Enter after one changed row, best of many presses.
double EnterAfterOneChange(int values)
{
    TParamObject source(values);
    TMapObjEdit edit;
    edit.SetMapObject(source.Object);
    TValueListGrid* grid = edit.ParamsGrid();
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < 50; ++round) {
        const int row = 3 + values / 2;
        grid->Model()->setData(grid->Model()->index(row, 1), QString::number(round), Qt::EditRole);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        best = Best(best, TimeSeconds([&] { QApplication::sendEvent(grid, &enter); }));
        if (source.Object->Values.GetValue(row) != std::to_string(round))
            return -1;
    }
    return best;
}

void BM_PropertyEditorEnterAfterOneChange(benchmark::State& state)
{
    double small = std::numeric_limits<double>::max(), large = small;
    for (auto _ : state) {
        const double s = EnterAfterOneChange(1000);
        const double l = EnterAfterOneChange(10000);
        if (s < 0 || l < 0) {
            state.SkipWithError("a changed row was not written back");
            return;
        }
        small = Best(small, s);
        large = Best(large, l);
        state.SetIterationTime(s + l);
    }
    TBenchReport report(state);
    report.Figure("Enter_us@10k", large * 1e6, "Enter_us@1k", small * 1e6, "us", 2);
}
BENCHMARK(BM_PropertyEditorEnterAfterOneChange)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

// Adds the layers to a new page, with the installed editor showing it (and
// its window shown) or with no editor; the time includes the events the
// editor's window handles afterwards.
double AddLayers(int layers, bool withEditor)
{
    TMapDocument doc;
    TMapPage& page = *doc.Pages->Get(doc.Pages->Add());
    TMapLayersEdit edit;
    if (withEditor) {
        MapLayersEdit = &edit;
        edit.SetPage(&page);
        edit.set_Visible(true);
        QApplication::processEvents();
    }
    const double seconds = TimeSeconds([&] {
        for (int k = 0; k < layers; ++k)
            page.AddLayer();
        QApplication::processEvents();
    });
    MapLayersEdit = nullptr;
    if (withEditor && edit.LayerList() && edit.Page() != &page)
        return -1;
    return seconds;
}

void BM_LayersEditorWhileLayersAreAdded(benchmark::State& state)
{
    const int layers = 10000;
    double shown = std::numeric_limits<double>::max(), bare = shown;
    for (auto _ : state) {
        const double s = AddLayers(layers, true);
        const double b = AddLayers(layers, false);
        if (s < 0) {
            state.SkipWithError("the editor lost its page");
            return;
        }
        shown = Best(shown, s);
        bare = Best(bare, b);
        state.SetIterationTime(s + b);
    }
    TBenchReport report(state);
    report.Figure("with_editor_ms@10k", shown * 1e3, "without_ms@10k", bare * 1e3, "ms", 2);
}
BENCHMARK(BM_LayersEditorWhileLayersAreAdded)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWith<QApplication>(argc, argv); }
