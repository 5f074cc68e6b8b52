#include "map/MapComm.h"
#include "map/Chunk.h"
#include "map/MapDocument.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A document with one page, one layer and `levels` network levels.
struct TNetwork {
    TMapDocument Doc;
    TMapPage* Page;
    TMapCommLevels* Levels;

    // With levels = 0 the set starts empty, as the random comparison needs, because it inserts its
    // own levels.
    explicit TNetwork(int levels = 1)
    {
        Page = Doc.Pages->Get(Doc.Pages->Add());
        Page->AddLayer();
        Levels = Page->Levels.get();
        for (int l = 0; l < levels; ++l)
            Levels->Add();
    }
    // Points go through AddNode one by one, so merging and automatic links happen while the line
    // has no mark yet; a test that wants mark behaviour calls SetMark afterwards. Returned
    // references stay in use while more lines join the same level, so the level must keep its
    // lines at fixed addresses.
    TMapComm& Line(int level, const std::vector<std::pair<int, int>>& points)
    {
        TMapComms& lv = *Levels->Get(level);
        TMapComm& line = *lv.Get(lv.Add(0));
        for (auto [x, y] : points)
            line.AddNode(x, y);
        return line;
    }
    // A mark of the given size with one filled rectangle over it.
    int Mark(int w, int h)
    {
        TMapMark& m = *Doc.Marks->Get(Doc.Marks->Add());
        m.AddPrimitive(MarkRectangle, 0, 0, w, h, 0, 0, 0, 0, 0, 0, 1);
        return Doc.Marks->Count() - 1;
    }
};

// Keeps the stored order and any duplicates, so comparing with an expected vector checks both.
std::vector<TCommLink> Links(const TMapCommNode& n)
{
    std::vector<TCommLink> out;
    for (int i = 0; i < n.LinkCount(); ++i)
        out.push_back(*n.GetLink(i));
    return out;
}

void AddSquare(TMapObjects& layer, int x, int y, int size)
{
    TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
    // Spelling out std::pair in the first element gives the list its element type; the braced
    // elements are then converted to it.
    for (auto [px, py] : {std::pair(x, y), {x + size, y}, {x + size, y + size}, {x, y + size}})
        o.AddPoint(px, py);
}

}  // namespace

// ---- Nodes and links ----------------------------------------------------------------

TEST(MapCommNode, NewNodeAndItsChunk)
{
    TMapCommLevels set(nullptr, nullptr);
    TMapCommNode n(5, -7, &set, nullptr, nullptr);
    EXPECT_EQ(n.Flags(), 0x60);
    EXPECT_EQ(n.FlagWord(), 0x60u);
    EXPECT_EQ(n.LayerIndex, -1);
    EXPECT_EQ(n.ObjectIndex, -1);
    EXPECT_EQ(n.OnColor, 0x00FFFFFFu);
    EXPECT_EQ(n.OffColor, 0u);
    EXPECT_EQ(n.LinkCount(), 0);
    const auto bytes = Written(n);
    EXPECT_EQ(
        bytes,
        TLeBytes()
            .Chunk(
                ChunkTag::MapCommNode,
                TLeBytes().I32(5).I32(-7).U32(0x60).I32(-1).I32(-1).U32(0).U32(0xFFFFFF).U32(0).U32(
                    0))
            .Bytes());
    EXPECT_EQ(bytes.size(), 44u);
}

TEST(MapCommNode, ChunkKeepsTheWholeFlagWordAndTheLinks)
{
    const auto bytes = TLeBytes()
                           .Chunk(ChunkTag::MapCommNode, TLeBytes()
                                                             .I32(1)
                                                             .I32(2)
                                                             .U32(0xABCD0031)
                                                             .I32(3)
                                                             .I32(4)
                                                             .U32(77)
                                                             .U32(0x123456)
                                                             .U32(0x654321)
                                                             .U32(2)
                                                             .I32(0)
                                                             .I32(1)
                                                             .I32(2)
                                                             .I32(1)
                                                             .I32(9)
                                                             .I32(8)
                                                             .I32(7)
                                                             .I32(2))
                           .Bytes();
    TMapCommLevels set(nullptr, nullptr);
    TMapCommNode n(0, 0, &set, nullptr, nullptr);
    n.AddLink(5, 5, 5, 0);
    TFileBuffer f(bytes);
    EXPECT_EQ(n.ReadFromFile(f, 0), bytes.size());
    EXPECT_EQ(n.Flags(), 0x31);
    EXPECT_EQ(n.FlagWord(), 0xABCD0031u);
    EXPECT_EQ(Links(n), (std::vector<TCommLink>{{0, 1, 2, 1}, {9, 8, 7, 2}}));
    EXPECT_EQ(Written(n), bytes);

    // Another tag leaves the node as it was and is stepped over.
    const auto other = TLeBytes().Chunk(0x00990001, TLeBytes().U32(1)).Bytes();
    TFileBuffer g(other);
    EXPECT_EQ(n.ReadFromFile(g, 0), other.size());
    EXPECT_EQ(n.LinkCount(), 2);
    // A link count beyond the chunk reads nothing of the links.
    auto damaged = bytes;
    damaged[40] = 0xFF;
    TFileBuffer h(damaged);
    EXPECT_EQ(n.ReadFromFile(h, 0), 0u);
    EXPECT_TRUE(h.Damaged());
}

TEST(MapCommNode, LinkOperations)
{
    TMapCommLevels set(nullptr, nullptr);
    TMapCommNode n(0, 0, &set, nullptr, nullptr);
    n.AddLink(0, 1, 2, 0);
    n.AddLink(0, 1, 3, 0);
    n.AddLink(0, 1, 2, 0);
    n.DeleteLink(-1);
    n.DeleteLink(3);
    EXPECT_EQ(n.LinkCount(), 3);
    EXPECT_EQ(n.GetLink(3), nullptr);
    n.RemoveLinksToNode(0, 1, 2);
    EXPECT_EQ(Links(n), (std::vector<TCommLink>{{0, 1, 3, 0}}));

    TMapCommNode m(0, 0, &set, nullptr, nullptr);
    for (int level : {0, 1, 2, 3})
        m.AddLink(level, 0, 0, 0);
    m.ShiftLinkLevels(2, -1);
    EXPECT_EQ(Links(m),
              (std::vector<TCommLink>{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}));

    TMapCommNode k(0, 0, &set, nullptr, nullptr);
    for (TCommLink l :
         {TCommLink{0, 4, 2, 0}, {0, 4, 3, 0}, {0, 4, 9, 1}, {1, 4, 3, 0}, {0, 5, 3, 0}})
        k.AddLink(l.Level, l.Line, l.Node, l.Type);
    k.ShiftLinkNodes(0, 4, 3, +1);
    EXPECT_EQ(Links(k),
              (std::vector<TCommLink>{
                  {0, 4, 2, 0}, {0, 4, 4, 0}, {0, 4, 10, 1}, {1, 4, 3, 0}, {0, 5, 3, 0}}));
    k.ShiftLinkLines(0, 5, -1);
    k.RemoveLinksToLine(0, 4);
    EXPECT_EQ(Links(k), (std::vector<TCommLink>{{1, 4, 3, 0}}));
    k.RemoveLinksToLevel(1);
    EXPECT_EQ(k.LinkCount(), 0);
}

TEST(MapCommNode, CouplingFollowsTheObjectUnderTheNode)
{
    TNetwork net;
    net.Page->AddLayer();
    net.Page->AddLayer();
    // Object 0 covers 0..100 on both axes, objects 1 to 5 repeat it every 1000 units in x, and
    // object 6 covers y 50..150 at object 5. At x = 5010, y = 10 meets object 5 alone and y = 60
    // meets both.
    AddSquare(*net.Page->GetLayer(2), 0, 0, 100);  // objects 0..5 of layer 2
    for (int i = 1; i < 6; ++i)
        AddSquare(*net.Page->GetLayer(2), 1000 * i, 0, 100);
    AddSquare(*net.Page->GetLayer(2), 5000, 50, 100);  // object 6 overlaps object 5

    TMapComm& line = net.Line(0, {{-50, -50}, {-60, -60}});
    TMapCommNode& n = *line.GetNode(1);
    n.Flags() |= NodeCoupled;
    // Placed over an object, a node without a reference gains none.
    line.MoveNode(1, 10, 10);
    EXPECT_EQ(n.LayerIndex, -1);
    // The reference is set by hand, since a move can keep or clear one but does not create it.
    n.ObjectRef().Layer = 2;
    n.ObjectRef().Object = 5;
    line.MoveNode(1, 5010, 10);  // still first hits object 5
    EXPECT_EQ(std::pair(n.LayerIndex, n.ObjectIndex), std::pair(2, 5));
    EXPECT_EQ(n.LinkedObject(), net.Page->GetLayer(2)->Get(5));
    // The hit is no longer the referenced object, so the reference is cleared, not switched to the
    // new one.
    line.MoveNode(1, 5010, 60);  // object 6 lies on top there
    EXPECT_EQ(std::pair(n.LayerIndex, n.ObjectIndex), std::pair(-1, -1));
    n.ObjectRef().Layer = 2;
    n.ObjectRef().Object = 0;
    line.MoveNode(1, 500, 500);  // nothing there
    EXPECT_EQ(n.LayerIndex, -1);

    // A node that is not coupled always ends a move without a reference.
    n.Flags() &= ~NodeCoupled;
    // Object 0 does lie under (10, 10), so a coupled node would have kept this pair; the cleared
    // flag alone makes it go.
    n.LayerIndex = 2;
    n.ObjectIndex = 0;
    line.MoveNode(1, 10, 10);
    EXPECT_EQ(std::pair(n.LayerIndex, n.ObjectIndex), std::pair(-1, -1));

    // LinkedObject checks the page, the layer and the object.
    n.LayerIndex = 7;
    n.ObjectIndex = 0;
    EXPECT_EQ(n.LinkedObject(), nullptr);
    n.LayerIndex = 2;
    n.ObjectIndex = 99;
    EXPECT_EQ(n.LinkedObject(), nullptr);
    TMapComms& lib = *net.Doc.ElementLibrary->Get(net.Doc.ElementLibrary->Add());
    TMapComm& t = *lib.Get(lib.Add(0));
    t.AddNode(10, 10);
    t.GetNode(0)->LayerIndex = 0;
    t.GetNode(0)->ObjectIndex = 0;
    EXPECT_EQ(t.GetNode(0)->LinkedObject(), nullptr);
}

// ---- Stored states ----------------------------------------------------------------------

TEST(MapCommStatus, StoreApplyAndMatch)
{
    TNetwork net;
    const int open = net.Mark(10, 10), closed = net.Mark(20, 10);
    TMapComm& line = net.Line(0, {{0, 0}, {100, 0}, {200, 0}});
    line.SetMark(open);
    TMapCommStatus& st = *line.Status;
    EXPECT_EQ(st.CurrentIndex(), -1);
    EXPECT_EQ(line.StoreState(), 0);
    line.SetMark(closed);
    EXPECT_EQ(line.StoreState(), 0);  // unchanged flags: only the mark is rewritten
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.MarkIndex(0), closed);
    EXPECT_EQ(st.Store(true), 1);  // forced: appended although equal

    // State 2: node 1 does not conduct.
    line.GetNode(1)->Flags() &= ~NodeConducting;
    line.SetMark(open);
    EXPECT_EQ(line.StoreState(), 2);
    // Energization bits and bit 0x40 never stop a state from matching.
    line.GetNode(0)->Flags() |= NodeEnergized | NodeFedByLink;
    line.GetNode(2)->Flags() &= ~NodeNew;
    EXPECT_EQ(st.CurrentIndex(), 2);

    line.ApplyState(0);
    EXPECT_EQ(line.MarkIndex, closed);
    EXPECT_EQ(line.GetNode(1)->Flags() & NodeConducting, NodeConducting);
    EXPECT_EQ(line.GetNode(0)->Flags() & NodeEnergized, NodeEnergized);  // kept
    // States 0 and 1 hold equal flags and both match; the lower index wins.
    EXPECT_EQ(st.CurrentIndex(), 0);
    line.ApplyState(-1);
    line.ApplyState(st.Count());
    EXPECT_EQ(line.MarkIndex, closed);

    // Three nodes, three states: records of 16 bytes.
    const auto bytes = Written(st);
    // The header takes 8 bytes and the count 4. Each record is a mark index and one 4-byte flag
    // word per node: 4 + 3 * 4 = 16.
    EXPECT_EQ(bytes.size(), 12u + 3 * 16);
    TMapCommStatus empty(&line);
    EXPECT_EQ(Written(empty), TLeBytes().Chunk(ChunkTag::MapCommStatus, TLeBytes().U32(0)).Bytes());

    // A state whose mark is outside the library makes a polyline without states
    // and leaves the node flags alone.
    st.States[1].MarkIndex = -1;
    // Zero differs from the flags node 0 holds now, so applying the state even in part would show
    // in the last comparison.
    st.States[1].NodeFlags[0] = 0;
    const uint8_t before = line.GetNode(0)->Flags();
    line.ApplyState(1);
    EXPECT_EQ(line.MarkIndex, -1);
    EXPECT_EQ(st.Count(), 0);
    EXPECT_EQ(line.GetNode(0)->Flags(), before);
}

TEST(MapCommStatus, ChunkRecordsFollowTheNodeCount)
{
    TNetwork net;
    TMapComm& line = net.Line(0, {{0, 0}, {100, 0}});
    line.Status->Store(true);
    line.Status->States[0].NodeFlags = {0x12345660, 0x20};
    // The library of this document is empty, so 7 names no mark; the chunk has to carry the index
    // unchanged all the same.
    line.Status->States[0].MarkIndex = 7;
    const auto bytes = Written(*line.Status);
    EXPECT_EQ(bytes, TLeBytes()
                         .Chunk(ChunkTag::MapCommStatus,
                                TLeBytes().U32(1).I32(7).U32(0x12345660).U32(0x20))
                         .Bytes());
    // The chunk holds no node count. Reading takes it from the line, so back is built on the same
    // two-node line, where a record is 4 + 2 * 4 = 12 bytes.
    TMapCommStatus back(&line);
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_EQ(Written(back), bytes);
    // A count that the chunk cannot hold reads no record.
    auto damaged = bytes;
    // Offset 8 is the low byte of the state count. Three records would take 36 bytes and the chunk
    // holds 12. The state that back already had is gone as well.
    damaged[8] = 3;
    TFileBuffer g(damaged);
    EXPECT_EQ(back.ReadFromFile(g, 0), 0u);
    EXPECT_EQ(back.Count(), 0);
}

// ---- Lines ---------------------------------------------------------------------------

TEST(MapComm, NodePlacementMergesAndDropsStates)
{
    TNetwork net;
    TMapComm& line = net.Line(0, {{0, 0}, {10, 10}});
    line.Status->Store(true);
    // The result 2 is no valid index here, and the stored state is dropped even though the line
    // ends with the same two nodes as before.
    EXPECT_EQ(line.AddNode(10, 10), 2);  // merged away: the result is NodeCount
    EXPECT_EQ(line.NodeCount(), 2);
    EXPECT_EQ(line.Status->Count(), 0);
    // With two nodes the accepted positions are 0 to 2; others give -1 and change nothing.
    EXPECT_EQ(line.InsertNode(3, 5, 5), -1);
    EXPECT_EQ(line.InsertNode(-1, 5, 5), -1);
    EXPECT_EQ(line.InsertNode(2, 30, 0), 2);  // NodeCount appends
    EXPECT_EQ(line.InsertNode(1, 0, 0), 1);   // equal to node 0: merged
    EXPECT_EQ(line.NodeCount(), 3);
    // The nodes are now (0, 0), (10, 10) and (30, 0), so the box spans x 0..30 and y 0..10.
    EXPECT_EQ(std::tuple(line.X, line.Y, line.Width, line.Height), std::tuple(0, 0, 30, 10));
    // Moving without a merge keeps the stored states.
    line.Status->Store(true);
    line.MoveNode(2, 40, 20);
    EXPECT_EQ(line.Status->Count(), 1);
    EXPECT_EQ(std::tuple(line.Width, line.Height), std::tuple(40, 20));
    line.DeleteNode(5);
    line.DeleteNode(0);
    EXPECT_EQ(line.NodeCount(), 2);
    EXPECT_EQ(line.Status->Count(), 0);

    // A mark line keeps consecutive equal nodes.
    const int m = net.Mark(8, 8);
    TMapComm& device = net.Line(0, {{500, 500}});
    // The mark has to be set before the equal node is added. Two equal points passed to Line would
    // merge while the line is still a polyline.
    device.SetMark(m);
    device.AddNode(500, 500);
    EXPECT_EQ(device.NodeCount(), 2);
}

TEST(MapComm, CoincidentNodesLinkAndUnlink)
{
    TNetwork net(2);
    TMapComm& a = net.Line(0, {{0, 0}, {100, 0}});
    TMapComm& b = net.Line(1, {{100, 50}});
    b.AddNode(100, 0);
    EXPECT_EQ(Links(*a.GetNode(1)), (std::vector<TCommLink>{{1, 0, 1, 0}}));
    EXPECT_EQ(Links(*b.GetNode(1)), (std::vector<TCommLink>{{0, 0, 1, 0}}));
    b.MoveNode(1, 200, 0);
    EXPECT_EQ(a.GetNode(1)->LinkCount(), 0);
    EXPECT_EQ(b.GetNode(1)->LinkCount(), 0);

    // A closed polyline links its last node to its first.
    TMapComm& ring = net.Line(0, {{0, 500}, {50, 500}, {50, 550}, {0, 500}});
    EXPECT_EQ(Links(*ring.GetNode(3)), (std::vector<TCommLink>{{0, 1, 0, 0}}));
    EXPECT_EQ(Links(*ring.GetNode(0)), (std::vector<TCommLink>{{0, 1, 3, 0}}));

    // Node 0 of a mark line takes no automatic link and gets none.
    const int m = net.Mark(8, 8);
    TMapComm& device = net.Line(0, {{1000, 0}, {1008, 0}});
    device.SetMark(m);
    // Moving node 0 to where it already is repeats its placement now that the line has a mark; the
    // first placement was made as a polyline.
    device.MoveNode(0, 1000, 0);
    TMapComm& feeder = net.Line(0, {{990, 0}, {1000, 0}});
    EXPECT_EQ(feeder.GetNode(1)->LinkCount(), 0);
    EXPECT_EQ(device.GetNode(0)->LinkCount(), 0);
    // Node 1 of the mark line does connect: the new node meets it at (1008, 0), and both sides get
    // a link.
    feeder.AddNode(1008, 0);
    EXPECT_EQ(Links(*feeder.GetNode(2)), (std::vector<TCommLink>{{0, 2, 1, 0}}));
    EXPECT_EQ(device.GetNode(1)->LinkCount(), 1);

    // No links when the level does not connect automatically.
    net.Levels->Get(1)->AutoConnect = false;
    // c starts on a's node 0. Level 0 still connects automatically, so the setting of the level in
    // which the node is placed decides.
    TMapComm& c = net.Line(1, {{0, 0}});
    EXPECT_EQ(c.GetNode(0)->LinkCount(), 0);
}

TEST(MapComm, MarksFillsAndBounds)
{
    TNetwork net;
    const int m = net.Mark(40, 20);
    // The mark is positioned by node 0, so without a node the box stays empty even after SetMark.
    // The first node then gives the box its corner and the mark gives it its size.
    TMapComm& line = net.Line(0, {});
    line.SetMark(m);
    EXPECT_EQ(std::tuple(line.X, line.Y, line.Width, line.Height), std::tuple(0, 0, 0, 0));
    line.AddNode(100, 200);
    EXPECT_EQ(std::tuple(line.X, line.Y, line.Width, line.Height), std::tuple(100, 200, 40, 20));
    line.Status->Store(true);
    // Count is the first index past the library. SetMark turns it into -1, a polyline, and drops
    // the stored states.
    line.SetMark(net.Doc.Marks->Count());
    EXPECT_EQ(line.MarkIndex, -1);
    EXPECT_EQ(line.Status->Count(), 0);
    line.SetFill(m);
    EXPECT_EQ(line.FillMark, m);
    line.SetFill(net.Doc.Marks->Count());
    EXPECT_EQ(line.FillMark, -1);
    // A mark index read from a file outside the library counts as an empty mark.
    line.MarkIndex = 99;
    line.UpdateBounds();
    EXPECT_EQ(std::tuple(line.Width, line.Height), std::tuple(1, 1));
    EXPECT_FALSE(line.HitTest(100, 200));
    // Coordinates far apart do not overflow the box.
    TMapComm& wide = net.Line(0, {{INT32_MIN, 0}, {INT32_MAX, 0}});
    // The true width is 2^32 - 1, more than a 32-bit int holds, so it is limited to INT32_MAX.
    EXPECT_EQ(wide.Width, INT32_MAX);
}

TEST(MapComm, HitTest)
{
    TNetwork net;
    TMapComm& line = net.Line(0, {{0, 0}, {100, 0}});
    struct {
        int Width, X, Y;
        bool Hit;
    } cases[] = {
        {1, 50, 0, true},
        {1, 50, 1, false},  // no tolerance outside the box
        // The corridor is a region of pixels: its right edge is out.
        {1, 0, 0, true},
        {1, 100, 0, false},
    };
    for (auto c : cases) {
        line.SetLineWidth(uint8_t(c.Width));
        EXPECT_EQ(line.HitTest(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
    }
    // Half-widths 3, 3, 4 for widths 6, 7, 8, seen on a vertical line.
    // The bends above and below widen the box so that the corridor decides.
    TMapComm& v = net.Line(0, {{-10, 900}, {0, 1000}, {0, 1100}, {10, 1200}});
    ASSERT_EQ(v.Width, 20);
    struct {
        int Width, X;
        bool Hit;
    } corridor[] = {{6, 2, true}, {6, 3, false}, {7, 2, true},  {7, 3, false},
                    {8, 3, true}, {8, 4, false}, {6, -3, true}, {6, -4, false}};
    for (auto c : corridor) {
        v.SetLineWidth(uint8_t(c.Width));
        EXPECT_EQ(v.HitTest(c.X, 1050), c.Hit) << c.Width << " at " << c.X;
    }
    // A mark line is hit only on a primitive of its mark.
    TMapMark& mk = *net.Doc.Marks->Get(net.Doc.Marks->Add());
    mk.AddPrimitive(MarkRectangle, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 1);
    mk.AddPrimitive(MarkRectangle, 30, 0, 40, 10, 0, 0, 0, 0, 0, 0, 1);
    TMapComm& dev = net.Line(0, {{500, 500}});
    dev.SetMark(0);
    EXPECT_TRUE(dev.HitTest(505, 505));
    EXPECT_FALSE(dev.HitTest(520, 505));
    EXPECT_TRUE(dev.HitTest(535, 505));
    // The level finds the first line in index order, and nothing when hidden.
    TMapComms& level = *net.Levels->Get(0);
    EXPECT_EQ(level.CommAt(50, 0), &line);
    level.Visible = false;
    EXPECT_EQ(level.CommAt(50, 0), nullptr);
}

TEST(MapComm, ChunkOfBothVersions)
{
    TNetwork net;
    const int m = net.Mark(8, 8);
    TMapComm& line = net.Line(0, {{0, 0}, {50, 0}, {50, 50}});
    line.Reserved = 11;
    line.Color = 0x00112233;
    line.SetLineWidth(5);
    line.Label() = TLabelPlacement{0x00FF00, 1, 0x25, 20};
    line.SetFill(m);
    line.Values.SetValue(CommCaptionID, "Ф-1");
    line.GetNode(1)->Flags() |= NodeSource;
    line.Status->Store(true);
    const auto bytes = Written(line);

    // back shares the level with line, and its nodes get the same coordinates. Reading must not
    // place them as AddNode does, or they would link to line's nodes and the states would be
    // dropped.
    TMapComm& back = *net.Levels->Get(0)->Get(net.Levels->Get(0)->Add(0));
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_FALSE(f.Damaged());
    EXPECT_EQ(Written(back), bytes);
    EXPECT_EQ(back.Label(), line.Label());
    EXPECT_EQ(back.Status->Count(), 1);
    EXPECT_EQ(back.Values.GetValue(CommCaptionID), "Ф-1");
    // Read nodes take no automatic links.
    EXPECT_EQ(back.GetNode(0)->LinkCount(), 0);

    // Version 1 has no FillMark: the nodes start 4 bytes earlier.
    const auto v1 = WithoutField(bytes, 32, 4, 1);
    TMapComm& old = *net.Levels->Get(0)->Get(net.Levels->Get(0)->Add(0));
    TFileBuffer g(v1);
    EXPECT_EQ(old.ReadFromFile(g, 0), v1.size());
    EXPECT_EQ(old.FillMark, -1);
    EXPECT_EQ(old.NodeCount(), 3);
    EXPECT_EQ(old.GetNode(2)->Y, 50);
    EXPECT_EQ(old.Color, 0x00112233u);
}

// ---- Levels and level sets ------------------------------------------------------------

TEST(MapComms, NewLevelAndVisibleWord)
{
    TNetwork net;
    TMapComms& level = *net.Levels->Get(0);
    EXPECT_TRUE(level.Visible);
    EXPECT_TRUE(level.AutoConnect);
    EXPECT_EQ(level.Params->ByID(LevelKeyID)->Name, "LevelKey");
    EXPECT_EQ(level.Params->ByID(LevelNameID)->Name, "LevelName");
    EXPECT_EQ(level.Values.Count(), 2);
    EXPECT_EQ(level.LineParams->ByID(CommKeyID)->Name, "ObjectKey");
    EXPECT_EQ(level.LineParams->ByID(CommNameID)->Name, "ObjectName");
    EXPECT_EQ(level.LineParams->ByID(CommCaptionID)->Name, "Caption");

    auto bytes = Written(level);
    // Offset 8 is the first byte after the chunk header. The value 2 shows that a nonzero word
    // other than 1 reads as true and is written back as 1. Visible is cleared before the read, so
    // the true has to come from the file.
    bytes[8] = 2;
    TFileBuffer f(bytes);
    level.Visible = false;
    EXPECT_EQ(level.ReadFromFile(f, 0), bytes.size());
    EXPECT_TRUE(level.Visible);
    EXPECT_EQ(Written(level)[8], 1);
}

// Links from every node of a three-level set to every (level, line, node) named.
TEST(MapCommLevels, StructuralChangesRenumberLinks)
{
    const auto setUp = [](TNetwork& net) {
        for (int l = 0; l < 3; ++l)
            for (int j = 0; j < 5; ++j)
                net.Line(l, {{10000 * l + 100 * j, 0}, {10000 * l + 100 * j, 50}});
        TMapCommNode& holder = *net.Levels->Get(0)->Get(0)->GetNode(0);
        for (TCommLink t :
             {TCommLink{0, 3, 1, 0}, {0, 4, 0, 0}, {0, 2, 1, 0}, {1, 3, 0, 0}, {2, 1, 1, 2}})
            holder.AddLink(t.Level, t.Line, t.Node, t.Type);
        return &holder;
    };
    {
        TNetwork net(3);
        TMapCommNode* h = setUp(net);
        net.Levels->Delete(1);
        EXPECT_EQ(Links(*h),
                  (std::vector<TCommLink>{{0, 3, 1, 0}, {0, 4, 0, 0}, {0, 2, 1, 0}, {1, 1, 1, 2}}));
    }
    {
        TNetwork net(3);
        TMapCommNode* h = setUp(net);
        net.Levels->Insert(0);
        EXPECT_EQ(Links(*h),
                  (std::vector<TCommLink>{
                      {1, 3, 1, 0}, {1, 4, 0, 0}, {1, 2, 1, 0}, {2, 3, 0, 0}, {3, 1, 1, 2}}));
        net.Levels->Insert(5);  // outside 0..Count: nothing
        EXPECT_EQ(net.Levels->Count(), 4);
    }
    {
        TNetwork net(3);
        TMapCommNode* h = setUp(net);
        net.Levels->Get(0)->Delete(3);
        EXPECT_EQ(Links(*h),
                  (std::vector<TCommLink>{{0, 3, 0, 0}, {0, 2, 1, 0}, {1, 3, 0, 0}, {2, 1, 1, 2}}));
    }
    {
        TNetwork net(3);
        TMapCommNode* h = setUp(net);
        TMapComm& line2 = *net.Levels->Get(0)->Get(2);
        line2.InsertNode(1, 200, 25);  // links to (0, 2, >= 1) move up
        EXPECT_EQ(Links(*h)[2], (TCommLink{0, 2, 2, 0}));
        line2.DeleteNode(2);  // the node linked to: its links go
        EXPECT_EQ(Links(*h),
                  (std::vector<TCommLink>{{0, 3, 1, 0}, {0, 4, 0, 0}, {1, 3, 0, 0}, {2, 1, 1, 2}}));
        net.Levels->Get(0)->Get(3)->MoveNode(1, 300, 60);  // placing a node drops links to it
        EXPECT_EQ(Links(*h), (std::vector<TCommLink>{{0, 4, 0, 0}, {1, 3, 0, 0}, {2, 1, 1, 2}}));
    }
}

TEST(MapCommLevels, AddCopyPlacesAndKeepsTheTemplate)
{
    TNetwork net;
    const int open = net.Mark(40, 20), closed = net.Mark(40, 20);
    TMapComms& lib = *net.Doc.ElementLibrary->Get(net.Doc.ElementLibrary->Add());
    TMapComm& t = *lib.Get(lib.Add(0));
    t.AddNode(100, 200);
    t.AddNode(100, 210);
    t.AddNode(140, 210);
    t.Color = 0x0000FF;
    t.SetLineWidth(3);
    // Each StoreState records the mark and the node flags as they are at the call, so the order of
    // these lines decides the states. The template ends in state 1, which the copy has to take
    // over.
    t.SetMark(closed);
    t.StoreState();  // state 0: closed, everything conducting
    t.GetNode(1)->Flags() &= ~NodeConducting;
    t.SetMark(open);
    t.StoreState();  // state 1: open
    ASSERT_EQ(t.Status->Count(), 2);
    EXPECT_EQ(std::tuple(t.X, t.Y, t.Width, t.Height), std::tuple(100, 200, 40, 20));
    TFileBuffer before;
    t.WriteToFile(before, 0);

    TMapComms& level = *net.Levels->Get(0);
    TMapComm& feeder = net.Line(0, {{0, 20}, {10, 20}});
    // Node 0 of the template goes to (10, 10), a shift of (-90, -190). Node 1 moves from (100,
    // 210) to (10, 20), where the feeder ends, and node 2 from (140, 210) to (50, 20).
    TMapComm& copy = *level.Get(level.AddCopy(t, 10, 10));
    EXPECT_EQ(copy.MarkIndex, open);  // the template's current state, 1
    EXPECT_EQ(copy.Status->Count(), 2);
    EXPECT_EQ(copy.Status->CurrentIndex(), 1);
    EXPECT_EQ(std::tuple(copy.GetNode(0)->X, copy.GetNode(0)->Y), std::tuple(10, 10));
    EXPECT_EQ(std::tuple(copy.GetNode(2)->X, copy.GetNode(2)->Y), std::tuple(50, 20));
    EXPECT_EQ(copy.Color, 0x0000FFu);
    EXPECT_EQ(copy.LineWidth, 3);
    // Node 1 met the feeder's end while the copy was still a polyline.
    EXPECT_EQ(Links(*copy.GetNode(1)), (std::vector<TCommLink>{{0, 0, 1, 0}}));
    EXPECT_EQ(Links(*feeder.GetNode(1)), (std::vector<TCommLink>{{0, 1, 1, 0}}));
    // The template is exactly as it was.
    TFileBuffer after;
    t.WriteToFile(after, 0);
    EXPECT_EQ(after.Bytes(), before.Bytes());

    // Two states with equal node flags become one on the copy, with the later mark.
    t.Status->States[0].NodeFlags = t.Status->States[1].NodeFlags;
    TMapComm& merged = *level.Get(level.AddCopy(t, 500, 500));
    EXPECT_EQ(merged.Status->Count(), 1);
    EXPECT_EQ(merged.Status->MarkIndex(0), open);

    // A template without states passes its mark and its state bits.
    TMapComm& plain = *lib.Get(lib.Add(0));
    plain.AddNode(0, 0);
    plain.AddNode(8, 0);
    plain.SetMark(open);
    // The copy keeps NodeSource, loses NodeEnergized and gains NodeNew. NodeConducting is missing
    // here and stays missing on the copy.
    plain.GetNode(1)->Flags() = NodeSource | NodeEnergized;
    TMapComm& c2 = *level.Get(level.AddCopy(plain, 1000, 1000));
    EXPECT_EQ(c2.MarkIndex, open);
    EXPECT_EQ(c2.GetNode(1)->Flags(), NodeSource | NodeNew);
    EXPECT_EQ(c2.Status->Count(), 0);
}

// The node references of the map objects under nodes follow layer and object changes.
TEST(MapCommLevels, ObjectReferencesFollowLayersAndObjects)
{
    struct TCase {
        const char* Change;
        std::function<void(TMapPage&)> Apply;
        // Expected (layer, object) of the nodes that referred to (0,0) (1,0) (1,1) (1,2) (2,0)
        // (3,0).
        std::vector<std::pair<int, int>> After;
    };
    const std::vector<TCase> cases = {
        {"insert layer 1",
         [](TMapPage& p) { p.InsertLayer(1); },
         {{0, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {4, 0}}},
        {"delete layer 1",
         [](TMapPage& p) { p.DeleteLayer(1); },
         {{0, 0}, {-1, -1}, {-1, -1}, {-1, -1}, {1, 0}, {2, 0}}},
        {"move layer 2 up",
         [](TMapPage& p) { EXPECT_EQ(p.MoveLayerUp(2), 3); },
         {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {3, 0}, {2, 0}}},
        {"move layer 1 down",
         [](TMapPage& p) { EXPECT_EQ(p.MoveLayerDown(1), 0); },
         {{1, 0}, {0, 0}, {0, 1}, {0, 2}, {2, 0}, {3, 0}}},
        {"move last layer up",
         [](TMapPage& p) { EXPECT_EQ(p.MoveLayerUp(3), 3); },
         {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {3, 0}}},
        {"insert object 1 in layer 1",
         [](TMapPage& p) { p.GetLayer(1)->Insert(1, ObjectPolygon); },
         {{0, 0}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {3, 0}}},
        {"delete object 1 of layer 1",
         [](TMapPage& p) { p.GetLayer(1)->Delete(1); },
         {{0, 0}, {1, 0}, {-1, -1}, {1, 1}, {2, 0}, {3, 0}}},
    };
    const std::vector<std::pair<int, int>> refs = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {3, 0}};
    for (const TCase& c : cases) {
        TNetwork net;
        for (int l = 1; l < 4; ++l)
            net.Page->AddLayer();
        for (int l = 0; l < 4; ++l)
            for (int i = 0; i < 3; ++i)
                AddSquare(*net.Page->GetLayer(l), 100 * i, 0, 10);
        TMapComm& line = net.Line(0, {});
        for (size_t k = 0; k < refs.size(); ++k) {
            line.AddNode(int(k) * 1000, 5000);
            line.GetNode(int(k))->LayerIndex = refs[k].first;
            line.GetNode(int(k))->ObjectIndex = refs[k].second;
        }
        c.Apply(*net.Page);
        for (size_t k = 0; k < refs.size(); ++k) {
            const TMapCommNode& n = *line.GetNode(int(k));
            EXPECT_EQ(std::pair(n.LayerIndex, n.ObjectIndex), c.After[k])
                << c.Change << ", node " << k;
        }
    }
}

// The indices of node positions and link holders give exactly the links of
// the plain walk over every node, whatever the history of the set.
TEST(MapCommLevels, IndexedPlacementEqualsThePlainWalk)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        TNetwork fast(0), plain(0);
        plain.Levels->PlainNodeSearch = true;
        const int m = fast.Mark(16, 8);
        plain.Mark(16, 8);
        std::mt19937 rng(seed);
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        for (int step = 0; step < 1500; ++step) {
            const int op = pick(100);
            for (TNetwork* net : {&fast, &plain}) {
                std::mt19937 local(rng);  // the same choices for both sets
                const auto lpick = [&](int n) { return int(local() % unsigned(n)); };
                // Mostly few distinct points, so that nodes meet often; the
                // rest spread wide, so that the position index grows and shrinks.
                const auto lcoord = [&] {
                    return lpick(4) ? 8 * lpick(6) : 8 * lpick(100000) - 400000;
                };
                TMapCommLevels& set = *net->Levels;
                if (set.Count() == 0 || op < 3) {
                    set.Insert(lpick(set.Count() + 1));
                    continue;
                }
                TMapComms& level = *set.Get(lpick(set.Count()));
                if (level.Count() == 0 || op < 12) {
                    TMapComm& line = *level.Get(level.Add(0));
                    if (lpick(4) == 0)
                        line.SetMark(m);
                    line.AddNode(lcoord(), lcoord());
                    continue;
                }
                TMapComm& line = *level.Get(lpick(level.Count()));
                const int n = line.NodeCount();
                if (op < 50)
                    line.AddNode(lcoord(), lcoord());
                else if (op < 65)
                    line.InsertNode(lpick(n + 1), lcoord(), lcoord());
                else if (op < 80 && n > 0)
                    line.MoveNode(lpick(n), lcoord(), lcoord());
                else if (op < 88 && n > 0)
                    line.DeleteNode(lpick(n));
                else if (op < 93)
                    level.Delete(lpick(level.Count()));
                else if (op < 95)
                    set.Delete(lpick(set.Count()));
                else if (n > 0)
                    line.GetNode(lpick(n))->AddLink(lpick(3), lpick(3), lpick(3), 1);
            }
            rng.discard(8);
        }
        TFileBuffer a, b;
        fast.Levels->WriteToFile(a, 0);
        plain.Levels->WriteToFile(b, 0);
        ASSERT_EQ(a.Bytes(), b.Bytes()) << "seed " << seed;
    }
}

TEST(MapCommLevels, ChunkRoundTripAndForeignChildren)
{
    TNetwork net(2);
    const int m = net.Mark(8, 8);
    net.Line(0, {{0, 0}, {100, 0}});
    TMapComm& d = net.Line(1, {{100, 0}, {108, 0}});
    d.SetMark(m);
    d.StoreState();
    net.Levels->Get(1)->Visible = false;
    net.Levels->Get(1)->Values.SetValue(LevelNameID, "10 кВ");
    const auto bytes = Written(*net.Levels);

    TMapCommLevels back(net.Doc.Marks.get(), nullptr);
    back.Add();
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_FALSE(f.Damaged());
    EXPECT_EQ(Written(back), bytes);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Get(1)->Get(0)->GetNode(0)->LinkCount(), 1);

    // Each foreign chunk among the levels takes a level's place, an empty
    // level; the file is reported damaged.
    TLeBytes withForeign;
    TLeBytes payload;
    payload.Append(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()));
    for (int i = 0; i < 1000; ++i)
        payload.Chunk(0x00770001, TLeBytes());
    withForeign.Chunk(ChunkTag::MapCommLevels, payload);
    TFileBuffer g(withForeign.Bytes());
    EXPECT_EQ(back.ReadFromFile(g, 0), withForeign.Size());
    EXPECT_EQ(back.Count(), 1002);
    EXPECT_EQ(back.Get(1001)->Count(), 0);
    EXPECT_TRUE(g.Damaged());
    EXPECT_EQ(g.DamageOffset(), bytes.size());
}

// A node a window holds stays the node it was, where it was, while the set
// around it changes: nodes added by the thousand (the set takes new slabs),
// nodes deleted and their places given to new nodes, nodes inserted before it
// in its line, other lines and levels going. Only its own deletion ends it.
TEST(MapCommLevels, HeldNodesStayWhileTheSetChanges)
{
    TNetwork net(2);
    TMapComm& held = net.Line(0, {{0, 0}, {10, 0}, {20, 0}});
    TMapCommNode* node = held.GetNode(1);
    TMapComm& other = net.Line(1, {{20, 0}, {20, 10}});
    for (int j = 0; j < 200; ++j)
        net.Line(1, {{1000 + j, 0}, {1000 + j, 5}, {1000 + j, 9}, {1000 + j, 14}});
    for (int j = 0; j < 100; ++j)
        net.Levels->Get(1)->Delete(2);
    for (int j = 0; j < 100; ++j)
        net.Line(0, {{5000 + j, 0}, {5000 + j, 5}});
    held.InsertNode(0, -10, 0);
    held.InsertNode(0, -20, 0);
    EXPECT_EQ(held.GetNode(3), node);
    EXPECT_EQ(node->Line, &held);
    EXPECT_EQ(node->X, 10);
    EXPECT_EQ(node->Y, 0);
    // The end at (20, 0) still links to the other line's first node, renumbered.
    EXPECT_EQ(Links(*held.GetNode(4)), (std::vector<TCommLink>{{1, 0, 0, 0}}));
    EXPECT_EQ(Links(*other.GetNode(0)), (std::vector<TCommLink>{{0, 0, 4, 0}}));
    net.Levels->Delete(1);
    EXPECT_EQ(held.GetNode(3), node);
    EXPECT_TRUE(Links(*held.GetNode(4)).empty());
    held.DeleteNode(0);
    EXPECT_EQ(held.GetNode(2), node);
    EXPECT_EQ(node->X, 10);
}
