// The topmost object under a point in a growing layer, as the converter's
// caption pass asks it: every caption looks for the filled polygon under its
// anchor and then adds its own box to the same layer. The layer's spatial
// index answers in time independent of the layer's size, so the pass is
// linear; the plain search (every object tried from the last down) is the
// quadratic baseline.

#include "BenchCommon.h"

#include <algorithm>
#include <limits>

namespace {

struct TPass {
    double Seconds = 0;
    uint64_t Answers = 0;  // a checksum of the answers, equal for both searches
};

// n captions on a layer of a page, laid out with the same density at every
// size: anchors spread evenly over a square of side 100 * sqrt(n) map units,
// boxes 40..160 units wide and 16 high, crowding each other as labels do.
TPass CaptionPass(int n, bool plainSearch)
{
    TMapDocument doc;
    TMapPage& page = *doc.Pages->Get(doc.Pages->Add());
    TMapObjects& layer = *page.GetLayer(page.AddLayer());
    layer.PlainObjectSearch = plainSearch;
    const auto side = static_cast<uint32_t>(100 * std::sqrt(double(n)));
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    TPass pass;
    pass.Seconds = TimeSeconds([&] {
        for (int i = 0; i < n; ++i) {
            const auto x = static_cast<int32_t>(next() % side);
            const auto y = static_cast<int32_t>(next() % side);
            const int found = layer.ObjectAt(x, y);
            pass.Answers = pass.Answers * 31 + uint64_t(found + 1);
            const int w = 40 + static_cast<int>(next() % 121);
            TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
            o.AddPoint(x, y);
            o.AddPoint(x + w, y);
            o.AddPoint(x + w, y + 16);
            o.AddPoint(x, y + 16);
            o.SetColor(found >= 0 ? layer.Get(found)->GetColor() : 0x00FFFFFF);
        }
    });
    return pass;
}

// Best of the iterations for each size, ns per caption; 100k / 10k of the
// whole pass, which stays near 10 while the pass is linear.
void BM_CaptionPassLinear(benchmark::State& state)
{
    const int sizes[] = {1000, 10000, 100000};
    double best[3];
    std::fill(std::begin(best), std::end(best), std::numeric_limits<double>::max());
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < 3; ++s) {
            const TPass p = CaptionPass(sizes[s], false);
            best[s] = std::min(best[s], p.Seconds);
            total += p.Seconds;
        }
        state.SetIterationTime(total);
    }
    TBenchReport report(state);
    const char* names[] = {"ns/object@1k", "ns/object@10k", "ns/object@100k"};
    for (int s = 0; s < 3; ++s)
        report.Value(names[s], best[s] * 1e9 / sizes[s], "ns");
    report.Figure("ms@100k", best[2] * 1e3, "ms@10k", best[1] * 1e3, "ms", 15, 5);
}
BENCHMARK(BM_CaptionPassLinear)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The plain search at 1k and 10k captions against the index on the same
// captions; both must give the same answers.
void BM_CaptionPassPlainSearch(benchmark::State& state)
{
    const int sizes[] = {1000, 10000};
    double plain[2], indexed[2];
    std::fill(std::begin(plain), std::end(plain), std::numeric_limits<double>::max());
    std::fill(std::begin(indexed), std::end(indexed), std::numeric_limits<double>::max());
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < 2; ++s) {
            const TPass p = CaptionPass(sizes[s], true);
            const TPass i = CaptionPass(sizes[s], false);
            if (p.Answers != i.Answers) {
                state.SkipWithError("the index and the plain search answered differently");
                return;
            }
            plain[s] = std::min(plain[s], p.Seconds);
            indexed[s] = std::min(indexed[s], i.Seconds);
            total += p.Seconds;
        }
        state.SetIterationTime(total);
    }
    TBenchReport report(state);
    report.Value("plain_ns/object@1k", plain[0] * 1e9 / sizes[0], "ns");
    report.Value("plain_ns/object@10k", plain[1] * 1e9 / sizes[1], "ns");
    report.Figure("plain_ms@1k", plain[0] * 1e3, "indexed_ms@1k", indexed[0] * 1e3, "ms");
    report.Figure("plain_ms@10k", plain[1] * 1e3, "indexed_ms@10k", indexed[1] * 1e3, "ms");
}
BENCHMARK(BM_CaptionPassPlainSearch)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
