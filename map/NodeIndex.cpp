// The two indices of a level set: node positions and link holders.
#include "map/MapComm.h"

#include <algorithm>
#include <bit>

// ---- Positions ------------------------------------------------------------------

size_t TNodeIndex::Probe(uint64_t key) const
{
    const size_t mask = FSlots.size() - 1;
    size_t i = Home(key);
    while (FSlots[i].Nodes && FSlots[i].Key != key)
        i = (i + 1) & mask;
    return i;
}

namespace {

// How many slots ahead a walk asks the memory for.
constexpr size_t Ahead = 16;

}  // namespace

void TNodeIndex::Grow(size_t atLeast)
{
    size_t size = FSlots.empty() ? 1024 : 2 * FSlots.size();
    while (size < atLeast)
        size *= 2;
    TLargeVector<TSlot> old(size);
    old.swap(FSlots);
    FShift = 64 - std::countr_zero(FSlots.size());
    for (size_t i = 0; i < old.size(); ++i) {
        if (i + Ahead < old.size() && old[i + Ahead].Nodes)
            __builtin_prefetch(&FSlots[Home(old[i + Ahead].Key)], 1);
        if (old[i].Nodes)
            FSlots[Probe(old[i].Key)] = old[i];
    }
}

void TNodeIndex::Erase(size_t i)
{
    const size_t mask = FSlots.size() - 1;
    // Shift back the entries of the run after the freed slot that may move.
    for (size_t j = (i + 1) & mask; FSlots[j].Nodes; j = (j + 1) & mask) {
        const size_t home = Home(FSlots[j].Key);
        // The entry at j may fill i unless its home lies cyclically in (i, j].
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            FSlots[i] = FSlots[j];
            i = j;
        }
    }
    FSlots[i] = TSlot();
    --FUsed;
}

void TNodeIndex::Enter(TMapCommNode* node)
{
    if (2 * (FUsed + 1) > FSlots.size())
        Grow();
    const uint64_t key = Key(node->X, node->Y);
    TSlot& slot = FSlots[Probe(key)];
    if (!slot.Nodes) {
        slot.Key = key;
        ++FUsed;
    } else {
        slot.Nodes->FPrevHere = node;
    }
    node->FNextHere = slot.Nodes;
    node->FPrevHere = nullptr;
    slot.Nodes = node;
    node->FEntered = true;
}

void TNodeIndex::Leave(TMapCommNode* node)
{
    if (!node->FEntered)
        return;
    if (node->FNextHere)
        node->FNextHere->FPrevHere = node->FPrevHere;
    if (node->FPrevHere) {
        node->FPrevHere->FNextHere = node->FNextHere;
    } else {
        const size_t i = Probe(Key(node->X, node->Y));
        FSlots[i].Nodes = node->FNextHere;
        if (!FSlots[i].Nodes)
            Erase(i);
    }
    node->FPrevHere = nullptr;
    node->FNextHere = nullptr;
    node->FEntered = false;
}

void TNodeIndex::Placed(TMapCommNode* node)
{
    if (!node->FEntered && !FHeld)
        Enter(node);
}

void TNodeIndex::LineRead(const TMapComm& line)
{
    const int n = line.NodeCount();
    for (int k = 0; k < n; ++k) {
        TMapCommNode* node = line.GetNode(k);
        if (node->FEntered)
            continue;
        if (!FHeld)
            Enter(node);
        else if (k == 0 || k == n - 1)
            ++FHeldEnds;
        else
            ++FHeldInner;
    }
}

void TNodeIndex::EnterHeld(const TMapCommLevels& levels)
{
    FHeld = false;
    // The table made once at its final size, counting a position for every
    // inner node and one for every two line ends (which meet in pairs or
    // more); a guess too low only means a later growth, one too high (nodes
    // counted that went again) a larger table.
    const size_t positions = FUsed + FHeldInner + (FHeldEnds + 1) / 2;
    if (2 * positions > FSlots.size())
        Grow(2 * positions);
    // The nodes pass through a ring of the next few: each one's slot is asked
    // for as it joins, and it enters when it leaves.
    TMapCommNode* ring[Ahead];
    size_t count = 0;
    const auto enter = [&](TMapCommNode* node) {
        if (2 * (FUsed + 1) > FSlots.size())
            Grow();
        Enter(node);
    };
    levels.ForEachNode([&](TMapCommNode& node) {
        if (node.FEntered)
            return;
        if (!FSlots.empty())
            __builtin_prefetch(&FSlots[Home(Key(node.X, node.Y))], 1);
        if (count >= Ahead)
            enter(ring[count % Ahead]);
        ring[count++ % Ahead] = &node;
    });
    for (size_t i = count > Ahead ? count - Ahead : 0; i < count; ++i)
        enter(ring[i % Ahead]);
}

// ---- Link holders --------------------------------------------------------------

std::vector<TMapCommNode*>* TLinkIndex::Slot(int32_t level, int32_t line, bool create)
{
    const TMapComms* lv = FLevels.Get(level);
    if (TMapComm* target = lv ? lv->Get(line) : nullptr)
        return &target->FHolders;
    if (create)
        return &FAside[Key(level, line)];
    const auto it = FAside.find(Key(level, line));
    return it == FAside.end() ? nullptr : &it->second;
}

// A holder is listed once per link, so two links to one line give two entries, and Removed takes
// out one.
void TLinkIndex::Added(TMapCommNode* holder, const TCommLink& link)
{
    if (FValid)
        Slot(link.Level, link.Line, true)->push_back(holder);
}

void TLinkIndex::Removed(TMapCommNode* holder, const TCommLink& link)
{
    if (!FValid)
        return;
    std::vector<TMapCommNode*>* holders = Slot(link.Level, link.Line, false);
    if (!holders)
        return;
    const auto at = std::find(holders->begin(), holders->end(), holder);
    if (at != holders->end()) {
        *at = holders->back();
        holders->pop_back();
    }
}

void TLinkIndex::LineAdded(int32_t level, int32_t line, TMapComm& added)
{
    added.FHolders.clear();
    if (!FValid)
        return;
    const auto it = FAside.find(Key(level, line));
    if (it == FAside.end())
        return;
    // From now on Slot finds the line itself, so holders left in FAside would be lost to lookups.
    added.FHolders = std::move(it->second);
    FAside.erase(it);
}

void TLinkIndex::Rebuild()
{
    FAside.clear();
    for (int l = 0; l < FLevels.Count(); ++l) {
        const TMapComms& level = *FLevels.Get(l);
        for (int j = 0; j < level.Count(); ++j)
            level.Get(j)->FHolders.clear();
    }
    // Must be set before the walk, because Added ignores calls while the index is invalid.
    FValid = true;
    FLevels.ForEachNode([&](TMapCommNode& node) {
        for (int i = 0; i < node.LinkCount(); ++i)
            Added(&node, *node.GetLink(i));
    });
}

const std::vector<TMapCommNode*>* TLinkIndex::Holders(int32_t level, int32_t line)
{
    if (!FValid)
        Rebuild();
    return Slot(level, line, false);
}
