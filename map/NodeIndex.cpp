// The two indices of a level set: node positions and link holders.
#include "map/MapComm.h"

#include <algorithm>

// ---- Positions ------------------------------------------------------------------

void TNodeIndex::Enter(TMapCommNode* node)
{
    const uint64_t key = Key(node->X, node->Y);
    auto& bucket = FBuckets[key];
    node->FIndexedAt = key;
    node->FSlot = static_cast<int>(bucket.size());
    bucket.push_back(node);
}

void TNodeIndex::Leave(TMapCommNode* node)
{
    if (node->FSlot < 0)
        return;
    auto it = FBuckets.find(node->FIndexedAt);
    if (it != FBuckets.end()) {
        auto& bucket = it->second;
        TMapCommNode* last = bucket.back();
        bucket[node->FSlot] = last;
        last->FSlot = node->FSlot;
        bucket.pop_back();
        if (bucket.empty())
            FBuckets.erase(it);
    }
    node->FSlot = -1;
}

void TNodeIndex::Moved(TMapCommNode* node)
{
    if (node->FSlot >= 0 && node->FIndexedAt == Key(node->X, node->Y))
        return;
    Leave(node);
    Enter(node);
}

const std::vector<TMapCommNode*>* TNodeIndex::At(int32_t x, int32_t y) const
{
    const auto it = FBuckets.find(Key(x, y));
    return it == FBuckets.end() ? nullptr : &it->second;
}

// ---- Link holders --------------------------------------------------------------

size_t TLinkIndex::TKeyHash::operator()(const TCommLink& k) const noexcept
{
    uint64_t h = uint64_t(uint32_t(k.Level)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(k.Line)) + 0x7F4A7C15ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull >> 17);
}

void TLinkIndex::Added(TMapCommNode* holder, const TCommLink& link)
{
    if (FValid)
        FHolders[link].push_back(holder);
}

void TLinkIndex::Removed(TMapCommNode* holder, const TCommLink& link)
{
    if (!FValid)
        return;
    auto it = FHolders.find(link);
    if (it == FHolders.end())
        return;
    auto& holders = it->second;
    const auto at = std::find(holders.begin(), holders.end(), holder);
    if (at != holders.end()) {
        *at = holders.back();
        holders.pop_back();
    }
    if (holders.empty())
        FHolders.erase(it);
}

void TLinkIndex::Rebuild(const TMapCommLevels& levels)
{
    FHolders.clear();
    FValid = true;
    levels.ForEachNode([&](TMapCommNode& node) {
        for (int i = 0; i < node.LinkCount(); ++i)
            FHolders[*node.GetLink(i)].push_back(&node);
    });
}

const std::vector<TMapCommNode*>* TLinkIndex::Holders(int32_t level, int32_t line) const
{
    const auto it = FHolders.find(TCommLink{level, line, 0, 0});
    return it == FHolders.end() ? nullptr : &it->second;
}
