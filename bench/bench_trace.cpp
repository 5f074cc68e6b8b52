// The energization trace of a level set of about a million nodes, against a
// plain breadth-first search over the same links and conducting line nodes,
// measured in the same run. The trace marks queue membership with visit
// stamps; the walk of the queue (PlainTrace) is quadratic and is shown on a
// small network only.

#include "BenchCommon.h"

#include <limits>
#include <vector>

namespace {

constexpr int NodesPerLine = 5;

// `chains` chains of `linesPerChain` conducting polylines on one level, the
// last node of each line linked to the first of the next by a type-0 link
// pair; a source at the start of every chain and one more in the middle of
// the first, so that half a chain is reached twice.
struct TTraceNet {
    TMapDocument Doc;
    TMapCommLevels* Levels = nullptr;
    int Nodes = 0;
    int Sources = 0;

    TTraceNet(int chains, int linesPerChain)
    {
        TMapPage& page = *Doc.Pages->Get(Doc.Pages->Add());
        Levels = page.Levels.get();
        TMapComms& level = *Levels->Get(Levels->Add());
        level.AutoConnect = false;
        for (int c = 0; c < chains; ++c)
            for (int i = 0; i < linesPerChain; ++i) {
                const int j = level.Add(0);
                TMapComm& line = *level.Get(j);
                for (int k = 0; k < NodesPerLine; ++k)
                    line.AddNode(k * 10, j * 10);
                for (int k = 0; k < NodesPerLine; ++k)
                    line.GetNode(k)->Flags() = NodeConducting;
                if (i > 0) {
                    level.Get(j - 1)->GetNode(NodesPerLine - 1)->AddLink(0, j, 0, 0);
                    line.GetNode(0)->AddLink(0, j - 1, NodesPerLine - 1, 0);
                }
                if (i == 0 || (c == 0 && i == linesPerChain / 2)) {
                    line.GetNode(0)->Flags() |= NodeSource | NodeEnergized;
                    ++Sources;
                }
                Nodes += NodesPerLine;
            }
    }
    int Energized() const
    {
        int n = 0;
        Levels->ForEachNode([&](const TMapCommNode& node) { n += node.Flags() & NodeEnergized; });
        return n;
    }
};

// Breadth-first search from every source in index order over the links and
// the conducting nodes of each line, a visit stamp per dense node number; the
// nodes reached go into `live`. Returns the count of live nodes.
class TPlainSearch {
public:
    explicit TPlainSearch(const TMapCommLevels& levels) : FLevels(levels)
    {
        int next = 0;
        FBase.resize(levels.Count());
        for (int l = 0; l < levels.Count(); ++l) {
            const TMapComms& level = *levels.Get(l);
            for (int j = 0; j < level.Count(); ++j) {
                FBase[l].push_back(next);
                next += level.Get(j)->NodeCount();
            }
        }
        FVisited.assign(next, 0);
        FLive.assign(next, 0);
    }

    int Run()
    {
        std::fill(FLive.begin(), FLive.end(), 0);
        for (int l = 0; l < FLevels.Count(); ++l) {
            const TMapComms& level = *FLevels.Get(l);
            for (int j = 0; j < level.Count(); ++j) {
                const TMapComm& line = *level.Get(j);
                for (int k = 0; k < line.NodeCount(); ++k)
                    if (line.GetNode(k)->Flags() & NodeSource)
                        From(line.GetNode(k), FBase[l][j] + k);
            }
        }
        int live = 0;
        for (uint8_t b : FLive)
            live += b;
        return live;
    }

private:
    void Visit(TMapCommNode* node, int id)
    {
        FVisited[id] = FRound;
        FLive[id] = 1;
        FQueue.push_back(node);
    }

    void From(TMapCommNode* source, int id)
    {
        ++FRound;
        FQueue.clear();
        Visit(source, id);
        for (size_t p = 0; p < FQueue.size(); ++p) {
            TMapCommNode* current = FQueue[p];
            for (int i = 0; i < current->LinkCount(); ++i) {
                const TCommLink& link = *current->GetLink(i);
                const TMapComms* level = FLevels.Get(link.Level);
                const TMapComm* line = level ? level->Get(link.Line) : nullptr;
                TMapCommNode* target = line ? line->GetNode(link.Node) : nullptr;
                if (!target)
                    continue;
                const int t = FBase[link.Level][link.Line] + link.Node;
                if (FVisited[t] != FRound)
                    Visit(target, t);
            }
            if (!(current->Flags() & NodeConducting))
                continue;
            const TMapComm& line = *current->Line;
            const TNodeRef ref = line.GetNodeRef(current);
            const int base = FBase[ref.Level][ref.Line];
            for (int k = 0; k < line.NodeCount(); ++k) {
                TMapCommNode* n = line.GetNode(k);
                if ((n->Flags() & NodeConducting) && FVisited[base + k] != FRound)
                    Visit(n, base + k);
            }
        }
    }

    const TMapCommLevels& FLevels;
    std::vector<std::vector<int>> FBase;  // dense number of node 0 of each line
    std::vector<uint32_t> FVisited;
    std::vector<uint8_t> FLive;
    std::vector<TMapCommNode*> FQueue;
    uint32_t FRound = 0;
};

// The whole trace (clearing and every source) of 1M nodes against the plain
// search over the same network; best of the iterations.
void BM_Trace1M(benchmark::State& state)
{
    double buildSeconds = 0;
    std::unique_ptr<TTraceNet> net;
    buildSeconds = TimeSeconds([&] { net = std::make_unique<TTraceNet>(4, 50000); });
    TPlainSearch search(*net->Levels);
    double trace = std::numeric_limits<double>::max();
    double plain = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const double t = TimeSeconds([&] { net->Levels->Trace(); });
        int reached = 0;
        const double b = TimeSeconds([&] { reached = search.Run(); });
        if (net->Energized() != reached || reached != net->Nodes) {
            state.SkipWithError("the trace and the search reached different nodes");
            return;
        }
        trace = std::min(trace, t);
        plain = std::min(plain, b);
        state.SetIterationTime(t);
    }
    TBenchReport report(state);
    report.Value("nodes", net->Nodes, "");
    report.Value("sources", net->Sources, "");
    report.Value("build_s", buildSeconds, "s");
    report.Value("trace_ns/node", trace * 1e9 / net->Nodes, "ns");
    report.Figure("trace_ms", trace * 1e3, "bfs_ms", plain * 1e3, "ms", 2);
}
BENCHMARK(BM_Trace1M)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The walk of the queue against the stamps on 5k nodes in one chain.
void BM_TracePlainQueue(benchmark::State& state)
{
    TTraceNet walked(1, 1000);
    TTraceNet stamped(1, 1000);
    walked.Levels->PlainTrace = true;
    double plain = std::numeric_limits<double>::max();
    double fast = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const double p = TimeSeconds([&] { walked.Levels->Trace(); });
        const double f = TimeSeconds([&] { stamped.Levels->Trace(); });
        if (walked.Energized() != stamped.Energized()) {
            state.SkipWithError("the two traces reached different nodes");
            return;
        }
        plain = std::min(plain, p);
        fast = std::min(fast, f);
        state.SetIterationTime(p);
    }
    TBenchReport report(state);
    report.Figure("walk_ms@5k", plain * 1e3, "stamp_ms@5k", fast * 1e3, "ms");
}
BENCHMARK(BM_TracePlainQueue)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
