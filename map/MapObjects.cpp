#include "map/MapObjects.h"

#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapPage.h"
#include "platform/Exceptions.h"

#include <new>

TMapObjects::TMapObjects(TMapDocument* document, TMapPage* page)
    : ObjectParams(std::make_unique<TParams>())
    , Params(std::make_unique<TParams>())
    , Values(Params.get())
    , Document(document)
    , Page(page)
    , FNoticeDocument(document)
{
    InitObjectParams();
    InitParams();
    Values.SetValue(LayerNameID, "New layer");
}

TMapObjects::~TMapObjects()
{
    // A layer being destroyed renumbers nothing: its page has already let go of it.
    FIndex.reset();
    FObjects.clear();
}

void TMapObjects::ObjectChanged(TMapObject& object) const
{
    if (FIndex)
        FIndex->Touch(&object);
}

void TMapObjects::Adopt(TMapObject& object, int index)
{
    object.FLayer = this;
    object.FPosition = index;
    Renumber(index + 1);
    if (FIndex)
        FIndex->Touch(&object);
}

void TMapObjects::Renumber(int from)
{
    if (from >= Count())
        return;
    for (int i = from; i < Count(); ++i)
        FObjects[i]->FPosition = i;
    if (FIndex)
        FIndex->Renumbered();
}

void TMapObjects::InitObjectParams()
{
    ObjectParams->InitParam(ObjectKeyID, "ObjectKey");
    ObjectParams->InitParam(ObjectNameID, "ObjectName");
    ObjectParams->InitParam(ObjectCaptionID, "Caption");
}

void TMapObjects::InitParams()
{
    Params->InitParam(LayerKeyID, "LayerKey");
    Params->InitParam(LayerNameID, "LayerName");
    Values.CompleteValues();
}

std::unique_ptr<TMapObject> TMapObjects::MakeObject(int kind, bool complete)
{
    auto object = std::make_unique<TMapObject>(Page, ObjectParams.get(), kind, Document);
    if (complete)
        object->CompleteValues();
    return object;
}

int TMapObjects::Add(int kind)
{
    if (kind < ObjectRaster || kind > ObjectMark)
        return 0;
    FObjects.push_back(MakeObject(kind));
    Adopt(*FObjects.back(), Count() - 1);
    return Count() - 1;
}

int TMapObjects::AddObject()
{
    auto object = std::make_unique<TMapObject>(Page, ObjectParams.get());
    object->CompleteValues();
    FObjects.push_back(std::move(object));
    Adopt(*FObjects.back(), Count() - 1);
    return Count() - 1;
}

void TMapObjects::Insert(int index, int kind)
{
    if (index < 0 || index > Count())
        throw EListError::IndexOutOfBounds(index);
    if (kind < ObjectRaster || kind > ObjectMark)
        return;
    auto object = MakeObject(kind);
    ShiftObjectRefs(-1, index, Count() - 1, +1);
    FObjects.insert(FObjects.begin() + index, std::move(object));
    Adopt(*FObjects[index], index);
}

void TMapObjects::Delete(int index)
{
    CheckListIndex(index, Count());
    const TMapDocument::TDeletion deletion(FNoticeDocument, *FObjects[index]);
    ShiftObjectRefs(index, index + 1, Count() - 1, -1);
    if (FIndex)
        FIndex->Remove(FObjects[index].get());
    FObjects.erase(FObjects.begin() + index);
    Renumber(index);
}

void TMapObjects::ShiftObjectRefs(int matched, int first, int last, int shift)
{
    // Layers of a page renumber through the page's network levels; the library
    // layer has no page, and a page being destroyed has no levels left.
    if (!Page || !Page->Levels)
        return;
    const int layer = Page->IndexOfLayer(this);
    if (layer >= 0)
        Page->Levels->ShiftObjectRefs(layer, matched, -1, first, last, shift);
}

TLayerIndex& TMapObjects::ReadyIndex() const { return TLayerIndex::Ready(FIndex, FObjects); }

int TMapObjects::ObjectAt(int x, int y) const
{
    if (!PlainObjectSearch) {
        try {
            return ReadyIndex().Find(x, y);
        } catch (const std::bad_alloc&) {
            // Without the memory for the index the layer is searched plainly;
            // the next search builds the index anew.
            FIndex.reset();
        }
    }
    for (int i = Count() - 1; i >= 0; --i)
        if (FObjects[i]->HitTest(x, y))
            return i;
    return -1;
}

void TMapObjects::ObjectsToDraw(std::vector<TMapObject*>& objects) const
{
    objects.clear();
    objects.reserve(FObjects.size());
    for (const auto& object : FObjects)
        objects.push_back(object.get());
}

void TMapObjects::ObjectsToDraw(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                std::vector<TMapObject*>& objects) const
{
    objects.clear();
    if (!PlainObjectSearch) {
        try {
            std::vector<int32_t> positions;
            if (ReadyIndex().InView(x0, y0, x1, y1, positions)) {
                objects.reserve(positions.size());
                for (const int32_t p : positions)
                    objects.push_back(FObjects[size_t(p)].get());
                return;
            }
        } catch (const std::bad_alloc&) {
            // As ObjectAt: the layer is walked, the next query builds the index anew.
            FIndex.reset();
            objects.clear();
        }
        for (const auto& object : FObjects) {
            const TMapObject& o = *object;
            if (o.X <= x1 && int64_t(o.X) + o.Width >= x0 && o.Y <= y1 &&
                int64_t(o.Y) + o.Height >= y0)
                objects.push_back(object.get());
        }
        return;
    }
    ObjectsToDraw(objects);
}

uint32_t TMapObjects::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapObjects);
        w.U32(Visible ? 1 : 0);
        w.AddChild(ObjectParams->WriteToFile(file, w.Next()));
        w.AddChild(Params->WriteToFile(file, w.Next()));
        w.AddChild(Values.WriteToFile(file, w.Next()));
        for (const auto& object : FObjects)
            w.AddChild(object->WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapObjects::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    // The index is built anew from what is read, at the end.
    FIndex.reset();
    // Emptied as by deleting every object; from the back, which leaves the same
    // node references without moving the others down one by one.
    while (Count() > 0)
        Delete(Count() - 1);
    const uint32_t end = GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapObjects}, u8"слоя"))
            return r.Finish();
        Visible = file.ReadU32() == 1;
        uint32_t p = r.Payload() + 4;
        if (r.Holds(p, u8"определений параметров объектов"))
            p = r.AfterChild(p, ObjectParams->ReadFromFile(file, p));
        InitObjectParams();
        if (r.Holds(p, u8"определений параметров слоя"))
            p = r.AfterChild(p, Params->ReadFromFile(file, p));
        if (r.Holds(p, u8"значений параметров слоя"))
            p = r.AfterChild(p, Values.ReadFromFile(file, p));
        InitParams();
        // Every object is completed with a value for every definition.
        const uint64_t values = ModelCost::Value * uint64_t(ObjectParams->Count());
        const auto kindAt = [&](uint32_t at) {
            // The version of the chunk's tag chooses the kind.
            file.Seek(at);
            switch (file.PeekU32() & 0xFFFF) {
            case 2: return ObjectPolygon;
            case 3: return ObjectReference;
            case 4: return ObjectMark;
            default: return ObjectRaster;
            }
        };
        ReadChildList(
            file, r, p,
            [&](uint32_t at) {
                return values +
                       (kindAt(at) == ObjectMark ? ModelCost::MarkObject : ModelCost::MapObject);
            },
            [&](uint32_t at) {
                // As AddObject for a raster and Add for the other kinds, but the
                // values are completed once, after those of the file are read
                // (a chunk that holds none leaves the completed values all the same).
                const int kind = kindAt(at);
                FObjects.push_back(kind == ObjectRaster
                                       ? std::make_unique<TMapObject>(Page, ObjectParams.get())
                                       : MakeObject(kind, false));
                Adopt(*FObjects.back(), Count() - 1);
                TMapObject& object = *FObjects.back();
                const uint32_t end = object.ReadFromFile(file, at);
                object.CompleteValues();
                return end;
            });
        return r.Finish();
    });
    // The spatial index is built with the load, so that the first view drawn
    // or point searched does not wait for it; without the memory for it, the
    // first query builds it.
    try {
        ReadyIndex();
    } catch (const std::bad_alloc&) {
        FIndex.reset();
    }
    return end;
}
