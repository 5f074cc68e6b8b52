// Building network levels node by node: AddNode places every node through the
// level set's position and link indices, so a level of lines whose ends meet
// is built in time linear in its nodes. The plain search (every node of the
// set visited per placement) is the quadratic baseline. The lines of the
// generated city (50k lines, 550k nodes, and ten times as many) against a
// plain hash map of node positions making the same links.

#include "BenchCommon.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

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

// The links a plain hash map from positions to the nodes there makes when
// the nodes come in the same order: every node links both ways with each one
// already at its position (the nodes of a position chained by index, the
// links in one list). Returns the number of links.
size_t PlainLinks(const std::vector<std::pair<int32_t, int32_t>>& positions)
{
    std::unordered_map<uint64_t, uint32_t> first;
    first.reserve(positions.size());
    std::vector<uint32_t> next(positions.size(), UINT32_MAX);
    std::vector<std::pair<uint32_t, uint32_t>> links;
    links.reserve(positions.size());
    for (uint32_t i = 0; i < positions.size(); ++i) {
        const auto [x, y] = positions[i];
        const auto [it, added] = first.try_emplace(uint64_t(uint32_t(x)) << 32 | uint32_t(y), i);
        if (added)
            continue;
        for (uint32_t other = it->second; other != UINT32_MAX; other = next[other]) {
            links.emplace_back(i, other);
            links.emplace_back(other, i);
        }
        next[i] = it->second;
        it->second = i;
    }
    return links.size();
}

// The city's lines built by node placement (x1 and x10) against the plain map
// over the same positions, and the placement rate at ten times the size
// against the rate at one.
void BM_CityLinking(benchmark::State& state)
{
    double build[2] = {0, 0}, plain[2] = {0, 0}, rate[2] = {0, 0};
    for (auto _ : state) {
        for (int s = 0; s < 2; ++s) {
            const int density = s == 0 ? 1 : 10;
            TCityShape shape;
            std::unique_ptr<TMapDocument> doc;
            build[s] = TimeSeconds([&] { doc = MakeCityDocument(0, 50000 * density, &shape); });
            std::vector<std::pair<int32_t, int32_t>> positions;
            positions.reserve(size_t(shape.Nodes));
            doc->Pages->Get(0)->Levels->ForEachNode(
                [&](const TMapCommNode& n) { positions.emplace_back(n.X, n.Y); });
            size_t links = 0;
            plain[s] = TimeSeconds([&] { links = PlainLinks(positions); });
            if (links != size_t(shape.Links)) {
                state.SkipWithError("the plain map made other links");
                return;
            }
            rate[s] = shape.Nodes / build[s] / 1e6;
        }
        state.SetIterationTime(build[0] + build[1]);
    }
    TBenchReport report(state);
    report.Figure("build_ms@x1", build[0] * 1e3, "hash_map_ms@x1", plain[0] * 1e3, "ms", 1.5);
    report.Figure("build_ms@x10", build[1] * 1e3, "hash_map_ms@x10", plain[1] * 1e3, "ms", 1.5);
    report.Figure("Mnodes/s@x1", rate[0], "Mnodes/s@x10", rate[1], "M/s", 1.2);
}
BENCHMARK(BM_CityLinking)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
