// Replays a harness's seeds and deterministic mutations of them as an ordinary
// test, so every build (and the sanitizer build) runs the readers over damaged
// input. Given files on its command line (a reproducer that a libFuzzer run
// saved, or inputs of one's own), it runs each of them through the harness
// instead, once, without the tests:
//
//   build-asan/tests/fuzz_kiv_replay crash-1a2b3c
//
// Every argument that does not begin with '-' names a file then; a file that
// cannot be read is an error (exit 2), and flags beside files are ignored.
// Without such arguments the tests run and take gtest's flags (CTest lists
// them with --gtest_list_tests).
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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

namespace {

// The files named on the command line, or none when the tests are to run.
std::vector<std::string> InputFiles(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            files.emplace_back(argv[i]);
    return files;
}

// Runs each file through the harness; 2 when a file cannot be read (the
// files before it have run).
int ReplayFiles(const std::vector<std::string>& files)
{
    for (const std::string& name : files) {
        std::error_code error;
        std::ifstream in;
        if (std::filesystem::is_regular_file(name, error))
            in.open(name, std::ios::binary);
        if (!in.is_open()) {
            std::fprintf(stderr, "cannot read %s: no such file\n", name.c_str());
            return 2;
        }
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::fprintf(stderr, "Running: %s (%zu bytes)\n", name.c_str(), input.size());
        RunInput(input);
    }
    std::fprintf(stderr, "Replayed %zu files\n", files.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> files = InputFiles(argc, argv);
    int result = 0;
    if (files.empty()) {
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    } else {
        result = ReplayFiles(files);
    }
    // A harness that needs a Qt application and finds none makes one with
    // new; it ends here, before the program does, so that the caches it
    // filled are gone when the leak check at exit looks.
    delete QCoreApplication::instance();
    return result;
}
