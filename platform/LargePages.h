#pragma once
// Memory for the large tables of the indices (millions of slots read in no
// order): from a size of 4 MiB on it is taken in whole 2 MiB pages that the
// system is asked to back with large pages, so that a lookup does not also
// miss the address translation and filling the table takes a few page faults
// instead of thousands. Smaller blocks come from the heap as usual.

#include <cstddef>
#include <new>
#include <vector>

void* AllocateLarge(size_t bytes);
void FreeLarge(void* place, size_t bytes) noexcept;

// A standard allocator over AllocateLarge, for std::vector.
template <class T>
struct TLargePageAllocator {
    using value_type = T;
    TLargePageAllocator() = default;
    template <class U>
    TLargePageAllocator(const TLargePageAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TLargePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A vector of a large table.
template <class T>
using TLargeVector = std::vector<T, TLargePageAllocator<T>>;
