#pragma once
// The property every fuzzed reader must keep besides not crashing: what it
// read from undamaged input writes back to bytes that read and write to the
// same bytes again. (A damaged read keeps what it could, which need not be
// self-consistent: a layer whose values chunk is missing keeps its old values.)

#include "platform/FileBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

template <class Make>
void CheckStableRoundTrip(const std::vector<uint8_t>& input, Make&& make)
{
    auto first = make();
    TFileBuffer in(input);
    first->ReadFromFile(in, 0);
    TFileBuffer out1;
    first->WriteToFile(out1, 0);
    if (in.Damaged())
        return;

    auto second = make();
    TFileBuffer in2(out1.Bytes());
    second->ReadFromFile(in2, 0);
    TFileBuffer out2;
    second->WriteToFile(out2, 0);
    const std::vector<uint8_t> bytes1 = out1.Bytes(), bytes2 = out2.Bytes();
    if (bytes1 != bytes2) {
        size_t at = 0;
        while (at < bytes1.size() && at < bytes2.size() && bytes1[at] == bytes2[at])
            ++at;
        std::fprintf(stderr,
                     "written bytes change on a second round trip: sizes %zu, %zu, first "
                     "difference at %zu; input:",
                     size_t(out1.Size()), size_t(out2.Size()), at);
        for (uint8_t b : input)
            std::fprintf(stderr, " %02x", b);
        std::fprintf(stderr, "\n");
        std::abort();
    }
}
