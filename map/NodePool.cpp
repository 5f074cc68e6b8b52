// The slabs that hold the nodes of a level set.
#include "map/MapComm.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define URBANO_NODES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define URBANO_NODES_FROM_HEAP 1
#endif
#endif

namespace {

// Nodes per slab: large enough that a load makes few, small enough that a
// level set of a handful of nodes keeps little unused.
constexpr size_t SlabNodes = 1024;

}  // namespace

TNodePool::~TNodePool()
{
    for (void* slab : FSlabs)
        ::operator delete(slab, std::align_val_t(alignof(TMapCommNode)));
}

void* TNodePool::Allocate()
{
#ifdef URBANO_NODES_FROM_HEAP
    return ::operator new(sizeof(TMapCommNode));
#else
    if (FFree) {
        TFreePlace* place = FFree;
        FFree = place->Next;
        return place;
    }
    if (FLeft == 0) {
        // The first slab of a set is small: most sets of a document hold few nodes.
        const size_t nodes = FSlabs.empty() ? 16 : SlabNodes;
        FSlabs.reserve(FSlabs.size() + 1);
        FNext = static_cast<char*>(
            ::operator new(nodes * sizeof(TMapCommNode), std::align_val_t(alignof(TMapCommNode))));
        FSlabs.push_back(FNext);
        FLeft = nodes;
    }
    void* place = FNext;
    FNext += sizeof(TMapCommNode);
    --FLeft;
    return place;
#endif
}

void TNodePool::Release(void* place) noexcept
{
#ifdef URBANO_NODES_FROM_HEAP
    ::operator delete(place);
#else
    TFreePlace* freed = static_cast<TFreePlace*>(place);
    freed->Next = FFree;
    FFree = freed;
#endif
}

void TNodeRelease::operator()(TMapCommNode* node) const noexcept
{
    node->~TMapCommNode();
    if (Pool)
        Pool->Release(node);
    else
        ::operator delete(node);
}
