#pragma once
// Seeds of one harness: valid inputs built in code by the writers, and small
// corrupt ones. Each harness defines FuzzSeeds() beside LLVMFuzzerTestOneInput.

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> FuzzSeeds();
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
