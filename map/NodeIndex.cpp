// The two indices of a level set: node positions and link holders.
#include "map/MapComm.h"

#include <algorithm>

// ---- Positions ------------------------------------------------------------------

void TNodeIndex::Enter(TMapCommNode* node)
{
    const uint64_t key = Key(node->X, node->Y);
    auto& bucket = FBuckets[key];
    node->FIndexedAt = key;
    node->FBucket = &bucket;
    node->FSlot = static_cast<int>(bucket.size());
    bucket.push_back(node);
}

void TNodeIndex::Leave(TMapCommNode* node)
{
    if (!node->FBucket)
        return;
    auto& bucket = *node->FBucket;
    TMapCommNode* last = bucket.back();
    bucket[node->FSlot] = last;
    last->FSlot = node->FSlot;
    bucket.pop_back();
    if (bucket.empty())
        FBuckets.erase(node->FIndexedAt);
    node->FBucket = nullptr;
    node->FSlot = -1;
}

void TNodeIndex::Moved(TMapCommNode* node)
{
    if (node->FBucket && node->FIndexedAt == Key(node->X, node->Y))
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
