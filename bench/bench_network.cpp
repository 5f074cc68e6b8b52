// Building network levels node by node: AddNode places every node through the
// level set's position and link indices, so a level of lines whose ends meet
// is built in time linear in its nodes. The plain search (every node of the
// set visited per placement) is the quadratic baseline.

#include "BenchCommon.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int NodesPerLine = 5;
constexpr int LinesPerRow = 100;

struct TBuild {
    double Seconds = 0;
    bool Linked = false;  // the second line's first node is linked to the first line's end
};

// One page's level of nodes / 5 chained lines, built from nothing.
TBuild Build(int nodes, bool plainSearch)
{
    TMapDocument doc;
    TMapPage& page = *doc.Pages->Get(doc.Pages->Add());
    page.Levels->PlainNodeSearch = plainSearch;
    TMapComms& level = *page.Levels->Get(page.Levels->Add());
    TBuild b;
    b.Seconds = TimeSeconds(
        [&] { AddChainedLines(level, nodes / NodesPerLine, NodesPerLine, LinesPerRow, 100, 0); });
    b.Linked = level.Count() > 1 && level.Get(1)->GetNode(0)->LinkCount() == 1 &&
               level.Get(0)->GetNode(NodesPerLine - 1)->LinkCount() == 1;
    return b;
}

// Best of the iterations for each size, ns per node; 100k / 10k and 1M / 100k
// of the whole build times, which stay near 10 while the build is linear.
void BM_AddNodeLinear(benchmark::State& state)
{
    const int sizes[] = {10000, 100000, 1000000};
    double best[3];
    std::fill(std::begin(best), std::end(best), std::numeric_limits<double>::max());
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < 3; ++s) {
            const TBuild b = Build(sizes[s], false);
            if (!b.Linked) {
                state.SkipWithError("line ends did not link");
                return;
            }
            best[s] = std::min(best[s], b.Seconds);
            total += b.Seconds;
        }
        state.SetIterationTime(total);
    }
    TBenchReport report(state);
    const char* names[] = {"ns/node@10k", "ns/node@100k", "ns/node@1M"};
    for (int s = 0; s < 3; ++s)
        report.Value(names[s], best[s] * 1e9 / sizes[s], "ns");
    report.Figure("ms@100k", best[1] * 1e3, "ms@10k", best[0] * 1e3, "ms", 15, 5);
    report.Figure("ms@1M", best[2] * 1e3, "ms@100k", best[1] * 1e3, "ms", 15, 5);
}
BENCHMARK(BM_AddNodeLinear)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The plain search at 10k nodes against the indexed build of the same nodes.
void BM_AddNodePlainSearch(benchmark::State& state)
{
    const int nodes = 10000;
    double plain = std::numeric_limits<double>::max();
    double indexed = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const TBuild p = Build(nodes, true);
        const TBuild i = Build(nodes, false);
        if (!p.Linked || !i.Linked) {
            state.SkipWithError("line ends did not link");
            return;
        }
        plain = std::min(plain, p.Seconds);
        indexed = std::min(indexed, i.Seconds);
        state.SetIterationTime(p.Seconds);
    }
    TBenchReport report(state);
    report.Value("plain_ns/node@10k", plain * 1e9 / nodes, "ns");
    report.Figure("plain_ms@10k", plain * 1e3, "indexed_ms@10k", indexed * 1e3, "ms");
}
BENCHMARK(BM_AddNodePlainSearch)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
