#include "map/MapComm.h"

#include "map/Chunk.h"
#include "map/MapObjects.h"
#include "map/MapPage.h"

#include <algorithm>
#include <array>
#include <bit>

TMapCommNode::TMapCommNode(int32_t x, int32_t y, TMapCommLevels* levelSet, TMapComm* line,
                           TMapPage* page, bool entered)
    : X(x)
    , Y(y)
    , LevelSet(levelSet)
    , Line(line)
    , Page(page)
{
    if (LevelSet && entered)
        LevelSet->FNodeIndex.Enter(this);
}

TMapCommNode::~TMapCommNode()
{
    if (LevelSet && !LevelSet->FTearingDown) {
        DeleteLinks();
        LevelSet->FNodeIndex.Leave(this);
    }
}

uint32_t TMapCommNode::FlagWord() const
{
    return uint32_t(FFlagWord[0]) | uint32_t(FFlagWord[1]) << 8 | uint32_t(FFlagWord[2]) << 16 |
           uint32_t(FFlagWord[3]) << 24;
}

void TMapCommNode::SetFlagWord(uint32_t word)
{
    for (int k = 0; k < 4; ++k)
        FFlagWord[k] = uint8_t(word >> (8 * k));
}

// ---- Links ----------------------------------------------------------------------

void TLinkList::Hold(size_t n)
{
    // The room a list of FSize links is known to have (none for none).
    if (n <= (FSize == 0 ? 0 : std::bit_ceil(size_t(FSize))))
        return;
    auto* grown = new TCommLink[std::bit_ceil(n)];
    std::copy(FData, FData + FSize, grown);
    delete[] FData;
    FData = grown;
}

void TLinkList::push_back(const TCommLink& link)
{
    Hold(size_t(FSize) + 1);
    FData[FSize++] = link;
}

void TLinkList::resize(size_t n)
{
    Hold(n);
    std::fill(FData + std::min(n, size_t(FSize)), FData + n, TCommLink());
    FSize = static_cast<uint32_t>(n);
    if (FSize == 0)
        clear();
}

TLinkList::iterator TLinkList::erase(iterator first, iterator last)
{
    const size_t at = size_t(first - FData);
    std::copy(last, end(), first);
    FSize -= static_cast<uint32_t>(last - first);
    if (FSize == 0)
        clear();
    return FData + at;
}

void TLinkList::clear()
{
    delete[] FData;
    FData = nullptr;
    FSize = 0;
}

const TCommLink* TMapCommNode::GetLink(int index) const
{
    if (index < 0 || index >= LinkCount())
        return nullptr;
    return &FLinks[index];
}

void TMapCommNode::AddLink(int32_t level, int32_t line, int32_t node, int32_t type)
{
    FLinks.push_back({level, line, node, type});
    if (LevelSet)
        LevelSet->FLinkIndex.Added(this, FLinks.back());
}

void TMapCommNode::DeleteLink(int index)
{
    if (index < 0 || index >= LinkCount())
        return;
    if (LevelSet)
        LevelSet->FLinkIndex.Removed(this, FLinks[index]);
    FLinks.erase(FLinks.begin() + index);
}

void TMapCommNode::DeleteLinks()
{
    if (LevelSet && LevelSet->FLinkIndex.Valid())
        for (const TCommLink& link : FLinks)
            LevelSet->FLinkIndex.Removed(this, link);
    FLinks.clear();
}

// Sums wrap like the 32-bit arithmetic of the stored indices, without overflow.
static int32_t AddWrapped(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The level (0), line (1) or node (2) field of a link.
template <class Link>
static auto& LinkField(Link& link, int field)
{
    return field == 0 ? link.Level : field == 1 ? link.Line : link.Node;
}

bool TLinkChange::Removes(const TCommLink& link) const
{
    for (int f = 0; f < Depth; ++f)
        if (LinkField(link, f) != Key[f])
            return false;
    return true;
}

bool TLinkChange::Shift(TCommLink& link) const
{
    for (int f = 0; f + 1 < Depth; ++f)
        if (LinkField(link, f) != Key[f])
            return false;
    int32_t& field = LinkField(link, Depth - 1);
    if (field < Key[Depth - 1])
        return false;
    field = AddWrapped(field, Delta);
    return true;
}

void TMapCommNode::ChangeLinks(const TLinkChange& change)
{
    if (change.Remove) {
        auto keep = FLinks.begin();
        for (auto it = FLinks.begin(); it != FLinks.end(); ++it) {
            if (change.Removes(*it)) {
                if (LevelSet)
                    LevelSet->FLinkIndex.Removed(this, *it);
            } else {
                *keep++ = *it;
            }
        }
        FLinks.erase(keep, FLinks.end());
        return;
    }
    bool changed = false;
    for (TCommLink& link : FLinks)
        changed |= change.Shift(link);
    // Renumbering levels or lines changes the keys of the link index; the node
    // field is none of them.
    if (changed && change.Depth < 3 && LevelSet)
        LevelSet->FLinkIndex.Invalidate();
}

// ---- Position and the object under the node ----------------------------------------

void TMapCommNode::Place(int32_t x, int32_t y)
{
    if (!LevelSet) {
        X = x;
        Y = y;
        return;
    }
    if (FEntered && x == X && y == Y)
        return;
    LevelSet->FNodeIndex.Leave(this);
    X = x;
    Y = y;
    LevelSet->FNodeIndex.Placed(this);
}

void TMapCommNode::SetX(int32_t x)
{
    Place(x, Y);
    RecheckObject();
}

void TMapCommNode::SetY(int32_t y)
{
    Place(X, y);
    RecheckObject();
}

void TMapCommNode::FindObject()
{
    LayerIndex = -1;
    ObjectIndex = -1;
    if (!(Flags() & NodeCoupled) || !Page)
        return;
    for (int layer = Page->LayerCount() - 1; layer >= 0; --layer) {
        const int object = Page->GetLayer(layer)->ObjectAt(X, Y);
        if (object >= 0) {
            LayerIndex = layer;
            ObjectIndex = object;
            return;
        }
    }
}

void TMapCommNode::RecheckObject()
{
    const int32_t layer = LayerIndex;
    const int32_t object = ObjectIndex;
    FindObject();
    if (LayerIndex != layer || ObjectIndex != object) {
        LayerIndex = -1;
        ObjectIndex = -1;
    }
}

TMapObject* TMapCommNode::LinkedObject() const
{
    if (!Page || LayerIndex == -1 || ObjectIndex == -1)
        return nullptr;
    const TMapObjects* layer = Page->GetLayer(LayerIndex);
    return layer ? layer->Get(ObjectIndex) : nullptr;
}

// ---- Chunk ------------------------------------------------------------------------

uint32_t TMapCommNode::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapCommNode);
        const uint32_t head[9] = {uint32_t(X),
                                  uint32_t(Y),
                                  FlagWord(),
                                  uint32_t(LayerIndex),
                                  uint32_t(ObjectIndex),
                                  Reserved,
                                  OnColor,
                                  OffColor,
                                  static_cast<uint32_t>(FLinks.size())};
        w.U32s(head, 9);
        // Level, line, node, type: the fields in their order.
        WriteWordRecords<4>(w, FLinks);
        return w.Finish();
    });
}

uint32_t TMapCommNode::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapCommNode}, u8"узла"))
            return r.Finish();
        // The eight fields and the link count; a cut chunk fails at the word it cuts.
        std::array<uint32_t, 9> head;
        if (file.Remaining() >= sizeof head)
            ReadWordRecords<1>(file, head);
        else
            for (uint32_t& word : head)
                word = file.ReadU32();
        const uint32_t n = head[8];
        Place(int32_t(head[0]), int32_t(head[1]));
        SetFlagWord(head[2]);
        LayerIndex = int32_t(head[3]);
        ObjectIndex = int32_t(head[4]);
        Reserved = head[5];
        OnColor = head[6];
        OffColor = head[7];
        DeleteLinks();
        file.CheckCount(n, 16);
        FLinks.resize(n);
        try {
            // Level, line, node, type: the fields in their order.
            ReadWordRecords<4>(file, FLinks);
        } catch (...) {
            FLinks.clear();  // no link the link index has not been told of
            throw;
        }
        if (LevelSet)
            for (const TCommLink& link : FLinks)
                LevelSet->FLinkIndex.Added(this, link);
        return r.Finish();
    });
}
