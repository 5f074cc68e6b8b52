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
// so lies in at most 2 x 2 of its cells. The cells of all grids share one
// hash table. A query looks at one cell of every grid that holds objects and
// merges their lists, which are kept ordered by the objects' positions in the
// layer, from the top down until the first hit. A view query (drawing) looks
// at the cells of every grid that the view covers and yields the objects
// whose bounds meet it in layer order.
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
    // Enters the objects of a layer; their positions must be set.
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
    // The entries of a cell in ascending layer position. Most cells hold one
    // or two, which the cell keeps in itself: a query then reads one place in
    // memory per cell instead of two.
    class TEntryList {
    public:
        static constexpr uint32_t Inline = 2;
        TEntryList() = default;
        ~TEntryList() { Free(); }
        TEntryList(const TEntryList&) = delete;
        TEntryList& operator=(const TEntryList&) = delete;
        TEntryList(TEntryList&& other) noexcept { Swap(other); }
        TEntryList& operator=(TEntryList&&) = delete;
        uint32_t Size() const { return FSize; }
        bool Empty() const { return FSize == 0; }
        const TEntry* Data() const { return FCapacity > Inline ? FStore.Heap : FStore.Local; }
        TEntry* Data() { return FCapacity > Inline ? FStore.Heap : FStore.Local; }
        void Insert(uint32_t at, const TEntry& entry);
        void Erase(uint32_t at);
        // Exchanges the contents; the entries are plain values, so are the stores.
        void Swap(TEntryList& other) noexcept
        {
            std::swap(FSize, other.FSize);
            std::swap(FCapacity, other.FCapacity);
            std::swap(FStore, other.FStore);
        }
        // Back to no entries and no memory of its own.
        void Free()
        {
            if (FCapacity > Inline)
                delete[] FStore.Heap;
            FSize = 0;
            FCapacity = Inline;
        }

    private:
        uint32_t FSize = 0;
        uint32_t FCapacity = Inline;
        union TStore {
            TEntry Local[Inline];
            TEntry* Heap;
        } FStore{};
    };
    // A cell of some grid; one without entries is free, and its key is then
    // the index of the next free cell (-1 none).
    struct TCell {
        uint64_t Key = 0;
        TEntryList Objects;
    };
    // A slot of the table from keys to cells.
    struct TSlot {
        uint32_t Tag = 0;  // of the key: other cells in the probe are passed without being read
        int32_t Cell = 0;  // cell index + 1; 0 is a free slot
    };
    // The cells of a grid that a box covers; Level -1 for empty bounds.
    struct TCellRange {
        int Level = -1;
        int64_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    };
    static TCellRange CellsOf(const TLayerIndexEntry& box);
    static int ShiftOf(int level) { return MinShift + 2 * level; }
    static uint64_t Key(int level, int64_t cx, int64_t cy);
    size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> FShift); }
    static uint32_t TagOf(uint64_t key) { return uint32_t(key ^ (key >> 32)); }
    // The index of the key's cell; -1 when there is none.
    int32_t Lookup(uint64_t key) const;
    // The index of the key's cell, made (without entries) when absent.
    int32_t FindOrMake(uint64_t key);
    void EraseCell(int32_t cell) noexcept;
    void Grow();

    void Enter(TItem* object);
    void Leave(TItem* object) noexcept;
    void Flush();
    void TakePositions();

    // The cells of all grids, found by key through a table of small slots
    // (which stays in the processor's caches where the cells would not): open
    // addressing, linear probing, at most half full, deletion by shifting back.
    std::vector<TSlot> FSlots;
    int FShift = 64;
    size_t FUsed = 0;
    std::vector<TCell> FCells;
    int32_t FFreeCell = -1;
    // The key of every cell, FreeKey for a free one: a view query that reads
    // every cell of some grids reads these, a few bytes a cell.
    static constexpr uint64_t FreeKey = ~uint64_t(0);
    std::vector<uint64_t> FCellKeys;
    // Objects per grid; bit l of FLevels is set while grid l holds any.
    std::array<int32_t, LevelCount> FLevelObjects{};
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
