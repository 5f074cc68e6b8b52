#pragma once
// A file held in memory and given to a reading buffer piece by piece, as a
// map file is read from disk, counting the bytes it gives. Bytes past the end
// cannot be given.

#include "platform/FileBuffer.h"

#include <cstring>
#include <string>
#include <vector>

class TMemorySource : public TFileSource {
public:
    explicit TMemorySource(const std::vector<uint8_t>& bytes) : FBytes(bytes) {}
    bool ReadAt(uint64_t offset, uint8_t* data, uint64_t size, std::string& why) override
    {
        if (offset > FBytes.size() || size > FBytes.size() - offset) {
            why = "past the end";
            return false;
        }
        std::memcpy(data, FBytes.data() + offset, size);
        Given += size;
        return true;
    }
    uint64_t Given = 0;

private:
    const std::vector<uint8_t>& FBytes;
};
