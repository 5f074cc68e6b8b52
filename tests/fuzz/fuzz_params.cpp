// Parameter definitions followed by the values chunk of one element.
#include "DamagedFiles.h"
#include "FuzzCheck.h"
#include "FuzzSeeds.h"
#include "LeBytes.h"

#include "map/Chunk.h"
#include "map/Params.h"

#include <memory>

namespace {

struct TElement {
    TParams Defs;
    TObjectParam Values{&Defs};

    uint32_t ReadFromFile(TFileBuffer& f, uint32_t offset)
    {
        const uint32_t next = Defs.ReadFromFile(f, offset);
        return next == 0 ? 0 : Values.ReadFromFile(f, next);
    }
    uint32_t WriteToFile(TFileBuffer& f, uint32_t offset) const
    {
        const uint32_t n = Defs.WriteToFile(f, offset);
        return n + Values.WriteToFile(f, offset + n);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    CheckStableRoundTrip(input, [] { return std::make_unique<TElement>(); });
    TElement e;
    TFileBuffer f(input);
    e.ReadFromFile(f, 0);
    for (int i = 0; i < e.Values.Count(); ++i) {
        const int32_t id = e.Values.GetID(i);
        e.Values.SetValue(id, e.Values.GetValue(id));
        e.Values.GetName(id);
    }
    e.Values.CompleteValues();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    TElement e;
    e.Defs.Add(0, "Key", ParamText, "");
    e.Defs.Add(1, "Count", ParamInteger, "10");
    e.Defs.Add(2, "Ratio", ParamFloat, "");
    e.Defs.Add(3, "Other", ParamInteger2, "");
    e.Values.CompleteValues();
    e.Values.SetValue(0, "abc");
    e.Values.SetValue(1, "-5");
    e.Values.SetValue(2, "0.25");
    TFileBuffer f;
    e.WriteToFile(f, 0);
    // Lists of definitions with chunks of another type among them, each
    // followed by an empty values chunk.
    const auto withValues = [](std::vector<uint8_t> defs) {
        const auto values = TLeBytes().Chunk(ChunkTag::ObjectParam, TLeBytes()).Bytes();
        defs.insert(defs.end(), values.begin(), values.end());
        return defs;
    };
    return {{},
            f.Bytes(),
            Written(TParams()),
            withValues(ListWithForeignChunk(TListKind::Params)),
            withValues(ListOfBareChunks(TListKind::Params, 40))};
}
