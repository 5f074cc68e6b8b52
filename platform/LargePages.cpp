/*
 * Allocation and release each choose between the plain and the page-aligned heap operators by the
 * byte count alone; no record is kept.
 */
#include "platform/LargePages.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr size_t LargePage = size_t(2) << 20;
constexpr size_t Threshold = size_t(4) << 20;

}  // namespace

void* AllocateLarge(size_t bytes)
{
    if (bytes < Threshold)
        return ::operator new(bytes);
    // Rounds up to whole pages: 5 MiB becomes 6 MiB, 4 MiB stays.
    const size_t rounded = (bytes + LargePage - 1) & ~(LargePage - 1);
    void* place = ::operator new(rounded, std::align_val_t(LargePage));
#ifdef __linux__
    madvise(place, rounded, MADV_HUGEPAGE);  // a hint: without large pages it still works
#endif
    return place;
}

void FreeLarge(void* place, size_t bytes) noexcept
{
    // Must be the size given to AllocateLarge, since the form of delete has to match that of new.
    if (bytes < Threshold)
        ::operator delete(place);
    else
        ::operator delete(place, std::align_val_t(LargePage));
}
