#include "map/MapComm.h"

#include "map/Chunk.h"
#include "map/Regions.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <new>

TMapComm::TMapComm(TParams* params, TMapCommLevels* levelSet, TMapComms* level, TMapPage* page,
                   int kind)
    : Kind(kind)
    , LevelSet(levelSet)
    , Level(level)
    , Page(page)
    , Status(std::make_unique<TMapCommStatus>(this))
    , Params(params)
    , Values(params)
{
}

TMapComm::~TMapComm()
{
    Destroying = true;
    // Each node lets go of the indices itself; the line's box and states no
    // longer matter.
    while (!FNodes.empty())
        FNodes.pop_back();
}

TMapMarks* TMapComm::Marks() const { return LevelSet ? LevelSet->Marks() : nullptr; }

int TMapComm::LevelIndex() const { return Level ? Level->Index() : -1; }

TMapDocument* TMapComm::OwnerDocument() const
{
    return LevelSet ? LevelSet->FNoticeDocument : nullptr;
}

// A missing library counts as empty, so every index fails the range checks made against it.
static int MarkCount(const TMapMarks* marks) { return marks ? marks->Count() : 0; }

void TMapComm::SetFill(int32_t mark)
{
    FillMark = mark >= 0 && mark < MarkCount(Marks()) ? mark : -1;
    UpdateBounds();
}

void TMapComm::SetMark(int32_t mark)
{
    if (mark >= 0 && mark < MarkCount(Marks())) {
        MarkIndex = mark;
    } else {
        MarkIndex = -1;
        // Stored states carry mark indexes and node flags, so they go when the line turns into a
        // polyline. Moving from one valid mark to another keeps them.
        Status->Clear();
    }
    UpdateBounds();
}

TMapCommNode* TMapComm::GetNode(int index) const
{
    if (index < 0 || index >= NodeCount())
        return nullptr;
    return FNodes[index].get();
}

void TMapComm::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (x == X && y == Y && width == Width && height == Height)
        return;
    X = x;
    Y = y;
    Width = width;
    Height = height;
    if (Level)
        Level->LineChanged(*this);
}

void TMapComm::UpdateBounds()
{
    if (FNodes.empty()) {
        SetBounds(0, 0, 0, 0);
        return;
    }
    if (MarkIndex == -1) {
        int32_t minX = FNodes[0]->X, maxX = minX, minY = FNodes[0]->Y, maxY = minY;
        for (const auto& node : FNodes) {
            minX = std::min<int32_t>(minX, node->X);
            maxX = std::max<int32_t>(maxX, node->X);
            minY = std::min<int32_t>(minY, node->Y);
            maxY = std::max<int32_t>(maxY, node->Y);
        }
        // A box wider than the 32-bit range keeps the largest width it can.
        SetBounds(minX, minY, ClampToInt32(int64_t(maxX) - minX),
                  ClampToInt32(int64_t(maxY) - minY));
        return;
    }
    // A mark outside the library (kept as read from a file) counts as an empty mark.
    const TMapMarks* marks = Marks();
    int32_t width = 0, height = 0;
    if (MarkIndex >= 0 && MarkIndex < MarkCount(marks)) {
        marks->Get(MarkIndex)->GetSize(width, height);
    } else {
        TMapMark empty(nullptr);
        empty.GetSize(width, height);
    }
    SetBounds(FNodes[0]->X, FNodes[0]->Y, width, height);
}

TNodeHolder TMapComm::MakeNode(int32_t x, int32_t y, bool entered)
{
    TNodePool* pool = LevelSet ? &LevelSet->FNodePool : nullptr;
    void* place = pool ? pool->Allocate() : ::operator new(sizeof(TMapCommNode));
    try {
        return TNodeHolder(new (place) TMapCommNode(x, y, LevelSet, this, Page, entered));
    } catch (...) {
        if (pool)
            pool->Release(place);
        else
            ::operator delete(place);
        throw;
    }
}

void TMapComm::RenumberNodes(int from)
{
    // FIndex must equal the node's place in FNodes, since links and node references are built from
    // it. Nodes before `from` have not moved.
    for (int k = std::max(from, 0); k < NodeCount(); ++k)
        FNodes[k]->FIndex = k;
}

int TMapComm::AddNode(int32_t x, int32_t y)
{
    const int index = NodeCount();
    FNodes.push_back(MakeNode(x, y));
    FNodes.back()->FIndex = index;
    if (MarkIndex == -1 && index > 0) {
        // A polyline's box only grows by an appended node: no walk over the
        // line, so a long line is built in linear time.
        const int64_t right = std::max<int64_t>(int64_t(X) + Width, x);
        const int64_t bottom = std::max<int64_t>(int64_t(Y) + Height, y);
        const int32_t left = std::min<int32_t>(X, x), top = std::min<int32_t>(Y, y);
        SetBounds(left, top, ClampToInt32(right - left), ClampToInt32(bottom - top));
    } else {
        UpdateBounds();
    }
    MoveNode(index, x, y);
    Status->Clear();
    return index;
}

int TMapComm::InsertNode(int index, int32_t x, int32_t y)
{
    if (index < 0 || index > NodeCount())
        return -1;
    if (LevelSet)
        LevelSet->ChangeLinks(TLinkChange::ShiftNodes(LevelIndex(), FIndex, index, +1));
    FNodes.insert(FNodes.begin() + index, MakeNode(x, y));
    RenumberNodes(index);
    UpdateBounds();
    MoveNode(index, x, y);
    Status->Clear();
    return index;
}

void TMapComm::DeleteNode(int index)
{
    if (index < 0 || index >= NodeCount())
        return;
    if (!Destroying && LevelSet) {
        LevelSet->ChangeLinks(TLinkChange::RemoveToNode(LevelIndex(), FIndex, index));
        LevelSet->ChangeLinks(TLinkChange::ShiftNodes(LevelIndex(), FIndex, index, -1));
    }
    FNodes.erase(FNodes.begin() + index);
    RenumberNodes(index);
    UpdateBounds();
    Status->Clear();
}

void TMapComm::Clear()
{
    // Taken from the end, so no erase has to move or renumber the nodes that remain.
    while (!FNodes.empty())
        DeleteNode(NodeCount() - 1);
    MarkIndex = -1;
}

void TMapComm::MoveNode(int index, int32_t x, int32_t y)
{
    if (index < 0 || index >= NodeCount())
        return;
    TMapCommNode& node = *FNodes[index];
    if (LevelSet)
        LevelSet->ChangeLinks(TLinkChange::RemoveToNode(LevelIndex(), FIndex, index));
    node.DeleteLinks();
    const bool moved = node.X != x || node.Y != y;
    node.SetX(x);
    node.SetY(y);
    // A node placed where it stands leaves the box as it is.
    if (moved)
        UpdateBounds();
    if (MarkIndex == -1) {
        const auto same = [&](int k) { return FNodes[k]->X == x && FNodes[k]->Y == y; };
        if ((index > 0 && same(index - 1)) || (index < NodeCount() - 1 && same(index + 1))) {
            DeleteNode(index);
            return;
        }
    }
    if (!Level || !Level->AutoConnect || !LevelSet)
        return;
    LinkCoincident(index);
}

void TMapComm::LinkCoincident(int index)
{
    if (MarkIndex != -1 && index == 0)
        return;
    TMapCommNode& node = *FNodes[index];
    const int L = LevelIndex();
    const int J = FIndex;
    const auto link = [&](int l, int j, int k, TMapCommNode& other) {
        if (other.Line->MarkIndex != -1 && k == 0)
            return;
        node.AddLink(l, j, k, 0);
        other.AddLink(L, J, index, 0);
    };
    if (LevelSet->PlainNodeSearch) {
        for (int l = 0; l < LevelSet->Count(); ++l) {
            const TMapComms& level = *LevelSet->Get(l);
            for (int j = 0; j < level.Count(); ++j) {
                const TMapComm& line = *level.Get(j);
                for (int k = 0; k < line.NodeCount(); ++k) {
                    TMapCommNode& other = *line.GetNode(k);
                    if (&other != &node && other.X == node.X && other.Y == node.Y)
                        link(l, j, k, other);
                }
            }
        }
        return;
    }
    const TMapCommNode* here = TNodeIndex::Here(node);
    TMapCommNode* first = nullptr;  // the first other node there
    int others = 0;
    for (const TMapCommNode* n = here; n; n = n->FNextHere)
        if (n != &node && others++ == 0)
            first = const_cast<TMapCommNode*>(n);
    if (others == 0)
        return;
    if (others == 1) {
        // The usual case: one line end meets another.
        link(first->Line->LevelIndex(), first->Line->FIndex, first->FIndex, *first);
        return;
    }
    struct TCandidate {
        TNodeRef Ref;
        TMapCommNode* Node;
    };
    std::vector<TCandidate> found;
    found.reserve(size_t(others));
    for (const TMapCommNode* n = here; n; n = n->FNextHere) {
        TMapCommNode* other = const_cast<TMapCommNode*>(n);
        if (other != &node)
            found.push_back(
                {{other->Line->LevelIndex(), other->Line->FIndex, other->FIndex}, other});
    }
    // The links are made in index order, as a walk over the whole set meets them.
    std::sort(found.begin(), found.end(),
              [](const TCandidate& a, const TCandidate& b) { return a.Ref < b.Ref; });
    for (const TCandidate& c : found)
        link(c.Ref.Level, c.Ref.Line, c.Ref.Node, *c.Node);
}

bool TMapComm::HitTest(int32_t x, int32_t y) const
{
    // The sums are 64-bit because X + Width can pass the 32-bit range. The layer index offers only
    // objects whose bounds hold the point, so a hit outside them must not be reported here either.
    if (x < X || int64_t(x) > int64_t(X) + Width || y < Y || int64_t(y) > int64_t(Y) + Height)
        return false;
    if (MarkIndex != -1) {
        if (FNodes.empty())
            return false;
        const TMapMarks* marks = Marks();
        if (MarkIndex < 0 || MarkIndex >= MarkCount(marks))
            return false;  // an empty mark has no primitive to hit
        const int64_t dx = int64_t(x) - FNodes[0]->X;
        const int64_t dy = int64_t(y) - FNodes[0]->Y;
        return marks->Get(MarkIndex)->HitTest(ClampToInt32(dx), ClampToInt32(dy)) >= 0;
    }
    if (FNodes.size() < 2)
        return false;
    // Half the thickness of the strip tested around each segment: widths up to 8 give 3, width 10
    // gives 5.
    const int32_t h = LineWidth >= 7 ? LineWidth / 2 : 3;
    for (size_t s = 0; s + 1 < FNodes.size(); ++s) {
        const TMapCommNode& a = *FNodes[s];
        const TMapCommNode& b = *FNodes[s + 1];
        const float dx = static_cast<float>(int64_t(b.X) - a.X);
        const float dy = static_cast<float>(int64_t(b.Y) - a.Y);
        const float len = std::sqrt(dx * dx + dy * dy);
        // Equal neighbours can remain after a file read or after the node between them is deleted.
        // Their zero length would divide by zero below.
        if (!(len > 0) || !std::isfinite(len))
            continue;
        // The offset is perpendicular to the segment. From (0, 0) to (30, 40) with h = 3, len is
        // 50, ox 2.4 and oy 1.8, so the corners truncate to (2, -1), (-2, 1), (27, 41) and (32,
        // 38).
        const float ox = static_cast<float>(h) * dy / len;
        const float oy = static_cast<float>(h) * dx / len;
        // A float cannot hold every 32-bit coordinate exactly, so the corners are summed in long
        // double.
        const long double ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
        const TPoint quad[4] = {
            {TruncToInt64(ax + ox), TruncToInt64(ay - oy)},
            {TruncToInt64(ax - ox), TruncToInt64(ay + oy)},
            {TruncToInt64(bx - ox), TruncToInt64(by + oy)},
            {TruncToInt64(bx + ox), TruncToInt64(by - oy)},
        };
        if (PtInPolygonRegion(quad, 4, x, y))
            return true;
    }
    return false;
}

TNodeRef TMapComm::GetNodeRef(const TMapCommNode* node) const
{
    TNodeRef ref;
    ref.Level = LevelIndex();
    ref.Line = FIndex;
    // A null node or one of another line gives -1, while Level and Line still name this line.
    ref.Node = node && node->Line == this ? node->FIndex : -1;
    return ref;
}

// ---- Link operations on every node ---------------------------------------------------

void TMapComm::ChangeLinks(const TLinkChange& change)
{
    for (auto& n : FNodes)
        n->ChangeLinks(change);
}

// ---- Template copies ------------------------------------------------------------------

void TMapComm::CopyFrom(const TMapComm& source, int32_t x, int32_t y)
{
    for (int k = 0; k < source.NodeCount(); ++k) {
        const TMapCommNode& n = *source.GetNode(k);
        AddNode(ClampToInt32(int64_t(n.X) - source.X + x),
                ClampToInt32(int64_t(n.Y) - source.Y + y));
    }
    Color = source.Color;
    // Widths outside a byte (possible only from a file) keep the nearest width.
    SetLineWidth(static_cast<uint8_t>(std::clamp<int32_t>(source.LineWidth, 0, 255)));

    // The state bits of the copy's node k become those of the template's node k.
    const auto copyBits = [&](const std::vector<uint8_t>& flags) {
        for (int k = 0; k < NodeCount() && k < static_cast<int>(flags.size()); ++k) {
            uint8_t& f = GetNode(k)->Flags();
            f = uint8_t((f & ~NodeStateBits) | (flags[k] & NodeStateBits));
        }
    };
    std::vector<uint8_t> flags(source.NodeCount());
    for (int k = 0; k < source.NodeCount(); ++k)
        flags[k] = source.GetNode(k)->Flags();

    if (source.Status->Count() == 0) {
        SetMark(source.MarkIndex);
        copyBits(flags);
        return;
    }
    // Each stored state of the template is applied to a working image of it
    // (its mark, node flags and states), never to the template itself, and the
    // copy stores what that image shows.
    const int current = source.Status->CurrentIndex();
    int32_t mark = source.MarkIndex;
    std::vector<TCommState> states = source.Status->States;
    const int marks = MarkCount(source.Marks());
    for (size_t s = 0; s < states.size(); ++s) {
        const TCommState& state = states[s];
        if (state.MarkIndex >= 0 && state.MarkIndex < marks) {
            mark = state.MarkIndex;
            for (size_t k = 0; k < flags.size() && k < state.NodeFlags.size(); ++k)
                flags[k] =
                    uint8_t((flags[k] & ~NodeStateBits) | (state.NodeFlags[k] & NodeStateBits));
        } else {
            mark = -1;  // the template would turn polyline and lose its states
            states.clear();
        }
        SetMark(mark);
        copyBits(flags);
        StoreState();
        if (states.empty())
            break;
    }
    ApplyState(current);
}

// ---- Chunk ------------------------------------------------------------------------------

uint32_t TMapComm::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapComm);
        // The fields in one run of words; the label's node index, alignment
        // and font size are the bytes of one little-endian word.
        const uint32_t head[8] = {uint32_t(Reserved),
                                  Color,
                                  uint32_t(LineWidth),
                                  uint32_t(FLabel.Color),
                                  uint32_t(FLabel.NodeIndex) | uint32_t(FLabel.Alignment) << 16 |
                                      uint32_t(FLabel.FontSize) << 24,
                                  uint32_t(MarkIndex),
                                  uint32_t(FillMark),
                                  static_cast<uint32_t>(FNodes.size())};
        w.U32s(head, 8);
        // Each node lies apart on the heap and holds its links apart again:
        // both are asked for from memory a few nodes ahead of their writing.
        constexpr size_t Ahead = 8;
        const size_t count = FNodes.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + Ahead < count)
                __builtin_prefetch(FNodes[i + Ahead].get());
            if (i + Ahead / 2 < count)
                __builtin_prefetch(FNodes[i + Ahead / 2]->FLinks.data());
            w.AddChild(FNodes[i]->WriteToFile(file, w.Next()));
        }
        w.AddChild(Status->WriteToFile(file, w.Next()));
        w.AddChild(Values.WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapComm::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapComm, ChunkTag::MapCommV1}, u8"сетевой линии"))
            return r.Finish();
        const bool v2 = r.Tag() == ChunkTag::MapComm;
        const int32_t reserved = file.ReadI32();
        const uint32_t color = file.ReadU32();
        const int32_t width = file.ReadI32();
        TLabelPlacement label;
        label.Color = file.ReadI32();
        label.NodeIndex = uint16_t(file.ReadU8());
        label.NodeIndex = uint16_t(label.NodeIndex | file.ReadU8() << 8);
        label.Alignment = file.ReadU8();
        label.FontSize = file.ReadU8();
        const int32_t mark = file.ReadI32();
        const int32_t fill = v2 ? file.ReadI32() : FillMark;
        const uint32_t n = file.ReadU32();
        Reserved = reserved;
        Color = color;
        LineWidth = width;
        FLabel = label;
        FillMark = fill;
        Clear();
        // The nodes are made as their chunks are met: a count larger than the
        // node chunks that stand there ends at the first chunk of another type
        // (the states), which the states reader then takes, and makes no node
        // for it. The nodes enter the position index where they are read, not
        // all at (0, 0) first.
        FNodes.reserve(std::min<uint64_t>(n, file.Remaining() / 8));
        uint32_t p = r.Payload() + (v2 ? 32 : 28);
        p = ReadChildRun(file, r, p, n, {ChunkTag::MapCommNode}, ModelCost::MapCommNode,
                         u8"узлы линии", [&](uint32_t at) {
                             FNodes.push_back(MakeNode(0, 0, false));
                             FNodes.back()->FIndex = NodeCount() - 1;
                             return FNodes.back()->ReadFromFile(file, at);
                         });
        if (LevelSet)
            LevelSet->FNodeIndex.LineRead(*this);
        Status->Clear();
        MarkIndex = mark;
        UpdateBounds();
        if (r.Holds(p, u8"коммутационных состояний"))
            p = r.AfterChild(p, Status->ReadFromFile(file, p));
        if (r.Holds(p, u8"значений параметров"))
            p = r.AfterChild(p, Values.ReadFromFile(file, p));
        CompleteValues();
        return r.Finish();
    });
}
