// The marks library reader, then every query a mark answers.
#include "DamagedFiles.h"
#include "FuzzCheck.h"
#include "FuzzSeeds.h"
#include "LeBytes.h"

#include "map/Chunk.h"
#include "map/MapMarks.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    CheckStableRoundTrip(input, [] { return std::make_unique<TMapMarks>(); });
    TMapMarks lib;
    TFileBuffer f(input);
    lib.ReadFromFile(f, 0);
    for (int i = 0; i < lib.Count(); ++i) {
        const TMapMark& m = *lib.Get(i);
        int a, b, c, d;
        m.GetSize(a, b);
        m.GetExtentSize(c, d);
        m.HitTest(a, b);
        m.HitTestHandles(c, d);
        m.HitTest(0, 0);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkLine, 0, 0, 10, 10, 0, 0, 0, 0, 0, -1, 1);
    m.AddPrimitive(MarkRectangle, -5, -5, 5, 5, 0, 0, 0, 0, 0xFF, 0xFF00, 2);
    m.AddPrimitive(MarkEllipse, 0, 0, 8, 4, 0, 0, 0, 0, 0, 0, 1);
    m.AddPrimitive(MarkQuadrangle, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 1);
    m.AddPrimitive(MarkTriangle, 0, 0, 8, 0, 4, 8, 0, 0, 0, 0, 1);
    m.AddPrimitive(MarkArc, 0, 0, 8, 8, 8, 4, 4, 0, 0, -1, 1);
    lib.Get(lib.Add())->Values.SetValue(MarkNameID, "Second");
    auto v2 = Written(lib);
    // The older form: the marks alone.
    auto v1 = v2;
    const auto defs = Written(*lib.Params);
    v1.erase(v1.begin() + 8, v1.begin() + 8 + defs.size());
    v1[0] = 0x01;
    const uint32_t len = uint32_t(v1.size() - 8);
    for (int k = 0; k < 4; ++k)
        v1[4 + k] = uint8_t(len >> (8 * k));
    return {
        {}, v2, v1, ListWithForeignChunk(TListKind::Marks), ListOfBareChunks(TListKind::Marks, 40)};
}
