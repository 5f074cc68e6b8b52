#pragma once
// A layer: an ordered list of map objects (object 0 is drawn first and lies
// lowest), the definitions its objects share, its own key and name, and a
// visible flag.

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

    // None outside 0..Count-1.
    TMapObject* Get(int index) const;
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
    // visible flag is not consulted.
    int ObjectAt(int x, int y) const;

    void InitObjectParams();
    void InitParams();

    // Chunk 0x00050001: u32 visible, the object definitions, the layer
    // definitions, the layer values, then one object chunk per object, no count.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    std::unique_ptr<TMapObject> MakeObject(int kind);
    // Has the page's network levels renumber the node references into this
    // layer: a node on object `matched` loses its object, and references to
    // objects first..last move by shift.
    void ShiftObjectRefs(int matched, int first, int last, int shift);

    std::vector<std::unique_ptr<TMapObject>> FObjects;
};
