#pragma once
// The network model: network lines (chains of nodes), the nodes with their
// links to nodes of other lines, the stored switching states of a line, the
// network levels that group lines, and the level set of a page (or of the
// document's element library) that is the scope of every link index.
//
// A link names its target by indices (level, line, node) inside one level set;
// every structural change of the set renumbers or drops the links it affects.

#include "map/LayerIndex.h"
#include "map/MapMarks.h"
#include "map/Params.h"
#include "map/ReadOnly.h"
#include "platform/DeviceContext.h"
#include "platform/FileBuffer.h"
#include "platform/LargePages.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TMapComm;
class TMapComms;
class TMapCommLevels;
class TMapDocument;
class TMapObject;
class TMapPage;

// Node flags: the low byte of a node's flag word.
enum : uint8_t {
    NodeEnergized = 0x01,   // live; set by the trace and on feeding sources
    NodeFedByLine = 0x02,   // energized through another conducting terminal of its line
    NodeFedByLink = 0x04,   // energized through a link
    NodeSource = 0x08,      // feeding source: a trace starts here
    NodeCoupled = 0x10,     // coupled to the map object under the node
    NodeConducting = 0x20,  // energy passes between the conducting terminals of a line
    NodeNew = 0x40,         // set on every new node; only stored and copied
};
// The bits that make up a switching state.
constexpr uint8_t NodeStateBits = NodeSource | NodeCoupled | NodeConducting;

// A one-directional link from a node to a node of the same level set; 16 bytes
// in memory and in files. Automatic links are type 0 and come in pairs; types 1
// and 2 arrive only in map files.
struct TCommLink {
    int32_t Level = 0;
    int32_t Line = 0;
    int32_t Node = 0;
    int32_t Type = 0;
    friend bool operator==(const TCommLink&, const TCommLink&) = default;
};
static_assert(sizeof(TCommLink) == 16);

// The links of a node: most nodes have none and a line end one or two, so the
// list is a pointer and a count (a node pays 12 bytes for it, not 24). The
// room held is the count rounded up to a power of two, at least.
class TLinkList {
public:
    using value_type = TCommLink;
    using iterator = TCommLink*;
    using const_iterator = const TCommLink*;

    TLinkList() = default;
    ~TLinkList() { delete[] FData; }
    TLinkList(const TLinkList&) = delete;
    TLinkList& operator=(const TLinkList&) = delete;

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    TCommLink* data() { return FData; }
    const TCommLink* data() const { return FData; }
    TCommLink& operator[](size_t i) { return FData[i]; }
    const TCommLink& operator[](size_t i) const { return FData[i]; }
    iterator begin() { return FData; }
    iterator end() { return FData + FSize; }
    const_iterator begin() const { return FData; }
    const_iterator end() const { return FData + FSize; }
    TCommLink& back() { return FData[FSize - 1]; }

    void push_back(const TCommLink& link);
    // n links, the new ones zero.
    void resize(size_t n);
    iterator erase(iterator at) { return erase(at, at + 1); }
    iterator erase(iterator first, iterator last);
    void clear();

private:
    // Room for at least n links, the links held kept.
    void Hold(size_t n);
    TCommLink* FData = nullptr;
    uint32_t FSize = 0;
};

// One change to the links of a level set, as its structure changes: the links
// into a level, a line or a node are removed, or the level, line or node field
// of the links at or above a bound moves by a delta. The fields Level, Line and
// Node of a link are taken in this order; a change names the first Depth of
// them: those before the last must equal their Key, the last must equal its Key
// (a removal) or be at or above it (a shift).
struct TLinkChange {
    bool Remove = false;
    int Depth = 0;  // 1 level, 2 line, 3 node
    int32_t Key[3] = {0, 0, 0};
    int32_t Delta = 0;

    static TLinkChange RemoveToLevel(int32_t level) { return {true, 1, {level, 0, 0}, 0}; }
    static TLinkChange RemoveToLine(int32_t level, int32_t line)
    {
        return {true, 2, {level, line, 0}, 0};
    }
    static TLinkChange RemoveToNode(int32_t level, int32_t line, int32_t node)
    {
        return {true, 3, {level, line, node}, 0};
    }
    static TLinkChange ShiftLevels(int32_t bound, int32_t delta)
    {
        return {false, 1, {bound, 0, 0}, delta};
    }
    static TLinkChange ShiftLines(int32_t level, int32_t bound, int32_t delta)
    {
        return {false, 2, {level, bound, 0}, delta};
    }
    static TLinkChange ShiftNodes(int32_t level, int32_t line, int32_t bound, int32_t delta)
    {
        return {false, 3, {level, line, bound}, delta};
    }
    // Whether the change concerns only links into the one line Key[0], Key[1].
    bool IntoOneLine() const { return Remove ? Depth >= 2 : Depth == 3; }
    // Whether the link is removed by the change.
    bool Removes(const TCommLink& link) const;
    // Applies a shift to the link; whether it changed.
    bool Shift(TCommLink& link) const;
};

// The named link operations of a node, a line and a level (on every node of
// the line or level), each one TLinkChange handed to the owner's ChangeLinks.
template <class Owner>
class TLinkOperations {
public:
    // Delete every link whose fields equal the given ones, keeping the order of the rest.
    void RemoveLinksToLevel(int32_t level) { Apply(TLinkChange::RemoveToLevel(level)); }
    void RemoveLinksToLine(int32_t level, int32_t line)
    {
        Apply(TLinkChange::RemoveToLine(level, line));
    }
    void RemoveLinksToNode(int32_t level, int32_t line, int32_t node)
    {
        Apply(TLinkChange::RemoveToNode(level, line, node));
    }
    // Add delta to the field of every link at or above the bound.
    void ShiftLinkLevels(int32_t bound, int32_t delta)
    {
        Apply(TLinkChange::ShiftLevels(bound, delta));
    }
    void ShiftLinkLines(int32_t level, int32_t bound, int32_t delta)
    {
        Apply(TLinkChange::ShiftLines(level, bound, delta));
    }
    void ShiftLinkNodes(int32_t level, int32_t line, int32_t bound, int32_t delta)
    {
        Apply(TLinkChange::ShiftNodes(level, line, bound, delta));
    }

private:
    void Apply(const TLinkChange& change) { static_cast<Owner*>(this)->ChangeLinks(change); }
};

// The address of a node in its level set.
struct TNodeRef {
    int Level = -1;
    int Line = -1;
    int Node = -1;
    friend auto operator<=>(const TNodeRef&, const TNodeRef&) = default;
};

// ---- Node -------------------------------------------------------------------

class TMapCommNode : public TLinkOperations<TMapCommNode> {
public:
    // Entered in the level set's position index unless `entered` is false (a
    // node about to be read enters at the position read).
    TMapCommNode(int32_t x, int32_t y, TMapCommLevels* levelSet, TMapComm* line, TMapPage* page,
                 bool entered = true);
    ~TMapCommNode();
    TMapCommNode(const TMapCommNode&) = delete;
    TMapCommNode& operator=(const TMapCommNode&) = delete;

    // Position in map units, read-only: the level set keeps an index of node
    // positions, told by SetX, SetY and the chunk reader. The line's MoveNode
    // places a node with its links; SetX and SetY only move it.
    TReadOnly<int32_t, TMapCommNode> X;
    TReadOnly<int32_t, TMapCommNode> Y;
    // Not owned; fixed for the node's life (its memory comes from this set).
    TMapCommLevels* const LevelSet;
    TMapComm* Line;  // the owning line
    TMapPage* Page;  // none for nodes of the element library
    // Layer and index of the map object under the node; -1 none.
    int32_t LayerIndex = -1;
    int32_t ObjectIndex = -1;
    // Stored and read back; nothing uses it.
    uint32_t Reserved = 0;
    // Colours given to the coupled map object while the node is energized, and not.
    TColorRef OnColor = 0x00FFFFFF;
    TColorRef OffColor = 0x00000000;

    // The node flags (the low byte of the flag word), by reference.
    uint8_t& Flags() { return FFlagWord[0]; }
    uint8_t Flags() const { return FFlagWord[0]; }
    // The whole 32-bit flag word; bits 8-31 are only carried through files.
    uint32_t FlagWord() const;
    void SetFlagWord(uint32_t word);

    // The pair LayerIndex, ObjectIndex by reference.
    struct TObjectRef {
        int32_t& Layer;
        int32_t& Object;
    };
    TObjectRef ObjectRef() { return {LayerIndex, ObjectIndex}; }

    int LinkCount() const { return static_cast<int>(FLinks.size()); }
    // None outside 0..LinkCount-1.
    const TCommLink* GetLink(int index) const;
    // Appends without looking for duplicates.
    void AddLink(int32_t level, int32_t line, int32_t node, int32_t type);
    // Ignored outside the list.
    void DeleteLink(int index);
    void DeleteLinks();

    // Removes the links the change names (keeping the order of the rest), or
    // shifts them; keeps the level set's link index.
    void ChangeLinks(const TLinkChange& change);

    // Store the coordinate, then RecheckObject. Called by the line's MoveNode.
    void SetX(int32_t x);
    void SetY(int32_t y);

    // The map object under the node: set from the page's layers, top layer
    // first, for coupled nodes; none otherwise.
    void FindObject();
    // Keeps the reference only while FindObject still finds the same object.
    void RecheckObject();
    // The object the reference names, or none.
    TMapObject* LinkedObject() const;

    // Chunk 0x00110001: i32 X, i32 Y, u32 flag word, i32 LayerIndex, i32
    // ObjectIndex, u32 Reserved, u32 OnColor, u32 OffColor, u32 n, n links.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

    // Steps of the energization trace (map/EnergizationTrace.cpp). TraceFrom:
    // the trace of one source, started at this node when it is a source.
    void TraceFrom();
    // Spreads energy from `current` over its links and its line; the queue
    // holds the nodes this source has reached so far, and `start` plays no
    // part in the result.
    static void Propagate(TMapCommNode& start, std::vector<TMapCommNode*>& queue,
                          TMapCommNode& current);
    // Gives the node the feeder's colours (none: keeps its own) and recolours
    // its coupled map object; nothing for a source.
    static void ApplyColor(const TMapCommNode* feeder, TMapCommNode& node);

private:
    friend class TMapComm;
    friend class TNodeIndex;
    friend class TLinkIndex;

    // Stores the position, leaving the position index before and entering it
    // after (a node not entered enters, unless the index holds nodes back).
    void Place(int32_t x, int32_t y);

    // Bytes of the flag word, low byte first.
    uint8_t FFlagWord[4] = {0x60, 0, 0, 0};
    // Index of the node in its line, kept by the line (a line holds far fewer
    // than 2^30 nodes: each costs a hundred bytes of memory).
    int FIndex : 31 = -1;
    // Where the node stands in the position index: its neighbours in the list
    // of the nodes at its position; FEntered is false for a node not entered.
    // An entered node leaves the index before its position changes (Place).
    bool FEntered : 1 = false;
    // The trace round of the level set in which this node last joined a
    // source's queue (map/EnergizationTrace.cpp).
    uint32_t FTraceStamp = 0;
    TLinkList FLinks;
    TMapCommNode* FPrevHere = nullptr;
    TMapCommNode* FNextHere = nullptr;
};

// Memory for the nodes of a level set: slabs of nodes and a list of the places
// freed, so that a load does not allocate every node on its own and a level
// set that goes whole frees a few slabs, not every node. A node's place is
// its own from Allocate to Release, as a heap node's. The address sanitizer
// builds take every node from the heap instead, so that it still sees every
// use of a node after its deletion.
class TNodePool {
public:
    TNodePool() = default;
    ~TNodePool();
    TNodePool(const TNodePool&) = delete;
    TNodePool& operator=(const TNodePool&) = delete;

    // Room for one node; throws std::bad_alloc.
    void* Allocate();
    void Release(void* place) noexcept;

private:
    struct TFreePlace {
        TFreePlace* Next;
    };
    std::vector<void*> FSlabs;
    TFreePlace* FFree = nullptr;
    // The places of the newest slab not yet handed out.
    char* FNext = nullptr;
    size_t FLeft = 0;
};

// Destroys a node of a line and gives its place back to the pool it came
// from: that of the node's level set, or the heap for a node of none. The
// holder is one pointer, as a line holds one for every node.
struct TNodeRelease {
    void operator()(TMapCommNode* node) const noexcept;
};
using TNodeHolder = std::unique_ptr<TMapCommNode, TNodeRelease>;

// ---- Stored switching states --------------------------------------------------

// One stored state: the mark that shows the device in it, and the flag word of
// every node of the line as it was when stored (4 n + 4 bytes in files).
struct TCommState {
    int32_t MarkIndex = -1;
    std::vector<uint32_t> NodeFlags;
};

class TMapCommStatus {
public:
    explicit TMapCommStatus(TMapComm* line) : Line(line) {}
    TMapCommStatus(const TMapCommStatus&) = delete;
    TMapCommStatus& operator=(const TMapCommStatus&) = delete;

    std::vector<TCommState> States;
    TMapComm* Line;  // the owning line

    int Count() const { return static_cast<int>(States.size()); }
    // The first state whose source, coupled and conducting bits equal those of
    // every node of the line; -1 when none.
    int CurrentIndex() const;
    // Appends the line's mark and node flag words as a new state when none
    // matches or when forced; otherwise rewrites the mark of the matching state.
    // Returns the state's index.
    int Store(bool force);
    // Ignored outside the list.
    void Delete(int index);
    void Clear() { States.clear(); }
    // Sets the line's mark and the state bits of its nodes; ignored outside the list.
    void Apply(int index);
    // -1 outside the list.
    int32_t MarkIndex(int index) const;

    // Chunk 0x00140001: u32 count, the records (their size follows from the
    // line's node count, read before).
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
};

// ---- Network line ------------------------------------------------------------

// Placement of a line's caption; 8 bytes in memory and in the line chunk.
struct TLabelPlacement {
    int32_t Color = 0;
    // Polyline: the caption runs along the segment from this node to the next;
    // mark line: 0 horizontal, anything else vertical.
    uint16_t NodeIndex = 0;
    // Bits 0-1 along the segment: 0 centre, 1 left, 2 right; bits 2-3 across
    // it: 0 centre, 1 up, 2 down; bits 4-7 unused.
    uint8_t Alignment = 0;
    // Caption height in map units at zoom 100.
    uint8_t FontSize = 16;
    friend bool operator==(const TLabelPlacement&, const TLabelPlacement&) = default;
};
static_assert(sizeof(TLabelPlacement) == 8);

// Fixed definitions of a level's lines and of the level itself.
enum : int32_t { CommKeyID = 0, CommNameID = 1, CommCaptionID = 2 };
enum : int32_t { LevelKeyID = 0, LevelNameID = 1 };

class TMapComm : public TLinkOperations<TMapComm> {
public:
    TMapComm(TParams* params, TMapCommLevels* levelSet, TMapComms* level, TMapPage* page, int kind);
    ~TMapComm();
    TMapComm(const TMapComm&) = delete;
    TMapComm& operator=(const TMapComm&) = delete;

    const int Kind;            // set at creation; not stored, not read
    TMapCommLevels* LevelSet;  // gives the marks library
    TMapComms* Level;          // the owning level
    TMapPage* Page;            // none in the element library
    int32_t Reserved = 0;      // stored and read back; nothing uses it
    // Bounding box in map units, read-only: set by UpdateBounds (and the node
    // operations, which call it), which tells the level's spatial index.
    TReadOnly<int32_t, TMapComm> X, Y, Width, Height;
    // -1: a polyline through the nodes; otherwise a mark line: that mark of the
    // marks library with its origin at node 0, the other nodes its terminals.
    int32_t MarkIndex = -1;
    std::unique_ptr<TMapCommStatus> Status;
    TColorRef Color = 0x00FFFFFF;
    // Pen width in map units at zoom 100, 0..255 through SetLineWidth.
    int32_t LineWidth = 1;
    // Mark repeated along a polyline; -1 none.
    int32_t FillMark = -1;
    TParams* Params;  // the level's line definitions, not owned
    TObjectParam Values;
    // Draws a marker on every node; not stored.
    bool EditMode = false;
    // Set by the destructor: node deletion then skips the link clean-up.
    bool Destroying = false;

    TLabelPlacement& Label() { return FLabel; }
    const TLabelPlacement& Label() const { return FLabel; }

    void SetLineWidth(uint8_t width) { LineWidth = width; }
    // -1 unless the mark exists in the marks library.
    void SetFill(int32_t mark);
    // A mark outside the marks library makes a polyline and drops the states.
    void SetMark(int32_t mark);

    int NodeCount() const { return static_cast<int>(FNodes.size()); }
    // None outside 0..NodeCount-1.
    TMapCommNode* GetNode(int index) const;

    void UpdateBounds();
    // Appends a node and places it; returns the index it was appended at, also
    // when the merge deleted it again.
    int AddNode(int32_t x, int32_t y);
    // -1 unless 0 <= index <= NodeCount.
    int InsertNode(int index, int32_t x, int32_t y);
    void DeleteNode(int index);
    void Clear();
    // Places node index: drops its links and those to it, moves it, merges it
    // with an equal neighbour (polylines) and links it to coincident nodes.
    void MoveNode(int index, int32_t x, int32_t y);
    // Whether the point (map units) lies on the line.
    bool HitTest(int32_t x, int32_t y) const;

    // Paints the line for a view whose top-left map point is the origin, of
    // the size in pixels, at the zoom in percent (map/MapCommDraw.cpp).
    void Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth, int viewHeight,
              float zoom) const;
    // Clears the energization flags of every node and takes back the colours
    // of their objects.
    void ClearEnergized();

    int StoreState() { return Status->Store(false); }
    void ApplyState(int index) { Status->Apply(index); }

    // The node's address in the level set.
    TNodeRef GetNodeRef(const TMapCommNode* node) const;
    // This line's index in its level (-1 when not there).
    int Index() const { return FIndex; }
    // The document whose listeners are told when the line goes: its page's, or
    // for a line of the element library the document owning it; none outside
    // a document.
    TMapDocument* OwnerDocument() const;

    // The link operations of the nodes, on every node of the line.
    void ChangeLinks(const TLinkChange& change);

    // Takes the template's nodes moved so that its box starts at (x, y), its
    // colour, width, mark and stored states. Run on a new, empty line.
    void CopyFrom(const TMapComm& source, int32_t x, int32_t y);

    void CompleteValues() { Values.CompleteValues(); }

    // Chunk 0x00080002 (0x00080001 without FillMark is read too): i32 Reserved,
    // u32 Color, i32 LineWidth, the 8-byte label, i32 MarkIndex, i32 FillMark,
    // u32 n, n node chunks, the states chunk, the values chunk.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
    // Mobile network-line record for the block, or 0 (map/MobileRecords.h).
    uint32_t WriteMobile(TFileBuffer& file, uint32_t offset, int32_t originX, int32_t originY,
                         int32_t width, int32_t height, std::vector<int>* markNumbers,
                         std::vector<std::string>* warnings = nullptr) const;

private:
    friend class TMapComms;
    template <class>
    friend class TBoxIndex;
    TMapMarks* Marks() const;
    // Stores the box and has the level's spatial index re-enter the line.
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    // Index of the line's level in its level set.
    int LevelIndex() const;
    TNodeHolder MakeNode(int32_t x, int32_t y, bool entered = true);
    void RenumberNodes(int from);
    void LinkCoincident(int index);

    std::vector<TNodeHolder> FNodes;
    TLabelPlacement FLabel;
    int FIndex = -1;
    // The nodes holding links into this line, once per link; kept by the
    // level set's link index, meaningful only while that index is valid.
    std::vector<TMapCommNode*> FHolders;
    friend class TLinkIndex;
    // Kept by the level's spatial index.
    TLayerIndexEntry FIndexEntry;
};

// ---- Network level -------------------------------------------------------------

class TMapComms : public TLinkOperations<TMapComms> {
public:
    TMapComms(TMapCommLevels* levelSet, TMapPage* page);
    ~TMapComms();
    TMapComms(const TMapComms&) = delete;
    TMapComms& operator=(const TMapComms&) = delete;

    TMapCommLevels* LevelSet;  // the owning set
    TMapPage* Page;            // none in the element library
    bool Visible = true;
    // Node placement links coincident nodes; not stored.
    bool AutoConnect = true;
    // Owned; the values are bound to them, the lines to LineParams.
    std::unique_ptr<TParams> Params;
    TObjectParam Values;  // 0 LevelKey, 1 LevelName
    std::unique_ptr<TParams> LineParams;
    bool Destroying = false;
    // The plain walks, kept to check the spatial index against: CommAt tries
    // every line in index order and Draw tests every line's box against the
    // view. The results are the same; only the cost differs.
    bool PlainLineSearch = false;

    // None outside 0..Count-1.
    TMapComm* Get(int index) const;
    int Count() const { return static_cast<int>(FLines.size()); }
    // The level's index in its set and the line's index in the level (-1 when absent).
    std::pair<int, int> GetIndex(const TMapComm* line) const;
    // This level's index in its set.
    int Index() const { return FIndex; }
    // Appends a new line; returns its index.
    int Add(int kind);
    // Appends a copy of the template placed with its box at (x, y); returns its index.
    int AddCopy(const TMapComm& source, int32_t x, int32_t y);
    // Ignored outside the list.
    void Delete(int index);

    void InitParams();
    void InitLineParams();

    // The link operations of the nodes, on every node of every line of the level.
    void ChangeLinks(const TLinkChange& change);

    // The first line in index order under the point; none on a hidden level.
    // Asks the level's spatial index of line boxes, which the level's and its
    // lines' own operations keep exact and a load builds.
    TMapComm* CommAt(int32_t x, int32_t y) const;

    // Every line whose box meets the view, in index order; nothing for a
    // hidden level. The index gives the lines at whole-number zooms from 1 to
    // 2^24 (as for the page's layers); at others every line's box is tested.
    void Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth, int viewHeight,
              int zoom) const;
    void ClearEnergized();

    // Chunk 0x00090001: u32 visible, the level definitions, the level values,
    // the line definitions, then one line chunk per line, no count.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
    // Mobile level record for the block (map/MobileRecords.h).
    uint32_t WriteMobile(TFileBuffer& file, uint32_t offset, int32_t originX, int32_t originY,
                         int32_t width, int32_t height, std::vector<int>* markNumbers,
                         std::vector<std::string>* warnings = nullptr) const;

private:
    friend class TMapCommLevels;
    friend class TMapComm;
    // The line's box may have changed: the spatial index re-enters it.
    void LineChanged(TMapComm& line) const;
    // The spatial index, built anew when absent or lost; may throw std::bad_alloc.
    TLineIndex& ReadyIndex() const;

    std::vector<std::unique_ptr<TMapComm>> FLines;
    int FIndex = -1;
    // Of the lines' boxes; none only for want of memory (the next query
    // builds it) and while a level is read (built at the end).
    mutable std::unique_ptr<TLineIndex> FLineIndex;
};

// ---- Indices of a level set -------------------------------------------------------

// Nodes by position, for the automatic links of node placement: an open
// addressing table from a position to the list of its nodes, linked through
// the nodes themselves. Most positions hold one or two nodes (a line end and
// the end that meets it); a probe reads only the table.
class TNodeIndex {
public:
    void Enter(TMapCommNode* node);
    void Leave(TMapCommNode* node);
    // A node not entered enters at its position, unless nodes are held back;
    // an entered one is where it stands already.
    void Placed(TMapCommNode* node);
    // While a level set is read, the nodes read stay out of the index (Placed
    // leaves a node not entered as it is), and EnterHeld enters them all at
    // the end, asking the memory for the slots of the next nodes while it
    // enters one: a large map's table is far larger than the caches, and a
    // node entered on its own waits for its slot every time.
    void HoldBack()
    {
        FHeld = true;
        FHeldEnds = FHeldInner = 0;
    }
    // The nodes of a line just read: placed, or counted while nodes are held
    // (a line's two ends mostly meet other ends, its inner nodes stand alone),
    // so that EnterHeld makes the table at its size without walking the nodes
    // once more first.
    void LineRead(const TMapComm& line);
    void EnterHeld(const TMapCommLevels& levels);
    // The first of the nodes at the node's own position, itself among them,
    // in no particular order; FNextHere leads from each to the next.
    static const TMapCommNode* Here(const TMapCommNode& node)
    {
        if (!node.FEntered)
            return nullptr;
        const TMapCommNode* first = &node;
        while (first->FPrevHere)
            first = first->FPrevHere;
        return first;
    }

private:
    struct TSlot {
        uint64_t Key = 0;
        TMapCommNode* Nodes = nullptr;  // none: a free slot
    };
    static uint64_t Key(int32_t x, int32_t y)
    {
        return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
    }
    size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> FShift); }
    // The slot of the key, or the free slot where it would go.
    size_t Probe(uint64_t key) const;
    void Erase(size_t slot);
    // To twice the size, or more when that holds fewer than atLeast slots.
    void Grow(size_t atLeast = 0);

    // Linear probing, at most half full, deletion by shifting back.
    TLargeVector<TSlot> FSlots;
    int FShift = 64;
    size_t FUsed = 0;
    bool FHeld = false;
    size_t FHeldEnds = 0, FHeldInner = 0;
};

// For every line a link can name (level, line), the nodes holding links into
// it, so that placing, inserting or deleting a node visits only those instead
// of every node of the set. The holders of a line that exists are kept on the
// line; those of links naming no line are kept aside until such a line is
// added. Kept up to date link by link; renumbering levels or lines makes it
// stale, and it is rebuilt from the nodes when next asked.
class TLinkIndex {
public:
    explicit TLinkIndex(TMapCommLevels& levels) : FLevels(levels) {}
    bool Valid() const { return FValid; }
    void Invalidate()
    {
        FValid = false;
        FAside.clear();
    }
    void Added(TMapCommNode* holder, const TCommLink& link);
    void Removed(TMapCommNode* holder, const TCommLink& link);
    // A line appended at (level, line) takes the holders kept aside for it.
    void LineAdded(int32_t level, int32_t line, TMapComm& added);
    void Rebuild();
    // The holders of links into the line (a holder once per such link), or none.
    const std::vector<TMapCommNode*>* Holders(int32_t level, int32_t line);

private:
    static uint64_t Key(int32_t level, int32_t line)
    {
        return (uint64_t(uint32_t(level)) << 32) | uint32_t(line);
    }
    std::vector<TMapCommNode*>* Slot(int32_t level, int32_t line, bool create);

    TMapCommLevels& FLevels;
    std::unordered_map<uint64_t, std::vector<TMapCommNode*>> FAside;
    bool FValid = false;
};

// ---- Level set -------------------------------------------------------------------

class TMapCommLevels {
public:
    // The marks library is the document's (not owned); the page is none for
    // the element library.
    TMapCommLevels(TMapMarks* marks, TMapPage* page);
    ~TMapCommLevels();
    TMapCommLevels(const TMapCommLevels&) = delete;
    TMapCommLevels& operator=(const TMapCommLevels&) = delete;

    TMapMarks* MarkLibrary;
    TMapPage* Page;
    // The level made current in the layers editor; -1 none.
    int CurrentIndex = -1;
    // The plain walk, kept to check the indices against: node placement visits
    // every node of the set instead of asking the position and link indices.
    // The results are the same; only the cost differs.
    bool PlainNodeSearch = false;

    TMapMarks* Marks() const { return MarkLibrary; }
    // None outside 0..Count-1.
    TMapComms* Get(int index) const;
    int Count() const { return static_cast<int>(FLevels.size()); }
    TMapComms* Current() const { return Get(CurrentIndex); }
    int IndexOf(const TMapComms* level) const;
    int Add();
    // Ignored unless 0 <= index <= Count.
    void Insert(int index);
    // Ignored outside the list.
    void Delete(int index);

    // Renumbering of the map-object references of every node, when the page's
    // layers or a layer's objects change.
    void ShiftLayerRefs(int32_t layer, int32_t replacement, int32_t low, int32_t high,
                        int32_t delta);
    void ShiftObjectRefs(int32_t layer, int32_t object, int32_t replacement, int32_t low,
                         int32_t high, int32_t delta);

    // Every visible level in index order, after the page's layers.
    void Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth, int viewHeight,
              int zoom) const;
    // The energization trace: clears every node, then traces from every source
    // in level, line and node order. It does not repaint.
    void Trace();
    // The plain walk, kept to check the visit stamps against: the trace tests
    // membership of a source's queue by walking the queue. The results are
    // the same; only the cost differs.
    bool PlainTrace = false;

    // The change on every node of the set: through the link index, only the
    // nodes holding links into the line when the change concerns one line
    // (unless PlainNodeSearch is set), otherwise every level's ChangeLinks.
    void ChangeLinks(const TLinkChange& change);

    // Chunk 0x00100001: one level chunk per level, no count.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

    template <class F>
    void ForEachNode(F&& f) const
    {
        for (const auto& level : FLevels)
            for (const auto& line : level->FLines)
                for (int k = 0; k < line->NodeCount(); ++k)
                    f(*line->GetNode(k));
    }

private:
    friend class TMapCommNode;
    friend class TMapComm;
    friend class TMapComms;
    friend struct TNodeRelease;
    void RenumberLevels(int from);
    static void RefreshLayersEdit();
    // Calls f on every node holding a link into the line, once each.
    template <class F>
    void ForEachHolder(int32_t level, int32_t line, F&& f);

    // The document whose listeners are told when a level or line goes: the
    // page's, or for the element library the document that owns it.
    TMapDocument* FNoticeDocument;
    friend class TMapDocument;

    // The energization trace: a new round per source's queue (0 is never a
    // round), and the queue whose members carry that round as their stamp.
    uint32_t FTraceRound = 0;
    const std::vector<TMapCommNode*>* FTraceQueue = nullptr;
    friend struct TTraceProbe;  // tests: the round counter near its wrap-around

    // Set by the destructor: the levels, lines and nodes then go without
    // changing links or leaving the indices, which go with the set.
    bool FTearingDown = false;
    // Declared before the levels, which go first.
    TNodePool FNodePool;
    TNodeIndex FNodeIndex;
    TLinkIndex FLinkIndex{*this};
    std::vector<std::unique_ptr<TMapComms>> FLevels;
};
