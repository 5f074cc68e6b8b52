// Replays a harness's seeds and deterministic mutations of them as an ordinary
// test, so every build (and the sanitizer build) runs the readers over damaged
// input.
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

void RunInput(const std::vector<uint8_t>& input)
{
    // An empty vector has no data pointer; hand over a valid one.
    static const uint8_t none = 0;
    LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
}

}  // namespace

// With URBANO_SEED_DIR set, the seeds are also written there, one file each,
// as the starting corpus of a libFuzzer run.
TEST(FuzzReplay, Seeds)
{
    const char* dir = std::getenv("URBANO_SEED_DIR");
    int n = 0;
    for (const auto& seed : FuzzSeeds()) {
        RunInput(seed);
        if (dir) {
            std::ofstream out(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        }
    }
}

TEST(FuzzReplay, TruncationsOfEverySeed)
{
    for (const auto& seed : FuzzSeeds())
        for (size_t n = 0; n < seed.size(); n += 1 + seed.size() / 64)
            RunInput(std::vector<uint8_t>(seed.begin(), seed.begin() + n));
}

TEST(FuzzReplay, Mutations)
{
    std::mt19937 rng(20261221);
    const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (const auto& seed : FuzzSeeds()) {
        if (seed.empty())
            continue;
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> input = seed;
            const int edits = 1 + int(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                const size_t at = rng() % input.size();
                switch (rng() % 3) {
                case 0: input[at] = uint8_t(rng()); break;
                case 1: input[at] = interesting[rng() % sizeof interesting]; break;
                default:  // a whole 32-bit word: lengths and counts
                    for (size_t k = at; k < at + 4 && k < input.size(); ++k)
                        input[k] = (rng() & 1) ? 0xFF : uint8_t(rng());
                }
            }
            RunInput(input);
        }
    }
}
