// The slabs that hold the nodes of a level set.
#include "map/MapComm.h"

#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define URBANO_NODES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define URBANO_NODES_FROM_HEAP 1
#endif
#endif

namespace {

// Slabs grow with the set: the first holds 16 nodes (most sets of a document
// hold few), the next 1024, and from the third on each is one large page of
// 2 MiB, aligned to it, so that a large map is touched a large page at a time
// instead of 4 KiB at a time.
constexpr size_t LargePage = 2u << 20;
size_t SlabBytes(size_t made)
{
    return made == 0   ? 16 * sizeof(TMapCommNode)
           : made == 1 ? 1024 * sizeof(TMapCommNode)
                       : LargePage;
}
std::align_val_t SlabAlignment(size_t made)
{
    return std::align_val_t(made < 2 ? alignof(TMapCommNode) : LargePage);
}

}  // namespace

TNodePool::~TNodePool()
{
    for (size_t s = 0; s < FSlabs.size(); ++s)
        ::operator delete(FSlabs[s], SlabAlignment(s));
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
        const size_t made = FSlabs.size();
        const size_t bytes = SlabBytes(made);
        FSlabs.reserve(made + 1);
        FNext = static_cast<char*>(::operator new(bytes, SlabAlignment(made)));
#ifdef __linux__
        if (bytes == LargePage)
            madvise(FNext, bytes, MADV_HUGEPAGE);
#endif
        FSlabs.push_back(FNext);
        FLeft = bytes / sizeof(TMapCommNode);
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
    TNodePool* pool = node->LevelSet ? &node->LevelSet->FNodePool : nullptr;
    node->~TMapCommNode();
    if (pool)
        pool->Release(node);
    else
        ::operator delete(node);
}
