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

template <class TItem>
void TBoxIndex<TItem>::SortByKey(std::vector<TKeyed>& keyed, std::vector<TKeyed>& buffer)
{
    // Least significant digit first, 11 bits a pass, passing over the digits
    // in which no two keys differ.
    if (keyed.empty())
        return;
    uint64_t differ = 0;
    for (const TKeyed& k : keyed)
        differ |= k.Key ^ keyed[0].Key;
    constexpr int digit = 11;
    constexpr size_t buckets = size_t(1) << digit;
    std::vector<size_t> start(buckets);
    for (int shift = 0; shift < 64 && (differ >> shift) != 0; shift += digit) {
        if (((differ >> shift) & (buckets - 1)) == 0)
            continue;
        std::fill(start.begin(), start.end(), 0);
        for (const TKeyed& k : keyed)
            ++start[(k.Key >> shift) & (buckets - 1)];
        size_t sum = 0;
        for (size_t& s : start)
            sum += std::exchange(s, sum);
        for (const TKeyed& k : keyed)
            buffer[start[(k.Key >> shift) & (buckets - 1)]++] = k;
        keyed.swap(buffer);
    }
}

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
    FFree.fill(NoPlace);
    // Built for the whole layer at once, every array made to measure: each
    // object is read once, its entry and the keys of its cells listed, the
    // keys sorted, and the entries laid into the cells in that order.
    std::vector<TEntry> entries;
    entries.reserve(objects.size());
    size_t covers = 0;
    for (const auto& object : objects) {
        object->FIndexEntry = TLayerIndexEntry();
        const TCellRange r = Take(object.get());
        if (r.Level < 0)
            continue;
        entries.push_back(EntryOf(object.get()));
        covers += size_t((r.X1 - r.X0 + 1) * (r.Y1 - r.Y0 + 1));
        if (FGrids[size_t(r.Level)].Objects++ == 0)
            FLevels |= 1u << r.Level;
    }
    std::vector<TKeyed> keyed, buffer;
    keyed.reserve(covers);
    for (size_t item = 0; item < entries.size(); ++item) {
        const TEntry& e = entries[item];
        const TCellRange r = CellsOf(e.X0, e.Y0, e.X1, e.Y1);
        for (int64_t cx = r.X0; cx <= r.X1; ++cx)
            for (int64_t cy = r.Y0; cy <= r.Y1; ++cy)
                keyed.push_back({uint64_t(r.Level) << ClassShift | Key(cx, cy), uint32_t(item)});
    }
    // By grid, then by key; the entries of a cell stay in layer order.
    buffer.resize(keyed.size());
    SortByKey(keyed, buffer);
    std::vector<TKeyed>().swap(buffer);

    // Every cell gets a place of the next power of two (its class) at or
    // above its count.
    const auto runEnd = [&](size_t i) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].Key == keyed[i].Key)
            ++j;
        return j;
    };
    std::array<size_t, LevelCount> cells{};
    uint64_t total = 0;
    for (size_t i = 0, j = 0; i < keyed.size(); i = j) {
        j = runEnd(i);
        ++cells[size_t(keyed[i].Key >> ClassShift)];
        if (j - i > 1)
            total += std::bit_ceil(uint64_t(j - i));
    }
    if (total > std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    for (int level = 0; level < LevelCount; ++level)
        FGrids[size_t(level)].Cells.reserve(cells[size_t(level)]);
    FEntries.resize(size_t(total));
    FAllocated = size_t(total);
    uint32_t offset = 0;
    for (size_t i = 0, j = 0; i < keyed.size(); i = j) {
        j = runEnd(i);
        const auto count = uint32_t(j - i);
        const int cls = std::bit_width(count - 1);
        std::vector<TCell>& grid = FGrids[size_t(keyed[i].Key >> ClassShift)].Cells;
        grid.push_back({(keyed[i].Key & KeyMask) | uint64_t(cls) << ClassShift, offset, count});
        TEntry* d = Data(grid.back());
        for (size_t k = i; k < j; ++k)
            d[k - i] = entries[keyed[k].Item];
        offset += uint32_t(PlaceOf(grid.back()));
    }
    for (TGrid& g : FGrids) {
        g.Sorted = g.Used = g.Cells.size();
        if (g.Used > 0)
            Rehash(g, 2 * g.Used + 16);
    }
}

// ---- Cells ----------------------------------------------------------------------

template <class TItem>
typename TBoxIndex<TItem>::TCellRange TBoxIndex<TItem>::CellsOf(const TLayerIndexEntry& box)
{
    TCellRange r;
    if (box.Width < 0 || box.Height < 0)
        return r;  // no point lies in such bounds
    // Queries are 32-bit points, so the parts beyond the 32-bit range never matter.
    constexpr int64_t maxCoord = std::numeric_limits<int32_t>::max();
    const int64_t x0 = box.X, y0 = box.Y;
    return CellsOf(x0, y0, std::min(x0 + box.Width, maxCoord), std::min(y0 + box.Height, maxCoord));
}

template <class TItem>
typename TBoxIndex<TItem>::TCellRange TBoxIndex<TItem>::CellsOf(int64_t x0, int64_t y0, int64_t x1,
                                                                int64_t y1)
{
    TCellRange r;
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
uint64_t TBoxIndex<TItem>::Key(int64_t cx, int64_t cy)
{
    // Cell coordinates of 32-bit points lie in -2^28 .. 2^28 - 1 on every grid:
    // 29 bits each once biased.
    constexpr int64_t bias = int64_t(1) << (31 - MinShift);
    return (uint64_t(cx + bias) << 29) | uint64_t(cy + bias);
}

template <class TItem>
size_t TBoxIndex<TItem>::Probe(const TGrid& grid, uint64_t key)
{
    if (grid.Used == 0)
        return None;
    const size_t n = grid.Slots.size();
    const uint32_t tag = TagOf(key);
    for (size_t i = Home(tag, n);; i = i + 1 == n ? 0 : i + 1) {
        const TSlot& slot = grid.Slots[i];
        if (slot.Cell == 0)
            return None;
        if (slot.Tag == tag && (grid.Cells[slot.Cell - 1].Key & KeyMask) == key)
            return i;
    }
}

template <class TItem>
void TBoxIndex<TItem>::Rehash(TGrid& grid, size_t size)
{
    std::vector<TSlot> places(size);
    for (size_t c = 0; c < grid.Cells.size(); ++c) {
        if (grid.Cells[c].Size == 0)
            continue;  // a hole
        const uint32_t tag = TagOf(grid.Cells[c].Key & KeyMask);
        size_t i = Home(tag, size);
        while (places[i].Cell != 0)
            i = i + 1 == size ? 0 : i + 1;
        places[i] = {tag, uint32_t(c + 1)};
    }
    grid.Slots.swap(places);
}

template <class TItem>
void TBoxIndex<TItem>::Sort(TGrid& grid)
{
    std::vector<TCell> cells;
    cells.reserve(grid.Used + grid.Used / 2 + 16);
    for (const TCell& cell : grid.Cells)
        if (cell.Size != 0)
            cells.push_back(cell);
    std::sort(cells.begin(), cells.end(),
              [](const TCell& a, const TCell& b) { return (a.Key & KeyMask) < (b.Key & KeyMask); });
    std::vector<TSlot> places;
    places.swap(grid.Slots);
    grid.Cells.swap(cells);
    try {
        Rehash(grid, 2 * grid.Used + 16);
    } catch (...) {
        grid.Cells.swap(cells);
        grid.Slots.swap(places);
        throw;
    }
    grid.Sorted = grid.Cells.size();
    grid.Holes = 0;
}

template <class TItem>
uint32_t TBoxIndex<TItem>::MakePlace(uint64_t capacity)
{
    const int cls = std::countr_zero(capacity);
    if (FFree[size_t(cls)] != NoPlace) {
        const uint32_t offset = FFree[size_t(cls)];
        FFree[size_t(cls)] = static_cast<uint32_t>(FEntries[offset].Position);
        return offset;
    }
    // Free room far beyond the places in use is given back.
    if (FEntries.size() - FAllocated > 2 * FAllocated + 4096)
        Compact();
    const size_t offset = FEntries.size();
    if (offset + capacity > std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    FEntries.resize(offset + size_t(capacity));
    return uint32_t(offset);
}

template <class TItem>
void TBoxIndex<TItem>::FreePlace(const TCell& cell) noexcept
{
    const auto cls = size_t(cell.Key >> ClassShift);
    if (cls == 0)
        return;  // the entry lies in the cell
    FEntries[cell.Offset].Position = static_cast<int32_t>(FFree[cls]);
    FFree[cls] = cell.Offset;
}

template <class TItem>
void TBoxIndex<TItem>::Compact()
{
    std::vector<TEntry> entries;
    entries.reserve(FAllocated + FAllocated / 2 + 64);
    // Nothing below allocates.
    for (TGrid& g : FGrids)
        for (TCell& cell : g.Cells) {
            if (cell.Size == 0 || PlaceOf(cell) == 0)
                continue;
            const size_t at = entries.size();
            entries.insert(entries.end(), FEntries.begin() + cell.Offset,
                           FEntries.begin() + cell.Offset + cell.Size);
            entries.resize(at + PlaceOf(cell));
            cell.Offset = uint32_t(at);
        }
    FEntries.swap(entries);
    FFree.fill(NoPlace);
}

template <class TItem>
typename TBoxIndex<TItem>::TCell& TBoxIndex<TItem>::FindOrMake(TGrid& grid, uint64_t key)
{
    // Laid out anew once the holes outgrow the cells (views sort the
    // unordered cells when they outgrow the rest).
    if (grid.Holes > grid.Used / 2 + 16)
        Sort(grid);
    if (5 * (grid.Used + 1) > 3 * grid.Slots.size())
        Rehash(grid, std::max<size_t>(16, 2 * grid.Slots.size()));
    const size_t n = grid.Slots.size();
    const uint32_t tag = TagOf(key);
    size_t i = Home(tag, n);
    for (; grid.Slots[i].Cell != 0; i = i + 1 == n ? 0 : i + 1) {
        TCell& cell = grid.Cells[grid.Slots[i].Cell - 1];
        if (grid.Slots[i].Tag == tag && (cell.Key & KeyMask) == key)
            return cell;
    }
    if (grid.Cells.size() >= std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    // The caller gives the new cell its first entry at once, in the cell.
    grid.Cells.push_back({key, 0, 0});
    ++grid.Used;
    grid.Slots[i] = {tag, uint32_t(grid.Cells.size())};
    return grid.Cells.back();
}

template <class TItem>
void TBoxIndex<TItem>::Insert(TCell& cell, uint32_t at, const TEntry& entry)
{
    const uint64_t capacity = CapacityOf(cell);
    if (cell.Size == capacity) {
        // Moved to a place twice as large at the end.
        const uint32_t offset = MakePlace(2 * capacity);
        std::copy_n(Data(cell), cell.Size, FEntries.begin() + offset);
        FreePlace(cell);
        FAllocated += size_t(2 * capacity - PlaceOf(cell));
        cell.Offset = offset;
        cell.Key += uint64_t(1) << ClassShift;
    }
    TEntry* d = Data(cell);
    std::copy_backward(d + at, d + cell.Size, d + cell.Size + 1);
    d[at] = entry;
    ++cell.Size;
}

// Allocates nothing, so that a deletion from the layer cannot fail half-way.
template <class TItem>
void TBoxIndex<TItem>::EraseCell(TGrid& grid, size_t place) noexcept
{
    const TCell& cell = grid.Cells[grid.Slots[place].Cell - 1];
    FAllocated -= size_t(PlaceOf(cell));
    FreePlace(cell);
    ++grid.Holes;
    --grid.Used;
    const size_t n = grid.Slots.size();
    size_t i = place;
    // Shift back the places of the run after the freed place that may move.
    for (size_t j = i + 1 == n ? 0 : i + 1; grid.Slots[j].Cell != 0; j = j + 1 == n ? 0 : j + 1) {
        const size_t home = Home(grid.Slots[j].Tag, n);
        // The slot at j may fill i unless its home lies cyclically in (i, j].
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            grid.Slots[i] = grid.Slots[j];
            i = j;
        }
    }
    grid.Slots[i] = TSlot();
    // Holes at the end of the unordered cells go at once.
    while (grid.Cells.size() > grid.Sorted && grid.Cells.back().Size == 0) {
        grid.Cells.pop_back();
        --grid.Holes;
    }
}

// ---- Objects --------------------------------------------------------------------

template <class TItem>
typename TBoxIndex<TItem>::TCellRange TBoxIndex<TItem>::Take(TItem* object)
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
    }
    return r;
}

template <class TItem>
typename TBoxIndex<TItem>::TEntry TBoxIndex<TItem>::EntryOf(TItem* object) const
{
    const TLayerIndexEntry& e = object->FIndexEntry;
    constexpr int64_t maxCoord = std::numeric_limits<int32_t>::max();
    return {e.X,
            e.Y,
            int32_t(std::min(int64_t(e.X) + e.Width, maxCoord)),
            int32_t(std::min(int64_t(e.Y) + e.Height, maxCoord)),
            PositionOf(*object),
            object};
}

template <class TItem>
void TBoxIndex<TItem>::Enter(TItem* object)
{
    const TCellRange r = Take(object);
    if (r.Level < 0)
        return;
    const TEntry entry = EntryOf(object);
    const int32_t position = entry.Position;
    TGrid& g = FGrids[size_t(r.Level)];
    for (int64_t cx = r.X0; cx <= r.X1; ++cx)
        for (int64_t cy = r.Y0; cy <= r.Y1; ++cy) {
            TCell& cell = FindOrMake(g, Key(cx, cy));
            const TEntry* d = Data(cell);
            const uint32_t n = cell.Size;
            // Mostly appended: new objects come last.
            uint32_t at = n;
            if (n > 0 && d[n - 1].Position > position)
                at = uint32_t(std::lower_bound(d, d + n, position, Below<TEntry>) - d);
            Insert(cell, at, entry);
        }
    if (g.Objects++ == 0)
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
    TGrid& g = FGrids[size_t(r.Level)];
    for (int64_t cx = r.X0; cx <= r.X1; ++cx)
        for (int64_t cy = r.Y0; cy <= r.Y1; ++cy) {
            const size_t place = Probe(g, Key(cx, cy));
            if (place == None)
                continue;
            TCell& cell = g.Cells[g.Slots[place].Cell - 1];
            TEntry* d = Data(cell);
            TEntry* end = d + cell.Size;
            TEntry* at = end;
            if (!FRenumbered)
                at = std::lower_bound(d, end, position, Below<TEntry>);
            if (at == end || at->Object != object)
                at = std::find_if(d, end, [object](const TEntry& t) { return t.Object == object; });
            if (at != end) {
                std::copy(at + 1, end, at);
                --cell.Size;
            }
            if (cell.Size == 0)
                EraseCell(g, place);
        }
    if (--g.Objects == 0)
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
    for (TGrid& g : FGrids)
        for (TCell& cell : g.Cells) {
            TEntry* d = Data(cell);
            for (uint32_t i = 0; i < cell.Size; ++i)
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
        const TGrid& g = FGrids[size_t(level)];
        const size_t place = Probe(g, Key(int64_t(x) >> shift, int64_t(y) >> shift));
        if (place != None) {
            const TCell& cell = g.Cells[g.Slots[place].Cell - 1];
            const TEntry* d = Data(cell);
            TCursor c{d, d + cell.Size};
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
    // An object lying in several of the cells is taken in the first of them
    // that the view covers.
    const auto take = [&](const TCellRange& r, const TCell& cell) {
        constexpr uint64_t mask = (uint64_t(1) << 29) - 1;
        constexpr int64_t bias = int64_t(1) << (31 - MinShift);
        const int64_t cx = int64_t((cell.Key >> 29) & mask) - bias;
        const int64_t cy = int64_t(cell.Key & mask) - bias;
        const int shift = ShiftOf(r.Level);
        const TEntry* d = Data(cell);
        for (uint32_t i = 0; i < cell.Size; ++i) {
            const TEntry& e = d[i];
            if (e.X0 > x1 || e.X1 < x0 || e.Y0 > y1 || e.Y1 < y0)
                continue;
            if (std::max(int64_t(e.X0) >> shift, r.X0) != cx ||
                std::max(int64_t(e.Y0) >> shift, r.Y0) != cy)
                continue;
            positions.push_back(e.Position);
        }
    };
    for (uint32_t levels = FLevels; levels != 0; levels &= levels - 1) {
        const int level = std::countr_zero(levels);
        const int shift = ShiftOf(level);
        TCellRange r;
        r.Level = level;
        r.X0 = lowX >> shift;
        r.X1 = highX >> shift;
        r.Y0 = lowY >> shift;
        r.Y1 = highY >> shift;
        TGrid& g = FGrids[size_t(level)];
        if (g.Cells.size() - g.Sorted > g.Sorted + 256)
            Sort(g);
        // The ordered cells of the view's columns, and the unordered ones.
        constexpr int64_t bias = int64_t(1) << (31 - MinShift);
        const auto before = [](const TCell& cell, uint64_t key) {
            return (cell.Key & KeyMask) < key;
        };
        const TCell* sorted = g.Cells.data();
        const TCell* low = std::lower_bound(sorted, sorted + g.Sorted, Key(r.X0, -bias), before);
        const TCell* high = std::lower_bound(low, sorted + g.Sorted, Key(r.X1 + 1, -bias), before);
        const TCell* unordered = sorted + g.Sorted;
        const TCell* end = sorted + g.Cells.size();
        // Reading a cell in turn costs a small part of looking one up.
        const auto covered = uint64_t(r.X1 - r.X0 + 1) * uint64_t(r.Y1 - r.Y0 + 1);
        if (covered > uint64_t((high - low) + (end - unordered)) / 4) {
            for (const TCell* cell = low; cell != high; ++cell) {
                const int64_t cy = int64_t(cell->Key & ((uint64_t(1) << 29) - 1)) - bias;
                if (cell->Size != 0 && cy >= r.Y0 && cy <= r.Y1)
                    take(r, *cell);
            }
            for (const TCell* cell = unordered; cell != end; ++cell) {
                const int64_t cx = int64_t((cell->Key >> 29) & ((uint64_t(1) << 29) - 1)) - bias;
                const int64_t cy = int64_t(cell->Key & ((uint64_t(1) << 29) - 1)) - bias;
                if (cell->Size != 0 && cx >= r.X0 && cx <= r.X1 && cy >= r.Y0 && cy <= r.Y1)
                    take(r, *cell);
            }
            continue;
        }
        for (int64_t cx = r.X0; cx <= r.X1; ++cx)
            for (int64_t cy = r.Y0; cy <= r.Y1; ++cy) {
                const size_t place = Probe(g, Key(cx, cy));
                if (place != None)
                    take(r, g.Cells[g.Slots[place].Cell - 1]);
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
