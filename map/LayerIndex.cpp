#include "map/LayerIndex.h"

#include "map/MapComm.h"
#include "map/MapObject.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

namespace {

// Cell lists are ordered by the objects' positions in the layer.
template <class Entry>
bool Below(const Entry& a, int32_t position)
{
    return a.Position < position;
}

}  // namespace

template <>
int32_t TBoxIndex<TMapObject>::PositionOf(const TMapObject& object)
{
    return object.LayerPosition();
}

template <>
int32_t TBoxIndex<TMapComm>::PositionOf(const TMapComm& line)
{
    return line.Index();
}

template <class TItem>
TBoxIndex<TItem>::TBoxIndex(const std::vector<std::unique_ptr<TItem>>& objects)
{
    // Most objects lie in one cell of their grid: room for a cell each, and
    // a table that holds them at most half full, made once.
    FCells.reserve(objects.size());
    FCellKeys.reserve(objects.size());
    while (2 * objects.size() > FSlots.size())
        Grow();
    for (const auto& object : objects) {
        object->FIndexEntry = TLayerIndexEntry();
        Enter(object.get());
    }
}

// ---- Cells ----------------------------------------------------------------------

template <class TItem>
void TBoxIndex<TItem>::TEntryList::Insert(uint32_t at, const TEntry& entry)
{
    if (FSize == FCapacity) {
        const uint32_t capacity = 2 * FCapacity;
        auto* heap = new TEntry[capacity];
        std::copy(Data(), Data() + FSize, heap);
        if (FCapacity > Inline)
            delete[] FStore.Heap;
        FStore.Heap = heap;
        FCapacity = capacity;
    }
    TEntry* d = Data();
    std::copy_backward(d + at, d + FSize, d + FSize + 1);
    d[at] = entry;
    ++FSize;
}

template <class TItem>
void TBoxIndex<TItem>::TEntryList::Erase(uint32_t at)
{
    TEntry* d = Data();
    std::copy(d + at + 1, d + FSize, d + at);
    --FSize;
}

template <class TItem>
typename TBoxIndex<TItem>::TCellRange TBoxIndex<TItem>::CellsOf(const TLayerIndexEntry& box)
{
    TCellRange r;
    if (box.Width < 0 || box.Height < 0)
        return r;  // no point lies in such bounds
    // Queries are 32-bit points, so the parts beyond the 32-bit range never matter.
    constexpr int64_t maxCoord = std::numeric_limits<int32_t>::max();
    const int64_t x0 = box.X, y0 = box.Y;
    const int64_t x1 = std::min(x0 + box.Width, maxCoord);
    const int64_t y1 = std::min(y0 + box.Height, maxCoord);
    // Cells wider than the extent: at most two of them per axis.
    const auto extent = static_cast<uint64_t>(std::max(x1 - x0, y1 - y0));
    const int wanted = std::max(MinShift, static_cast<int>(std::bit_width(extent)));
    r.Level = (wanted - MinShift + 1) / 2;
    const int shift = ShiftOf(r.Level);
    r.X0 = x0 >> shift;
    r.X1 = x1 >> shift;
    r.Y0 = y0 >> shift;
    r.Y1 = y1 >> shift;
    return r;
}

template <class TItem>
uint64_t TBoxIndex<TItem>::Key(int level, int64_t cx, int64_t cy)
{
    // Cell coordinates of 32-bit points lie in -2^28 .. 2^28 - 1 on every grid:
    // 29 bits each once biased, the grid in the bits above.
    constexpr int64_t bias = int64_t(1) << (31 - MinShift);
    return (uint64_t(level) << 58) | (uint64_t(cx + bias) << 29) | uint64_t(cy + bias);
}

template <class TItem>
int32_t TBoxIndex<TItem>::Lookup(uint64_t key) const
{
    if (FSlots.empty())
        return -1;
    const size_t mask = FSlots.size() - 1;
    const uint32_t tag = TagOf(key);
    for (size_t i = Home(key); FSlots[i].Cell != 0; i = (i + 1) & mask)
        if (FSlots[i].Tag == tag && FCells[FSlots[i].Cell - 1].Key == key)
            return FSlots[i].Cell - 1;
    return -1;
}

template <class TItem>
void TBoxIndex<TItem>::Grow()
{
    const size_t size = FSlots.empty() ? 256 : 2 * FSlots.size();
    FSlots.assign(size, TSlot());
    FShift = 64 - std::countr_zero(size);
    for (size_t c = 0; c < FCells.size(); ++c) {
        if (FCells[c].Objects.Empty())
            continue;  // a free cell
        size_t i = Home(FCells[c].Key);
        while (FSlots[i].Cell != 0)
            i = (i + 1) & (size - 1);
        FSlots[i] = {TagOf(FCells[c].Key), int32_t(c + 1)};
    }
}

template <class TItem>
int32_t TBoxIndex<TItem>::FindOrMake(uint64_t key)
{
    if (2 * (FUsed + 1) > FSlots.size())
        Grow();
    const size_t mask = FSlots.size() - 1;
    const uint32_t tag = TagOf(key);
    size_t i = Home(key);
    for (; FSlots[i].Cell != 0; i = (i + 1) & mask)
        if (FSlots[i].Tag == tag && FCells[FSlots[i].Cell - 1].Key == key)
            return FSlots[i].Cell - 1;
    // The caller gives the new cell its first entry at once.
    int32_t c;
    if (FFreeCell >= 0) {
        c = FFreeCell;
        FFreeCell = static_cast<int32_t>(static_cast<int64_t>(FCells[c].Key));
    } else {
        c = int32_t(FCells.size());
        FCellKeys.push_back(key);
        try {
            FCells.emplace_back();
        } catch (...) {
            FCellKeys.pop_back();
            throw;
        }
    }
    FCells[c].Key = key;
    FCellKeys[size_t(c)] = key;
    FSlots[i] = {tag, c + 1};
    ++FUsed;
    return c;
}

// Allocates nothing, so that a deletion from the layer cannot fail half-way.
template <class TItem>
void TBoxIndex<TItem>::EraseCell(int32_t cell) noexcept
{
    const size_t mask = FSlots.size() - 1;
    size_t i = Home(FCells[cell].Key);
    while (FSlots[i].Cell != cell + 1)
        i = (i + 1) & mask;
    // Shift back the entries of the run after the freed slot that may move.
    for (size_t j = (i + 1) & mask; FSlots[j].Cell != 0; j = (j + 1) & mask) {
        const size_t home = Home(FCells[FSlots[j].Cell - 1].Key);
        // The entry at j may fill i unless its home lies cyclically in (i, j].
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            FSlots[i] = FSlots[j];
            i = j;
        }
    }
    FSlots[i] = TSlot();
    --FUsed;
    FCells[cell].Objects.Free();
    FCells[cell].Key = static_cast<uint64_t>(static_cast<int64_t>(FFreeCell));
    FCellKeys[size_t(cell)] = FreeKey;
    FFreeCell = cell;
}

// ---- Objects --------------------------------------------------------------------

template <class TItem>
void TBoxIndex<TItem>::Enter(TItem* object)
{
    TLayerIndexEntry& e = object->FIndexEntry;
    e.X = object->X;
    e.Y = object->Y;
    e.Width = object->Width;
    e.Height = object->Height;
    e.Entered = true;
    const TCellRange r = CellsOf(e);
    if (r.Level < 0) {
        FOdd.push_back(object);
        e.OddSlot = static_cast<int32_t>(FOdd.size() - 1);
        return;
    }
    const int32_t position = PositionOf(*object);
    constexpr int64_t maxCoord = std::numeric_limits<int32_t>::max();
    const TEntry entry{e.X,
                       e.Y,
                       int32_t(std::min(int64_t(e.X) + e.Width, maxCoord)),
                       int32_t(std::min(int64_t(e.Y) + e.Height, maxCoord)),
                       position,
                       object};
    for (int64_t cx = r.X0; cx <= r.X1; ++cx)
        for (int64_t cy = r.Y0; cy <= r.Y1; ++cy) {
            TEntryList& list = FCells[FindOrMake(Key(r.Level, cx, cy))].Objects;
            const TEntry* d = list.Data();
            const uint32_t n = list.Size();
            // Mostly appended: new objects come last.
            uint32_t at = n;
            if (n > 0 && d[n - 1].Position > position)
                at = uint32_t(std::lower_bound(d, d + n, position, Below<TEntry>) - d);
            list.Insert(at, entry);
        }
    if (FLevelObjects[r.Level]++ == 0)
        FLevels |= 1u << r.Level;
}

template <class TItem>
void TBoxIndex<TItem>::Leave(TItem* object) noexcept
{
    TLayerIndexEntry& e = object->FIndexEntry;
    if (!e.Entered)
        return;
    e.Entered = false;
    if (e.OddSlot >= 0) {
        // The last one takes its place.
        TItem* last = FOdd.back();
        FOdd[e.OddSlot] = last;
        last->FIndexEntry.OddSlot = e.OddSlot;
        FOdd.pop_back();
        e.OddSlot = -1;
        return;
    }
    const TCellRange r = CellsOf(e);
    if (r.Level < 0)
        return;
    const int32_t position = PositionOf(*object);
    for (int64_t cx = r.X0; cx <= r.X1; ++cx)
        for (int64_t cy = r.Y0; cy <= r.Y1; ++cy) {
            const int32_t c = Lookup(Key(r.Level, cx, cy));
            if (c < 0)
                continue;
            TEntryList& list = FCells[c].Objects;
            const TEntry* d = list.Data();
            const TEntry* end = d + list.Size();
            const TEntry* at = end;
            if (!FRenumbered)
                at = std::lower_bound(d, end, position, Below<TEntry>);
            if (at == end || at->Object != object)
                at = std::find_if(d, end, [object](const TEntry& t) { return t.Object == object; });
            if (at != end)
                list.Erase(uint32_t(at - d));
            if (list.Empty())
                EraseCell(c);
        }
    if (--FLevelObjects[r.Level] == 0)
        FLevels &= ~(1u << r.Level);
}

template <class TItem>
void TBoxIndex<TItem>::Touch(TItem* object) noexcept
{
    TLayerIndexEntry& e = object->FIndexEntry;
    if (e.PendingSlot >= 0)
        return;
    try {
        FPending.push_back(object);
    } catch (const std::bad_alloc&) {
        FLost = true;
        return;
    }
    e.PendingSlot = static_cast<int32_t>(FPending.size() - 1);
}

template <class TItem>
void TBoxIndex<TItem>::Remove(TItem* object) noexcept
{
    TLayerIndexEntry& e = object->FIndexEntry;
    if (e.PendingSlot >= 0) {
        FPending[e.PendingSlot] = nullptr;
        e.PendingSlot = -1;
    }
    Leave(object);
}

template <class TItem>
void TBoxIndex<TItem>::TakePositions()
{
    for (TCell& cell : FCells) {
        TEntry* d = cell.Objects.Data();
        for (uint32_t i = 0; i < cell.Objects.Size(); ++i)
            d[i].Position = PositionOf(*d[i].Object);
    }
    FRenumbered = false;
}

template <class TItem>
void TBoxIndex<TItem>::Flush()
{
    // Renumbering keeps the order, so the lists stay sorted.
    if (FRenumbered)
        TakePositions();
    for (TItem* object : FPending) {
        if (!object)
            continue;
        TLayerIndexEntry& e = object->FIndexEntry;
        e.PendingSlot = -1;
        if (e.Entered && e.X == object->X && e.Y == object->Y && e.Width == object->Width &&
            e.Height == object->Height)
            continue;
        Leave(object);
        Enter(object);
    }
    FPending.clear();
}

// ---- Query ------------------------------------------------------------------------

template <class TItem>
int TBoxIndex<TItem>::Find(int32_t x, int32_t y, bool lowest)
{
    Flush();
    // In the cell under the point of every grid that holds objects, the
    // entries not yet tried are [Begin, End); the next one to try, when there
    // is one, is the highest of them whose bounds hold the point (End - 1),
    // or with `lowest` the lowest of them (Begin).
    struct TCursor {
        const TEntry* Begin;
        const TEntry* End;
    };
    TCursor cursors[LevelCount];
    int n = 0;
    const auto next = [lowest](const TCursor& c) -> const TEntry& {
        return lowest ? c.Begin[0] : c.End[-1];
    };
    const auto pass = [lowest](TCursor& c) {
        if (lowest)
            ++c.Begin;
        else
            --c.End;
    };
    const auto seek = [&](TCursor& c) {
        while (c.End != c.Begin) {
            const TEntry& e = next(c);
            if (x >= e.X0 && x <= e.X1 && y >= e.Y0 && y <= e.Y1)
                return;
            pass(c);
        }
    };
    for (uint32_t levels = FLevels; levels != 0; levels &= levels - 1) {
        const int level = std::countr_zero(levels);
        const int shift = ShiftOf(level);
        const int32_t cell = Lookup(Key(level, int64_t(x) >> shift, int64_t(y) >> shift));
        if (cell >= 0) {
            const TEntryList& list = FCells[cell].Objects;
            TCursor c{list.Data(), list.Data() + list.Size()};
            seek(c);
            if (c.End != c.Begin)
                cursors[n++] = c;
        }
    }
    // Merged from the top down (or the bottom up); an object lies in one grid
    // only, so none is tried twice.
    for (;;) {
        int best = -1;
        int32_t bestPosition = -1;
        for (int i = 0; i < n; ++i) {
            if (cursors[i].End == cursors[i].Begin)
                continue;
            const int32_t p = next(cursors[i]).Position;
            if (best < 0 || (lowest ? p < bestPosition : p > bestPosition)) {
                bestPosition = p;
                best = i;
            }
        }
        if (best < 0)
            return -1;
        TCursor& c = cursors[best];
        if (next(c).Object->HitTest(x, y))
            return bestPosition;
        pass(c);
        seek(c);
    }
}

template <class TItem>
bool TBoxIndex<TItem>::InView(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                              std::vector<int32_t>& positions)
{
    constexpr int64_t minCoord = std::numeric_limits<int32_t>::min();
    constexpr int64_t maxCoord = std::numeric_limits<int32_t>::max();
    // The cells keep right and bottom edges cut at the 32-bit range, which
    // answers X + Width >= x0 truly only for x0 within it.
    if (x0 > maxCoord || y0 > maxCoord)
        return false;
    if (x1 < minCoord || y1 < minCoord)
        return true;  // every object starts at or after the 32-bit minimum
    Flush();
    const size_t start = positions.size();

    // The cells to look at: those the view covers. With x1 < x0 an object
    // passes only when it spans x1..x0, so the cells of that span hold it.
    const int64_t lowX = std::max(std::min(x0, x1), minCoord);
    const int64_t highX = std::min(std::max(x0, x1), maxCoord);
    const int64_t lowY = std::max(std::min(y0, y1), minCoord);
    const int64_t highY = std::min(std::max(y0, y1), maxCoord);
    TCellRange ranges[LevelCount];
    uint32_t scanned = 0;  // grids whose covered cells outnumber the cells held: read every cell
    for (uint32_t levels = FLevels; levels != 0; levels &= levels - 1) {
        const int level = std::countr_zero(levels);
        const int shift = ShiftOf(level);
        TCellRange& r = ranges[level];
        r.Level = level;
        r.X0 = lowX >> shift;
        r.X1 = highX >> shift;
        r.Y0 = lowY >> shift;
        r.Y1 = highY >> shift;
        const auto covered = uint64_t(r.X1 - r.X0 + 1) * uint64_t(r.Y1 - r.Y0 + 1);
        if (covered > FCells.size() / 4)
            scanned |= 1u << level;
    }

    // An object lying in several of the cells is taken in the first of them
    // that the view covers.
    const auto take = [&](const TCellRange& r, int64_t cx, int64_t cy, const TEntryList& list) {
        const int shift = ShiftOf(r.Level);
        const TEntry* d = list.Data();
        for (uint32_t i = 0; i < list.Size(); ++i) {
            const TEntry& e = d[i];
            if (e.X0 > x1 || e.X1 < x0 || e.Y0 > y1 || e.Y1 < y0)
                continue;
            if (std::max(int64_t(e.X0) >> shift, r.X0) != cx ||
                std::max(int64_t(e.Y0) >> shift, r.Y0) != cy)
                continue;
            positions.push_back(e.Position);
        }
    };
    if (scanned != 0) {
        constexpr uint64_t mask = (uint64_t(1) << 29) - 1;
        constexpr int64_t bias = int64_t(1) << (31 - MinShift);
        // The keys alone are read for every cell, the cells only in the view.
        for (size_t c = 0; c < FCellKeys.size(); ++c) {
            const uint64_t key = FCellKeys[c];
            const int level = int(key >> 58);  // past the grids for a free cell
            if (level >= LevelCount || !(scanned & (1u << level)))
                continue;
            const TCellRange& r = ranges[level];
            const int64_t cx = int64_t((key >> 29) & mask) - bias;
            const int64_t cy = int64_t(key & mask) - bias;
            if (cx >= r.X0 && cx <= r.X1 && cy >= r.Y0 && cy <= r.Y1)
                take(r, cx, cy, FCells[c].Objects);
        }
    }
    for (uint32_t levels = FLevels & ~scanned; levels != 0; levels &= levels - 1) {
        const TCellRange& r = ranges[std::countr_zero(levels)];
        for (int64_t cx = r.X0; cx <= r.X1; ++cx)
            for (int64_t cy = r.Y0; cy <= r.Y1; ++cy) {
                const int32_t cell = Lookup(Key(r.Level, cx, cy));
                if (cell >= 0)
                    take(r, cx, cy, FCells[cell].Objects);
            }
    }
    for (TItem* object : FOdd) {
        const TLayerIndexEntry& e = object->FIndexEntry;
        if (e.X <= x1 && int64_t(e.X) + e.Width >= x0 && e.Y <= y1 && int64_t(e.Y) + e.Height >= y0)
            positions.push_back(PositionOf(*object));
    }

    // Into layer order: a sort for a few, a bit per object for many.
    const auto first = positions.begin() + static_cast<std::ptrdiff_t>(start);
    const size_t n = positions.size() - start;
    const int32_t top = n == 0 ? 0 : *std::max_element(first, positions.end());
    if (n < 4096 || n < size_t(top) / 32) {
        std::sort(first, positions.end());
        return true;
    }
    std::vector<uint64_t> bits(size_t(top) / 64 + 1, 0);
    for (auto p = first; p != positions.end(); ++p)
        bits[size_t(*p) / 64] |= uint64_t(1) << (*p % 64);
    auto out = first;
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint64_t b = bits[w]; b != 0; b &= b - 1)
            *out++ = int32_t(w * 64 + size_t(std::countr_zero(b)));
    return true;
}

template class TBoxIndex<TMapObject>;
template class TBoxIndex<TMapComm>;
