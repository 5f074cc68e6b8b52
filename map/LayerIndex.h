#pragma once
// The spatial index of a list of boxed items (the objects of a layer, the
// lines of a network level): for a point, the items whose bounds may hold it,
// in list order, so that the topmost (or first) item under the point is found
// by hit-testing a few candidates instead of every item.
//
// An item is hit only inside its bounds (X..X+Width, Y..Y+Height,
// inclusive), so the bounds are all the index keeps. They live in a hierarchy
// of uniform grids whose cells are 8, 32, 128, ... 2^33 map units wide; an
// object enters the finest grid whose cells are larger than its extent, and
// so lies in at most 2 x 2 of its cells. Each grid keeps its cells in an
// array, in key order when the index is built for a whole layer, and finds
// them through a small hash table of its own; the lists of entries of the
// cells lie side by side in one array, made to measure at that build. A
// query looks at one cell of every grid that holds objects and merges their
// lists, which are kept ordered by the objects' positions in the layer, from
// the top down until the first hit. A view query (drawing) looks at the cells
// of every grid that the view covers and yields the objects whose bounds meet
// it in layer order.
//
// Objects whose bounds change are re-entered lazily: they are noted (Touch)
// and re-entered at the next query.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TMapComm;
class TMapObject;

// What the index holds about one item, kept on the item.
struct TLayerIndexEntry {
    // The bounds the object was entered with (map units).
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    // The object lies in the cells these bounds give.
    bool Entered = false;
    // Place in the list of objects to re-enter; -1 none.
    int32_t PendingSlot = -1;
    // Place in the list of objects with a negative width or height; -1 none.
    int32_t OddSlot = -1;
};

// An item (TMapObject, TMapComm) has the bounds X, Y, Width, Height, a
// HitTest(x, y) that holds only inside them, and an FIndexEntry; PositionOf
// gives its place in its list. Below, "object" and "layer" stand for any item
// and its list.
template <class TItem>
class TBoxIndex {
public:
    // Enters the objects of a layer; their positions must be set (the
    // position of each is its place in the list).
    explicit TBoxIndex(const std::vector<std::unique_ptr<TItem>>& objects);
    TBoxIndex(const TBoxIndex&) = delete;
    TBoxIndex& operator=(const TBoxIndex&) = delete;
    // The list's index in `index`, built anew from the items when absent or
    // lost; may throw std::bad_alloc.
    static TBoxIndex& Ready(std::unique_ptr<TBoxIndex>& index,
                            const std::vector<std::unique_ptr<TItem>>& objects)
    {
        if (index && index->Lost())
            index.reset();
        if (!index)
            index = std::make_unique<TBoxIndex>(objects);
        return *index;
    }

    // The object is new or its bounds may have changed: re-entered at the next query.
    void Touch(TItem* object) noexcept;
    // The object is about to leave the layer.
    void Remove(TItem* object) noexcept;
    // A change could not be noted for want of memory: the index no longer
    // answers for the layer and must be built anew.
    bool Lost() const { return FLost; }
    // The layer's objects have been renumbered (an insertion or a deletion,
    // which keep their order): the positions are taken anew at the next query.
    void Renumbered() { FRenumbered = true; }
    // The position of the topmost object whose HitTest holds the point, or -1;
    // with `lowest`, of the first such object instead.
    // May throw std::bad_alloc; the index is then to be dropped.
    int Find(int32_t x, int32_t y, bool lowest = false);
    // Appends to `positions`, ascending, the positions of the objects whose
    // bounds meet the view from (x0, y0) to (x1, y1), map units: X <= x1,
    // X + Width >= x0, Y <= y1 and Y + Height >= y0, compared in 64 bits. This
    // is the test an object's drawing passes before it draws anything, so the
    // objects left out are those it would leave out. Bounds with a negative
    // width or height are tested too (they can pass when x1 < x0 or y1 < y0).
    // False, with nothing appended, when x0 or y0 lies beyond the 32-bit
    // range: the index cannot answer there and the layer is to be walked.
    // May throw std::bad_alloc; the index is then to be dropped.
    bool InView(int64_t x0, int64_t y0, int64_t x1, int64_t y1, std::vector<int32_t>& positions);

private:
    static int32_t PositionOf(const TItem& item);
    // Grid l has cells of 2^(MinShift + 2 l) map units: 8, 32, 128, ... 2^33.
    static constexpr int MinShift = 3;
    static constexpr int LevelCount = 16;

    // An object in a cell, with its bounds, so that a query tries only the
    // objects whose bounds hold the point without reading the others.
    struct TEntry {
        int32_t X0, Y0, X1, Y1;  // inclusive
        int32_t Position;        // in the layer
        TItem* Object;
    };
    // A cell of one grid. Its entries, in ascending layer position, are
    // FEntries[Offset, Offset + Size), in a place with room for 2^class of
    // them; a cell of class 0 (most: few objects share a cell) keeps its one
    // entry in itself instead, so that a query reads one place less. A cell
    // with Size 0 is a hole left by a cell that went.
    struct TCell {
        uint64_t Key = 0;  // the cell's coordinates (Key below), the class in the top 6 bits
        uint32_t Offset = 0;
        uint32_t Size = 0;
        TEntry One{};
    };
    static constexpr int ClassShift = 58;
    static constexpr uint64_t KeyMask = (uint64_t(1) << ClassShift) - 1;
    static uint64_t CapacityOf(const TCell& cell)
    {
        return uint64_t(1) << (cell.Key >> ClassShift);
    }
    // The entries of the cell's place in FEntries; 0 for a cell of class 0.
    static uint64_t PlaceOf(const TCell& cell)
    {
        return cell.Key >> ClassShift == 0 ? 0 : CapacityOf(cell);
    }
    TEntry* Data(TCell& cell)
    {
        return PlaceOf(cell) == 0 ? &cell.One : FEntries.data() + cell.Offset;
    }
    const TEntry* Data(const TCell& cell) const
    {
        return PlaceOf(cell) == 0 ? &cell.One : FEntries.data() + cell.Offset;
    }
    // A place of a grid's table from keys to cells.
    struct TSlot {
        uint32_t Tag = 0;   // the high half of the key's hash, which also gives its home place
        uint32_t Cell = 0;  // cell index + 1; 0 is a free place
    };
    // The cells of one grid. Those before Sorted are in ascending key (by
    // column, then row), so that a view reads only the cells of its columns;
    // cells made later follow unordered, until the grid is laid out anew.
    // The table finds a cell by key: open addressing, linear probing, at
    // most 0.6 full, deletion by shifting back.
    struct TGrid {
        std::vector<TCell> Cells;
        size_t Sorted = 0;
        size_t Holes = 0;
        std::vector<TSlot> Slots;
        size_t Used = 0;  // cells with entries
        int32_t Objects = 0;
    };
    // The cells of a grid that a box covers; Level -1 for empty bounds.
    struct TCellRange {
        int Level = -1;
        int64_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    };
    static TCellRange CellsOf(const TLayerIndexEntry& box);
    // Of bounds from (x0, y0) to (x1, y1) inclusive, cut at the 32-bit range.
    static TCellRange CellsOf(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    static int ShiftOf(int level) { return MinShift + 2 * level; }
    static uint64_t Key(int64_t cx, int64_t cy);
    static uint32_t TagOf(uint64_t key) { return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32); }
    static size_t Home(uint32_t tag, size_t size) { return size_t((uint64_t(tag) * size) >> 32); }
    static constexpr size_t None = ~size_t(0);
    // The place in the grid's table of the key's cell; None when there is none.
    static size_t Probe(const TGrid& grid, uint64_t key);
    // The key's cell, made (with room for one entry, none yet) when absent.
    TCell& FindOrMake(TGrid& grid, uint64_t key);
    // The table made anew with `size` places.
    static void Rehash(TGrid& grid, size_t size);
    // The cells laid out anew in key order, without holes.
    static void Sort(TGrid& grid);
    void EraseCell(TGrid& grid, size_t place) noexcept;
    // A place for `capacity` (a power of two above 1) entries in FEntries:
    // one left free by a cell of that class, or new room at the end.
    uint32_t MakePlace(uint64_t capacity);
    // The place of the cell is free: it goes first in the free places of its class.
    void FreePlace(const TCell& cell) noexcept;
    void Compact();
    void Insert(TCell& cell, uint32_t at, const TEntry& entry);
    // A cell's key with its grid above, and an object that lies in it.
    struct TKeyed {
        uint64_t Key;
        uint32_t Item;
    };
    // Sorts by key, keeping the order of equal keys; `buffer` is as long as `keyed`.
    static void SortByKey(std::vector<TKeyed>& keyed, std::vector<TKeyed>& buffer);
    // Notes the bounds of the object as entered; the cells they give.
    TCellRange Take(TItem* object);
    TEntry EntryOf(TItem* object) const;

    void Enter(TItem* object);
    void Leave(TItem* object) noexcept;
    void Flush();
    void TakePositions();

    // The grids, and the entries of all their cells in one array; the
    // places of the cells hold FAllocated entries, the rest is free room left
    // by cells that moved or went, mostly in the lists of free places.
    std::array<TGrid, LevelCount> FGrids;
    std::vector<TEntry> FEntries;
    size_t FAllocated = 0;
    // The first free place of every class; each free place holds the offset
    // of the next in the Position of its first entry. NoPlace: none.
    static constexpr uint32_t NoPlace = ~uint32_t(0);
    std::array<uint32_t, 64> FFree;
    // Bit l is set while grid l holds any object.
    uint32_t FLevels = 0;
    // Objects to re-enter at the next query; null where one has left since.
    std::vector<TItem*> FPending;
    // Objects with a negative width or height: in no cell (no point lies in
    // them), but a view query tests them one by one; unordered.
    std::vector<TItem*> FOdd;
    // The positions of the entries are out of date.
    bool FRenumbered = false;
    bool FLost = false;
};

// The index of a layer's objects and that of a network level's lines.
using TLayerIndex = TBoxIndex<TMapObject>;
using TLineIndex = TBoxIndex<TMapComm>;
