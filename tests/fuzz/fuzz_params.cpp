// The readers of parameter definitions and values.
#include "FuzzSeeds.h"

#include "map/Chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFileBuffer f(std::vector<uint8_t>(data, data + size));
    TChunkReader* unused = nullptr;
    (void)unused;
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds() { return {{}}; }
