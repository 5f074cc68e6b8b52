#pragma once
// The stand-in for an open file handle of the chunk readers and writers: the
// whole file held in memory, one position, and a read limit that the chunk
// being read narrows, so that no reader can pass the end of its chunk or of
// the file. Integers are little-endian, as in every map file.

#include <cstddef>
#include <cstdint>
#include <vector>

class TFileBuffer {
public:
    TFileBuffer() = default;
    explicit TFileBuffer(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)) {}

    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(FBytes); }
    uint64_t Size() const { return FBytes.size(); }

    uint64_t Position() const { return FPos; }
    // Any offset may be set; a read there fails, a write there fills the gap with zeros.
    void Seek(uint64_t offset) { FPos = offset; }

    // Writing at the position; the buffer grows as needed. Offsets of the
    // formats are 32-bit, so a write that would end past 4 GiB - 1 throws EWriteError.
    void WriteBytes(const void* data, size_t count);
    void WriteU8(uint8_t value) { WriteBytes(&value, 1); }
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    // count 32-bit words, little-endian, in one write.
    void WriteU32s(const uint32_t* values, size_t count);
    // Drops every byte from the offset on (a writer that failed leaves none behind).
    void Truncate(uint64_t size);

    // Reading at the position, never past Limit(); a short read throws EReadError
    // and moves nothing.
    void ReadBytes(void* data, size_t count);
    uint8_t ReadU8();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    // The 32-bit word at the position, which stays where it is.
    uint32_t PeekU32() const;

    // The end of what may be read: the end of the innermost chunk being read,
    // or the end of the buffer.
    uint64_t Limit() const { return FLimit < FBytes.size() ? FLimit : FBytes.size(); }
    // Bytes left between the position and the limit (0 when the position lies past it).
    uint64_t Remaining() const { return FPos < Limit() ? Limit() - FPos : 0; }
    // Throws EReadError unless count records of itemSize bytes fit in Remaining();
    // every count read from a file passes here before anything is allocated for it.
    void CheckCount(uint64_t count, uint64_t itemSize) const;

    // Set by a reader that met damage (a short chunk, a bad count, a child that
    // failed); the loaders report it while keeping what was read.
    bool Damaged() const { return FDamaged; }
    void MarkDamaged() { FDamaged = true; }

private:
    friend class TReadLimit;
    std::vector<uint8_t> FBytes;
    uint64_t FPos = 0;
    uint64_t FLimit = UINT64_MAX;
    bool FDamaged = false;
};

// Narrows the read limit of a buffer to an end (never widens it) for the
// lifetime of the object.
class TReadLimit {
public:
    TReadLimit(TFileBuffer& file, uint64_t end);
    ~TReadLimit() { FFile.FLimit = FSaved; }
    TReadLimit(const TReadLimit&) = delete;
    TReadLimit& operator=(const TReadLimit&) = delete;

private:
    TFileBuffer& FFile;
    uint64_t FSaved;
};
