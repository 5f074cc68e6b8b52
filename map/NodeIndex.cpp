// The two indices of a level set: node positions and link holders.
#include "map/MapComm.h"

#include <algorithm>
#include <bit>

// ---- Positions ------------------------------------------------------------------

void TNodeIndex::Grow()
{
    // The size stays a power of two, so size - 1 serves as the probe mask; for 1024 slots FShift
    // is 64 - 10 = 54.
    const size_t size = FSlots.empty() ? 1024 : 2 * FSlots.size();
    FSlots.assign(size, 0);
    FShift = 64 - std::countr_zero(size);
    for (size_t b = 0; b < FBuckets.size(); ++b) {
        // Empty buckets wait in FFree and must not get a slot. Find calls this before it takes a
        // bucket, so none awaiting its first node is skipped.
        if (FBuckets[b].Count == 0)
            continue;
        size_t i = Home(FBuckets[b].Key);
        while (FSlots[i] != 0)
            i = (i + 1) & (size - 1);
        // Slots hold the bucket number plus one, which leaves 0 to mean a free slot.
        FSlots[i] = int32_t(b + 1);
    }
}

// Returns the bucket of the key, taking a freed or new one when there is none. A new one has Count
// 0, and the caller must put a node in it before the next Grow.
int32_t TNodeIndex::Find(uint64_t key)
{
    // At most half the slots are in use (512 of 1024), so every probe run ends at a 0. The first
    // call grows from an empty table.
    if (2 * (FUsed + 1) > FSlots.size())
        Grow();
    const size_t mask = FSlots.size() - 1;
    size_t i = Home(key);
    for (; FSlots[i] != 0; i = (i + 1) & mask)
        if (FBuckets[FSlots[i] - 1].Key == key)
            return FSlots[i] - 1;
    int32_t b;
    if (!FFree.empty()) {
        b = FFree.back();
        FFree.pop_back();
    } else {
        b = int32_t(FBuckets.size());
        FBuckets.emplace_back();
    }
    FBuckets[b].Key = key;
    FSlots[i] = b + 1;
    ++FUsed;
    return b;
}

void TNodeIndex::Erase(int32_t bucket)
{
    const size_t mask = FSlots.size() - 1;
    size_t i = Home(FBuckets[bucket].Key);
    while (FSlots[i] != bucket + 1)
        i = (i + 1) & mask;
    // Shift back the entries of the run after the freed slot that may move.
    for (size_t j = (i + 1) & mask; FSlots[j] != 0; j = (j + 1) & mask) {
        // With i = 5 and j = 6, an entry with home 5 moves and one with home 6 stays. Across the
        // wrap, with i = 1022 and j = 1, home 1023 stays.
        const size_t home = Home(FBuckets[FSlots[j] - 1].Key);
        // The entry at j may fill i unless its home lies cyclically in (i, j].
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            FSlots[i] = FSlots[j];
            i = j;
        }
    }
    FSlots[i] = 0;
    --FUsed;
    FBuckets[bucket].More.clear();
    FBuckets[bucket].More.shrink_to_fit();
    FFree.push_back(bucket);
}

void TNodeIndex::Enter(TMapCommNode* node)
{
    const uint64_t key = Key(node->X, node->Y);
    const int32_t b = Find(key);
    TBucket& bucket = FBuckets[b];
    node->FIndexedAt = key;
    node->FBucket = b;
    node->FSlot = bucket.Count;
    if (bucket.Count >= 2)
        bucket.More.push_back(node);
    else
        bucket.Inline[bucket.Count] = node;
    ++bucket.Count;
}

void TNodeIndex::Leave(TMapCommNode* node)
{
    if (node->FBucket < 0)
        return;
    // The last node takes over the vacated position, so removal needs no search but changes the
    // order. Of A, B, C, removing A leaves C, B.
    TBucket& bucket = FBuckets[node->FBucket];
    TMapCommNode* last = bucket.Get(bucket.Count - 1);
    bucket.At(node->FSlot) = last;
    last->FSlot = node->FSlot;
    --bucket.Count;
    if (bucket.Count >= 2)
        bucket.More.pop_back();
    else
        bucket.Inline[bucket.Count] = nullptr;
    if (bucket.Count == 0)
        Erase(node->FBucket);
    node->FBucket = -1;
    node->FSlot = -1;
}

void TNodeIndex::Moved(TMapCommNode* node)
{
    // Leave works from the stored bucket and slot, so it is still correct after X and Y have
    // changed.
    if (node->FBucket >= 0 && node->FIndexedAt == Key(node->X, node->Y))
        return;
    Leave(node);
    Enter(node);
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
