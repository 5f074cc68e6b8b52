// The layer reader: definitions, values and the objects of every kind.
#include "DamagedFiles.h"
#include "FuzzCheck.h"
#include "FuzzSeeds.h"
#include "LeBytes.h"

#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapObjects.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    CheckStableRoundTrip(input, [] { return std::make_unique<TMapObjects>(nullptr, nullptr); });
    TMapDocument doc;
    TMapObjects layer(&doc, nullptr);
    TFileBuffer f(input);
    layer.ReadFromFile(f, 0);
    for (int i = 0; i < layer.Count(); ++i) {
        const TMapObject& o = *layer.Get(i);
        layer.ObjectAt(o.X, o.Y);
    }
    while (layer.Count() > 0)
        layer.Delete(0);
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    TMapDocument doc;
    TMapObjects layer(&doc, nullptr);
    TMapObject& p = *layer.Get(layer.Add(ObjectPolygon));
    p.AddPoint(1, 1);
    p.AddPoint(5, 9);
    p.AddPoint(9, 1);
    TMapObject& m = *layer.Get(layer.Add(ObjectMark));
    m.Marks->Get(m.Marks->Add())->AddPrimitive(MarkEllipse, 0, 0, 6, 6, 0, 0, 0, 0, 0, 0, 1);
    m.SetColor(0);
    layer.Get(layer.Add(ObjectRaster))->SetSize(16, 2);
    layer.Get(layer.Add(ObjectReference))->SetLibraryIndex(0);
    layer.ObjectParams->Add(8, "Extra", ParamInteger, "");
    layer.Get(0)->Values.AddValue(8, "12");
    return {{},
            Written(layer),
            Written(TMapObjects(nullptr, nullptr)),
            ListWithForeignChunk(TListKind::Objects),
            ListWithChunks(TListKind::Objects, {"A", "B"}, 1,
                           ChunkOf(ChunkTag::ObjectParam, std::vector<uint8_t>(40, 'x'))),
            ListOfBareChunks(TListKind::Objects, 40)};
}
