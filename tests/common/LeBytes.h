#pragma once
// Builds little-endian byte fixtures for chunk tests: golden bytes and damaged
// variants written by hand, independent of the writers under test.

#include "platform/FileBuffer.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TLeBytes {
public:
    TLeBytes& U8(uint8_t v)
    {
        FBytes.push_back(v);
        return *this;
    }
    TLeBytes& U32(uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            FBytes.push_back(uint8_t(v >> (8 * k)));
        return *this;
    }
    TLeBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    TLeBytes& Raw(const std::string& s)
    {
        FBytes.insert(FBytes.end(), s.begin(), s.end());
        return *this;
    }
    // A 32-bit length counting the zero byte, the characters and the zero byte.
    TLeBytes& ZText(const std::string& s) { return U32(uint32_t(s.size() + 1)).Raw(s).U8(0); }
    TLeBytes& Append(const std::vector<uint8_t>& b)
    {
        FBytes.insert(FBytes.end(), b.begin(), b.end());
        return *this;
    }
    // A chunk header and its payload, the length counted from the payload.
    TLeBytes& Chunk(uint32_t tag, const TLeBytes& payload)
    {
        U32(tag).U32(uint32_t(payload.FBytes.size()));
        return Append(payload.FBytes);
    }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    size_t Size() const { return FBytes.size(); }
    TFileBuffer File() const { return TFileBuffer(FBytes); }

private:
    std::vector<uint8_t> FBytes;
};

// An older version of a written chunk: the n bytes at `at` (from the chunk
// start) left out, the version of the tag set, the length patched.
inline std::vector<uint8_t> WithoutField(std::vector<uint8_t> chunk, size_t at, size_t n,
                                         uint8_t version)
{
    chunk.erase(chunk.begin() + at, chunk.begin() + at + n);
    chunk[0] = version;
    chunk[1] = 0;
    const uint32_t len = uint32_t(chunk.size() - 8);
    for (int k = 0; k < 4; ++k)
        chunk[4 + k] = uint8_t(len >> (8 * k));
    return chunk;
}

// The bytes a writer produced.
template <class T>
std::vector<uint8_t> Written(const T& item)
{
    TFileBuffer f;
    item.WriteToFile(f, 0);
    return f.Bytes();
}
