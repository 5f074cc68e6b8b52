#pragma once
// A layer: an ordered list of map objects (object 0 is drawn first and lies
// lowest), the definitions its objects share, its own key and name, and a
// visible flag.

#include "map/LayerIndex.h"
#include "map/MapObject.h"
#include "map/Params.h"
#include "platform/FileBuffer.h"

#include <memory>
#include <vector>

class TMapDocument;
class TMapPage;

// Fixed definitions of a layer's own values.
enum : int32_t { LayerKeyID = 0, LayerNameID = 1 };

class TMapObjects {
public:
    // Both null for the document's library layer.
    TMapObjects(TMapDocument* document, TMapPage* page);
    ~TMapObjects();
    TMapObjects(const TMapObjects&) = delete;
    TMapObjects& operator=(const TMapObjects&) = delete;

    // Owned; declared before the objects and values bound to them.
    std::unique_ptr<TParams> ObjectParams;
    std::unique_ptr<TParams> Params;
    TObjectParam Values;  // 0 LayerKey, 1 LayerName
    // The page draws the layer and the map control hit-tests it only when set.
    bool Visible = true;
    TMapDocument* Document;  // not owned; none for the library layer
    TMapPage* Page;          // not owned; none for the library layer
    // The objects that the last rendering of the page drew (not owned).
    std::vector<TMapObject*> Drawn;
    // The plain scan, kept to check the spatial index against: ObjectAt tries
    // every object from the last down instead of asking the index, and
    // ObjectsToDraw yields every object. The results are the same; only the
    // cost differs.
    bool PlainObjectSearch = false;

    // None outside 0..Count-1.
    TMapObject* Get(int index) const { return At(index); }
    int Count() const { return static_cast<int>(FObjects.size()); }
    // Appends a new object of the kind (0..3; another kind adds nothing and
    // gives 0); returns its index.
    int Add(int kind);
    // Appends a new raster object without a library layer.
    int AddObject();
    // Inserts a new object at 0 <= index <= Count; the list's index error otherwise.
    void Insert(int index, int kind);
    // Destroys the object at 0 <= index < Count; the list's index error otherwise.
    void Delete(int index);
    // Index of the topmost object under the point (map units), or -1; the
    // visible flag is not consulted. The first search builds the layer's
    // spatial index, which the objects' own operations keep up to date.
    int ObjectAt(int x, int y) const;
    // The objects that a drawing of the view from (x0, y0) to (x1, y1), map
    // units, can show, in layer order, into `objects` (emptied first): those
    // whose bounds pass X <= x1, X + Width >= x0, Y <= y1, Y + Height >= y0,
    // the test an object's drawing makes before anything else, found through
    // the spatial index (built when absent), or by testing every object where
    // the index cannot answer; every object while PlainObjectSearch is set.
    void ObjectsToDraw(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                       std::vector<TMapObject*>& objects) const;
    // Every object in layer order.
    void ObjectsToDraw(std::vector<TMapObject*>& objects) const;

    void InitObjectParams();
    void InitParams();

    // Chunk 0x00050001: u32 visible, the object definitions, the layer
    // definitions, the layer values, then one object chunk per object, no count.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
    // Mobile layer record; reports captions to the find lists when given (map/MobileRecords.h).
    uint32_t WriteMobile(TFileBuffer& file, uint32_t offset, int32_t originX, int32_t originY,
                         int32_t width, int32_t height, std::vector<std::string>* captions,
                         std::vector<std::string>* squares, const std::string& squareText,
                         std::vector<int>* libraryNumbers,
                         std::vector<std::string>* warnings = nullptr) const;

private:
    friend class TMapObject;
    friend class TMapDocument;
    TMapObject* At(int index) const
    {
        return index < 0 || index >= Count() ? nullptr : FObjects[index].get();
    }
    // The object's bounds may have changed: the spatial index re-enters it.
    void ObjectChanged(TMapObject& object) const;
    std::unique_ptr<TMapObject> MakeObject(int kind, bool complete = true);
    // Makes the object the layer's at the index and renumbers those after it.
    void Adopt(TMapObject& object, int index);
    void Renumber(int from);
    // Has the page's network levels renumber the node references into this
    // layer: a node on object `matched` loses its object, and references to
    // objects first..last move by shift.
    void ShiftObjectRefs(int matched, int first, int last, int shift);

    // The spatial index, built anew when absent or lost; may throw std::bad_alloc.
    TLayerIndex& ReadyIndex() const;

    std::vector<std::unique_ptr<TMapObject>> FObjects;
    // The document whose listeners are told when an object goes: Document, or
    // for the library layer the document that owns it.
    TMapDocument* FNoticeDocument;
    // Built by the first query; none until then and after reading a layer.
    mutable std::unique_ptr<TLayerIndex> FIndex;
};
