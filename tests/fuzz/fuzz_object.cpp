// One map object chunk read into an object of each kind, with its hit test.
#include "FuzzCheck.h"
#include "FuzzSeeds.h"
#include "LeBytes.h"

#include "map/Chunk.h"
#include "map/MapObjects.h"
#include "platform/Numeric.h"

#include <memory>

namespace {

// A layer with one object of a kind: the object needs the layer's definitions.
struct TOneObject {
    explicit TOneObject(int kind) { Layer.Add(kind); }
    TMapObjects Layer{nullptr, nullptr};
    uint32_t ReadFromFile(TFileBuffer& f, uint32_t o) { return Layer.Get(0)->ReadFromFile(f, o); }
    uint32_t WriteToFile(TFileBuffer& f, uint32_t o) const
    {
        return Layer.Get(0)->WriteToFile(f, o);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    // Read as the layer reads it, into an object of the kind the tag names, the
    // round trip must be stable; read into any kind, it must merely be safe.
    const int tagged = size >= 4 ? (data[0] | data[1] << 8) - 1 : 0;
    if (tagged >= ObjectPolygon && tagged <= ObjectMark)
        CheckStableRoundTrip(input, [tagged] { return std::make_unique<TOneObject>(tagged); });
    else
        CheckStableRoundTrip(input, [] { return std::make_unique<TOneObject>(ObjectRaster); });
    for (int kind = ObjectRaster; kind <= ObjectMark; ++kind) {
        TOneObject one(kind);
        TFileBuffer f(input);
        one.ReadFromFile(f, 0);
        const TMapObject& o = *one.Layer.Get(0);
        o.HitTest(o.X, o.Y);
        o.HitTest(ClampToInt32(int64_t(o.X) + o.Width / 2),
                  ClampToInt32(int64_t(o.Y) + o.Height / 2));
        if (o.Width > 0 && o.Height > 0 && int64_t(o.Width) * o.Height < (1 << 20))
            o.CreateRasterBitmap(0, 0xFFFFFF);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    TMapObjects layer(nullptr, nullptr);
    TMapObject& r = *layer.Get(layer.Add(ObjectRaster));
    r.SetSize(40, 3);
    r.Bits[1] = 0x12345678;
    TMapObject& p = *layer.Get(layer.Add(ObjectPolygon));
    for (auto [x, y] : {std::pair(0, 0), {10, 0}, {10, 10}})
        p.AddPoint(x, y);
    p.LineWidth() = 4;
    layer.Get(layer.Add(ObjectReference))->SetLibraryIndex(0);
    TMapObject& m = *layer.Get(layer.Add(ObjectMark));
    m.Marks->Get(m.Marks->Add())->AddPrimitive(MarkRectangle, 0, 0, 6, 6, 0, 0, 0, 0, 0, 0, 1);
    m.SetColor(0);
    std::vector<std::vector<uint8_t>> seeds{{}};
    for (int i = 0; i < layer.Count(); ++i)
        seeds.push_back(Written(*layer.Get(i)));
    return seeds;
}
