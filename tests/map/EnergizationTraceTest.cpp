#include "map/MapComm.h"
#include "map/MapDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

// Reaches the level set's trace round, to run it up to its wrap-around.
struct TTraceProbe {
    static uint32_t& Round(TMapCommLevels& set) { return set.FTraceRound; }
};

namespace {

constexpr uint8_t S = NodeSource, C = NodeConducting, E = NodeEnergized, L = NodeFedByLine,
                  K = NodeFedByLink, P = NodeCoupled;

// A page with one layer and network levels whose nodes link only where a test says.
struct TNet {
    TMapDocument Doc;
    TMapPage* Page;
    TMapObjects* Layer;
    TMapCommLevels* Levels;

    explicit TNet(int levels)
    {
        Page = Doc.Pages->Get(Doc.Pages->Add());
        Layer = Page->GetLayer(Page->AddLayer());
        Levels = Page->Levels.get();
        for (int l = 0; l < levels; ++l)
            Levels->Get(Levels->Add())->AutoConnect = false;
    }
    // A polyline on the level with one node per flag byte, nodes 100 units apart.
    TMapComm& Line(int level, const std::vector<uint8_t>& flags)
    {
        TMapComms& lv = *Levels->Get(level);
        const int j = lv.Add(0);
        TMapComm& line = *lv.Get(j);
        for (size_t k = 0; k < flags.size(); ++k)
            line.AddNode(static_cast<int32_t>(k) * 100, (level * 1000 + j) * 100);
        for (size_t k = 0; k < flags.size(); ++k)
            line.GetNode(static_cast<int>(k))->Flags() = flags[k];
        return line;
    }
    TMapCommNode& N(const TNodeRef& r) const
    {
        return *Levels->Get(r.Level)->Get(r.Line)->GetNode(r.Node);
    }
    void Link(const TNodeRef& from, const TNodeRef& to, int type)
    {
        N(from).AddLink(to.Level, to.Line, to.Node, type);
    }
    // A polygon of layer 0 in the colour; returns its index.
    int Polygon(TColorRef color)
    {
        TMapObject& o = *Layer->Get(Layer->Add(ObjectPolygon));
        for (auto [x, y] : {std::pair(0, 0), {10, 0}, {10, 10}})
            o.AddPoint(x - 100000, y);
        o.SetColor(color);
        return Layer->Count() - 1;
    }
    // A mark object of layer 0 with four marks, showing the given one.
    int MarkObject(int shown)
    {
        TMapObject& o = *Layer->Get(Layer->Add(ObjectMark));
        for (int m = 0; m < 4; ++m)
            o.Marks->Get(o.Marks->Add())
                ->AddPrimitive(MarkRectangle, 0, 0, 4 + m, 4, 0, 0, 0, 0, 0, 0, 1);
        o.SetColor(TColorRef(shown) << 24);
        return Layer->Count() - 1;
    }
    TColorRef ObjectColor(int object) const { return Layer->Get(object)->GetColor(); }
    void Couple(const TNodeRef& r, int object)
    {
        N(r).ObjectRef().Layer = 0;
        N(r).ObjectRef().Object = object;
    }
};

}  // namespace

// ---- Flags ------------------------------------------------------------------------------

TEST(EnergizationTrace, FlagsOfTheEdgeCases)
{
    struct TCase {
        const char* Name;
        int Levels;
        std::vector<std::pair<int, std::vector<uint8_t>>> Lines;  // level, node flags
        std::vector<std::tuple<TNodeRef, TNodeRef, int>> Links;   // from, to, type
        std::vector<std::pair<TNodeRef, uint8_t>> Want;           // flags after the trace
    };
    const TCase cases[] = {
        {"without sources every trace bit goes",
         1,
         {{0, {E | L | K | C, E | C, L | K | P}}},
         {},
         {{{0, 0, 0}, C}, {{0, 0, 1}, C}, {{0, 0, 2}, P}}},
        {"a source feeds the conducting nodes of its line",
         1,
         {{0, {S | C, C, C}}},
         {},
         {{{0, 0, 0}, S | C | E}, {{0, 0, 1}, C | E | L}, {{0, 0, 2}, C | E | L}}},
        {"a link pair carries energy into the next line",
         1,
         {{0, {S | C, C}}, {0, {C, C}}},
         {{{0, 0, 1}, {0, 1, 0}, 0}, {{0, 1, 0}, {0, 0, 1}, 0}},
         {{{0, 1, 0}, C | E | K}, {{0, 1, 1}, C | E | L}}},
        {"a node that does not conduct passes nothing along its line, a link still feeds it",
         1,
         {{0, {S | C, C, 0}}, {0, {0, C}}, {0, {S, C}}},
         {{{0, 0, 1}, {0, 1, 0}, 0}},
         {{{0, 0, 2}, 0}, {{0, 1, 0}, E | K}, {{0, 1, 1}, C}, {{0, 2, 0}, S | E}, {{0, 2, 1}, C}}},
        {"type 0 to another level does nothing",
         2,
         {{0, {S | C}}, {1, {C}}},
         {{{0, 0, 0}, {1, 0, 0}, 0}},
         {{{1, 0, 0}, C}}},
        {"type 1 to a dead lower node stops the line",
         2,
         {{0, {C}}, {1, {S | C, C}}},
         {{{1, 0, 0}, {0, 0, 0}, 1}},
         {{{1, 0, 1}, C}, {{0, 0, 0}, C}}},
        {"type 1 to a live lower node lets the line pass",
         2,
         {{0, {S}}, {1, {S | C, C}}},
         {{{1, 0, 0}, {0, 0, 0}, 1}},
         {{{1, 0, 1}, C | E | L}, {{0, 0, 0}, S | E}}},
        {"type 1 reads a node live only later as dead",
         1,
         {{0, {S | C, C}}, {0, {S}}},
         {{{0, 0, 0}, {0, 1, 0}, 1}},
         {{{0, 0, 1}, C}, {{0, 1, 0}, S | E}}},
        {"type 1 to a higher level does nothing",
         2,
         {{0, {S | C, C}}, {1, {C}}},
         {{{0, 0, 0}, {1, 0, 0}, 1}},
         {{{0, 0, 1}, C | E | L}, {{1, 0, 0}, C}}},
        {"type 2 feeds a higher level",
         2,
         {{0, {S}}, {1, {0}}},
         {{{0, 0, 0}, {1, 0, 0}, 2}},
         {{{1, 0, 0}, E | K}}},
        {"type 2 does not feed a lower level",
         2,
         {{0, {0}}, {1, {S}}},
         {{{1, 0, 0}, {0, 0, 0}, 2}},
         {{{0, 0, 0}, 0}}},
        {"type 2 marks a node already reached",
         1,
         {{0, {S | C, C, C}}},
         {{{0, 0, 1}, {0, 0, 2}, 2}},
         {{{0, 0, 2}, C | E | L | K}}},
        {"type 0 leaves a node already reached",
         1,
         {{0, {S | C, C, C}}},
         {{{0, 0, 1}, {0, 0, 2}, 0}},
         {{{0, 0, 2}, C | E | L}}},
        {"mutual type-0 links end",
         1,
         {{0, {S | C, C}}},
         {{{0, 0, 0}, {0, 0, 1}, 0}, {{0, 0, 1}, {0, 0, 0}, 0}},
         {{{0, 0, 0}, S | C | E}, {{0, 0, 1}, C | E | K}}},
        {"dangling links and other types are skipped, a dangling type 1 stops nothing",
         1,
         {{0, {S | C, C}}, {0, {0}}},
         {{{0, 0, 0}, {0, 0, 5}, 1},
          {{0, 0, 0}, {-1, 0, 0}, 1},
          {{0, 0, 0}, {3, 0, 0}, 2},
          {{0, 0, 0}, {0, 7, 0}, 0},
          {{0, 0, 0}, {0, 1, -2}, 2},
          {{0, 0, 0}, {0, 1, 0}, 3},
          {{0, 0, 0}, {0, 1, 0}, -1}},
         {{{0, 0, 1}, C | E | L}, {{0, 1, 0}, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool plain : {false, true}) {
            SCOPED_TRACE(plain ? "walking the queue" : "visit stamps");
            TNet net(c.Levels);
            net.Levels->PlainTrace = plain;
            for (const auto& [level, flags] : c.Lines)
                net.Line(level, flags);
            for (const auto& [from, to, type] : c.Links)
                net.Link(from, to, type);
            net.Levels->Trace();
            for (const auto& [at, flags] : c.Want)
                EXPECT_EQ(int(net.N(at).Flags()), int(flags))
                    << at.Level << "," << at.Line << "," << at.Node;
        }
    }
}

// ---- Colours ------------------------------------------------------------------------------

TEST(EnergizationTrace, CoupledObjectsTakeTheColoursOfTheirNodes)
{
    TNet net(1);
    TMapComm& fed = net.Line(0, {S | C | P, C | P, C | P, C, C | P});
    TMapComm& dead = net.Line(0, {P, P, P, P, 0});
    fed.GetNode(0)->OnColor = 0x0100FF00;  // mark objects: mark 1
    fed.GetNode(0)->OffColor = 0x00000080;
    dead.GetNode(1)->OffColor = 0x00123456;
    dead.GetNode(3)->OffColor = 0x01FFFFFF;
    struct TObj {
        TNodeRef At;
        int Object;
        TColorRef Want;
    };
    std::vector<TObj> objects = {
        {{0, 0, 0}, net.Polygon(0x7F7F7F), 0x7F7F7F},    // a source's object keeps its colour
        {{0, 0, 1}, net.Polygon(0x7F7F7F), 0x0000FF00},  // live: the feeder's OnColor
        // Cleared to mark 2 AND 0 first, then OnColor's mark 1 ORed in.
        {{0, 0, 2}, net.MarkObject(2), 0x01000000},
        {{0, 0, 3}, net.Polygon(0x7F7F7F), 0x7F7F7F},    // node not coupled
        {{0, 1, 0}, net.Polygon(0x7F7F7F), 0},           // dead, OffColor 0
        {{0, 1, 1}, net.Polygon(0x7F7F7F), 0x00123456},  // dead: its own OffColor
        {{0, 1, 2}, net.MarkObject(2), 0},               // dead mark: mark 0
        {{0, 1, 3}, net.MarkObject(3), 0x01000000},      // mark 3 AND OffColor's top byte 1
    };
    for (const TObj& o : objects)
        net.Couple(o.At, o.Object);
    net.Couple({0, 0, 4}, 999);  // a reference to no object is passed over
    net.Couple({0, 1, 4}, 1);    // not coupled: the reference is not followed
    net.Levels->Trace();
    for (const TObj& o : objects)
        EXPECT_EQ(net.ObjectColor(o.Object), o.Want) << o.At.Line << "," << o.At.Node;
    for (int k = 1; k < 5; ++k) {
        EXPECT_EQ(fed.GetNode(k)->OnColor, 0x0100FF00u);
        EXPECT_EQ(fed.GetNode(k)->OffColor, 0x00000080u);
    }
    EXPECT_EQ(dead.GetNode(1)->OffColor, 0x00123456u);
}

// With the default colours a live mark object keeps the mark it shows and a
// dead one shows mark 0; a whole trace clears first, so there the mark a live
// object shows comes from OnColor's top byte.
TEST(EnergizationTrace, MarkObjectsUnderDefaultColours)
{
    TNet net(1);
    TMapCommNode& n = *net.Line(0, {P | E}).GetNode(0);
    const int object = net.MarkObject(2);
    net.Couple({0, 0, 0}, object);
    TMapCommNode::ApplyColor(nullptr, n);
    EXPECT_EQ(net.ObjectColor(object), 0x02000000u);
    n.Flags() = P;
    TMapCommNode::ApplyColor(nullptr, n);
    EXPECT_EQ(net.ObjectColor(object), 0u);
    EXPECT_EQ(n.OnColor, 0x00FFFFFFu);
}

TEST(EnergizationTrace, NodesKeepTheColoursOfTheLastFeeder)
{
    TNet net(1);
    TMapComm& a = net.Line(0, {S | C});
    TMapComm& b = net.Line(0, {S | C});
    TMapComm& fed = net.Line(0, {C | P, C});
    a.GetNode(0)->OnColor = 0x0000AA;
    a.GetNode(0)->OffColor = 0x000011;
    b.GetNode(0)->OnColor = 0x00BB00;
    b.GetNode(0)->OffColor = 0x002200;
    net.Link({0, 0, 0}, {0, 2, 0}, 0);
    net.Link({0, 1, 0}, {0, 2, 1}, 0);
    const int object = net.Polygon(0x7F7F7F);
    net.Couple({0, 2, 0}, object);
    net.Levels->Trace();
    // Both sources reach both nodes; the later one, traced last, leaves its colours.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(fed.GetNode(k)->OnColor, 0x00BB00u);
        EXPECT_EQ(fed.GetNode(k)->OffColor, 0x002200u);
    }
    EXPECT_EQ(net.ObjectColor(object), 0x00BB00u);
    EXPECT_EQ(a.GetNode(0)->OnColor, 0x0000AAu);  // sources keep their own
    // With no source left the nodes stay dead in the colours they were given.
    a.GetNode(0)->Flags() &= ~S;
    b.GetNode(0)->Flags() &= ~S;
    net.Levels->Trace();
    EXPECT_EQ(int(fed.GetNode(0)->Flags()), C | P);
    EXPECT_EQ(fed.GetNode(0)->OffColor, 0x002200u);
    EXPECT_EQ(net.ObjectColor(object), 0x002200u);
}

// ---- The queue --------------------------------------------------------------------------

// A queue of the caller's own is searched, never answered by the stamps of an
// earlier trace.
TEST(EnergizationTrace, PropagateOnAQueueOfTheCallersOwn)
{
    TNet net(1);
    TMapComm& line = net.Line(0, {S | C, C, C});
    net.Link({0, 0, 0}, {0, 0, 1}, 0);
    net.Link({0, 0, 1}, {0, 0, 0}, 0);
    net.Levels->Trace();
    TMapCommNode* n0 = line.GetNode(0);
    TMapCommNode* n1 = line.GetNode(1);
    TMapCommNode* n2 = line.GetNode(2);
    n1->Flags() = C;
    n2->Flags() = C;
    std::vector<TMapCommNode*> queue{n0};
    TMapCommNode::Propagate(*n0, queue, *n0);
    EXPECT_EQ(queue, (std::vector<TMapCommNode*>{n0, n1, n2}));
    EXPECT_EQ(int(n1->Flags()), C | E | K);
    EXPECT_EQ(int(n2->Flags()), C | E | L);
    TMapCommNode::Propagate(*n0, queue, *n1);
    EXPECT_EQ(queue.size(), 3u);
    // A node that is not live spreads nothing.
    n2->Flags() = C;
    std::vector<TMapCommNode*> other{n2};
    TMapCommNode::Propagate(*n2, other, *n2);
    EXPECT_EQ(other.size(), 1u);
}

TEST(EnergizationTrace, RoundCounterWrapsAround)
{
    TNet net(1);
    TMapComm& line = net.Line(0, {S | C, C, C});
    net.Levels->Trace();  // the nodes carry the first round's stamp
    TTraceProbe::Round(*net.Levels) = 0xFFFFFFFF;
    for (int trace = 0; trace < 2; ++trace) {
        net.Levels->Trace();  // the first one wraps around to round 1
        for (int k = 1; k < 3; ++k)
            EXPECT_EQ(int(line.GetNode(k)->Flags()), C | E | L)
                << "trace " << trace << " node " << k;
    }
    EXPECT_EQ(TTraceProbe::Round(*net.Levels), 2u);
}

// ---- Stamps against the walk of the queue -------------------------------------------------

namespace {

// A random network on a page: 1-3 levels of 1-8 lines of 1-6 nodes, random
// flags and colours, 0-3 links of types -1..3 per node (some to nothing), and
// coupled nodes over polygons and mark objects (some references to nothing,
// objects shared by several nodes).
void BuildRandom(TNet& net, uint32_t seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int objects = pick(1, 12);
    for (int i = 0; i < objects; ++i) {
        if (pick(0, 2) == 0)
            net.MarkObject(pick(0, 3));
        else
            net.Polygon(static_cast<TColorRef>(rng()) & 0x00FFFFFF);
    }
    const int levels = net.Levels->Count();
    std::vector<int> lines(levels);
    for (int l = 0; l < levels; ++l) {
        lines[l] = pick(1, 8);
        for (int j = 0; j < lines[l]; ++j) {
            std::vector<uint8_t> flags(pick(1, 6));
            for (uint8_t& f : flags) {
                f = static_cast<uint8_t>(pick(0, 63));
                if (pick(0, 5) != 0)
                    f &= ~S;  // sources are rarer than other nodes
                if (pick(0, 3) != 0)
                    f |= C;
            }
            net.Line(l, flags);
        }
    }
    for (int l = 0; l < levels; ++l)
        for (int j = 0; j < lines[l]; ++j) {
            TMapComm& line = *net.Levels->Get(l)->Get(j);
            for (int k = 0; k < line.NodeCount(); ++k) {
                TMapCommNode& n = *line.GetNode(k);
                n.OnColor = static_cast<TColorRef>(rng());
                n.OffColor = static_cast<TColorRef>(rng());
                if (n.Flags() & P)
                    net.Couple({l, j, k}, pick(-1, objects));
                for (int i = pick(0, 3); i > 0; --i) {
                    const int tl = pick(0, levels);  // levels: none there
                    const int tj = pick(0, tl < levels ? lines[tl] : 1);
                    n.AddLink(tl, tj, pick(0, 6), pick(-1, 3));
                }
            }
        }
}

struct TNodeState {
    uint32_t FlagWord;
    TColorRef On, Off;
    friend bool operator==(const TNodeState&, const TNodeState&) = default;
};

struct TState {
    std::vector<TNodeState> Nodes;
    std::vector<TColorRef> Objects;
    friend bool operator==(const TState&, const TState&) = default;
};

TState StateOf(const TNet& net)
{
    TState s;
    net.Levels->ForEachNode([&](const TMapCommNode& n) {
        s.Nodes.push_back({n.FlagWord(), n.OnColor, n.OffColor});
    });
    for (int i = 0; i < net.Layer->Count(); ++i)
        s.Objects.push_back(net.ObjectColor(i));
    return s;
}

}  // namespace

TEST(EnergizationTrace, StampsGiveTheResultOfTheQueueWalk)
{
    int live = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        const int levels = 1 + seed % 3;
        TNet walked(levels);
        TNet stamped(levels);
        BuildRandom(walked, seed);
        BuildRandom(stamped, seed);
        ASSERT_EQ(StateOf(walked), StateOf(stamped));
        walked.Levels->PlainTrace = true;
        // Twice: the second trace starts from the colours the first one left.
        for (int round = 0; round < 2; ++round) {
            walked.Levels->Trace();
            stamped.Levels->Trace();
            const TState w = StateOf(walked);
            EXPECT_EQ(w, StateOf(stamped)) << "trace " << round;
            for (const TNodeState& n : w.Nodes)
                live += (n.FlagWord & (L | K)) != 0;
        }
    }
    EXPECT_GT(live, 50);  // the networks carry energy at all
}
