#pragma once
// Chunk records: every persistent class writes itself as one chunk, a u32 tag
// (record type in the high 16 bits, version in the low 16), a u32 payload
// length and the payload, with its children as nested chunks.
//
// WriteToFile (file, offset) returns the chunk size (payload + 8), 0 on failure;
// ReadFromFile (file, offset) returns the offset after the chunk, 0 on failure.
// The helpers below hold the steps that every class shares.

#include "platform/FileBuffer.h"

#include <cstdint>
#include <string>

namespace ChunkTag {
constexpr uint32_t Param = 0x00010001;
constexpr uint32_t Params = 0x00020001;
constexpr uint32_t ObjectParam = 0x00030001;
constexpr uint32_t MapObjectRaster = 0x00040001;  // + kind: 0x00040001 .. 0x00040004
constexpr uint32_t MapObjects = 0x00050001;
constexpr uint32_t MapPageV1 = 0x00060001;
constexpr uint32_t MapPage = 0x00060002;
constexpr uint32_t MapPages = 0x00070001;
constexpr uint32_t MapCommV1 = 0x00080001;
constexpr uint32_t MapComm = 0x00080002;
constexpr uint32_t MapComms = 0x00090001;
constexpr uint32_t MapCommLevels = 0x00100001;
constexpr uint32_t MapCommNode = 0x00110001;
constexpr uint32_t MapMark = 0x00120001;
constexpr uint32_t MapMarksV1 = 0x00130001;  // marks only, no definitions
constexpr uint32_t MapMarks = 0x00130002;
constexpr uint32_t MapCommStatus = 0x00140001;
constexpr uint32_t MapFunction = 0x80010001;
constexpr uint32_t MapFunctions = 0x80020001;
constexpr uint32_t MapMenuItem = 0x80030001;
constexpr uint32_t MapMenu = 0x80040001;
constexpr uint32_t MapMenus = 0x80050001;
constexpr uint32_t MapScriptData = 0x80060001;
}  // namespace ChunkTag

// Writes one chunk: the constructor seeks to the offset and writes the tag and
// a length of 0; fields and children follow; Finish patches the length and
// leaves the file at the end of the chunk.
class TChunkWriter {
public:
    TChunkWriter(TFileBuffer& file, uint32_t offset, uint32_t tag);

    // Where the next field or child goes: offset + 8 + payload written so far.
    uint32_t Next() const { return static_cast<uint32_t>(FOffset + 8 + FLength); }
    // Counts a child that its own WriteToFile wrote at Next(); a child that
    // failed returns 0 and adds nothing.
    void AddChild(uint32_t size);

    void U8(uint8_t value);
    void U32(uint32_t value)
    {
        FFile.Seek(Next());
        FFile.WriteU32(value);
        FLength += 4;
    }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void Bytes(const void* data, size_t count);
    void U32s(const uint32_t* values, size_t count);
    // A 32-bit length and the characters; with withZero a zero byte follows and
    // is counted in the length.
    void Text(const std::string& text, bool withZero);

    // Patches the length; returns the chunk size.
    uint32_t Finish();

private:
    TFileBuffer& FFile;
    uint64_t FOffset;
    uint64_t FLength = 0;
};

// Reads the header of one chunk and narrows the file's read limit to the
// chunk's end, which is clamped to the end of the enclosing chunk (or file):
// nothing read for this chunk can reach past it. A header that does not fit
// throws EReadError.
class TChunkReader {
public:
    TChunkReader(TFileBuffer& file, uint32_t offset);

    uint32_t Tag() const { return FTag; }
    uint32_t Length() const { return FLength; }
    uint32_t Payload() const { return FOffset + 8; }
    // offset + 8 + length, clamped to the enclosing end.
    uint32_t End() const { return FEnd; }

    // Where a list of children goes on after the child at pos whose reader
    // returned result: after it when it was read; when it failed (0), after its
    // chunk if its header is sound, else at End() (the list stops). The file is
    // marked damaged in that case.
    uint32_t AfterChild(uint32_t pos, uint32_t result);

    // Leaves the file at End() and returns it.
    uint32_t Finish();

private:
    static uint64_t HeaderEnd(TFileBuffer& file, uint32_t offset, uint32_t& tag, uint32_t& length);

    TFileBuffer& FFile;
    uint32_t FOffset;
    uint32_t FTag = 0;
    uint32_t FLength = 0;
    uint32_t FEnd;
    TReadLimit FLimit;
};

// The text of a 32-bit length and that many bytes; with cutAtZero only the
// bytes before the first zero byte (the whole run when it holds none).
std::string ReadChunkText(TFileBuffer& file, bool cutAtZero);
// The same for a length already read.
std::string ReadChunkChars(TFileBuffer& file, uint32_t count, bool cutAtZero);

// Whether the chunk at p inside a list ending at end is long enough to be a
// sound child of at least minSize bytes (header included). Lists step over a
// shorter one without adding an element for it (it is damage), so that a run
// of tiny chunks cannot make a reader allocate far more than the file holds.
// A chunk of another type but of a sound length still takes its place in the
// list, which keeps the indices of the children after it. A header that does
// not fit counts as worth it: the child's reader then reports the damage.
bool ChildWorthReading(TFileBuffer& file, uint32_t p, uint32_t end, uint32_t minSize);

// The least bytes of sound chunks (header included) that list readers ask of
// a child before they add an element for it.
namespace ChunkMinSize {
constexpr uint32_t MapObject = 44;    // a mark object's fixed fields
constexpr uint32_t MapObjects = 36;   // the visible word and three empty definition chunks
constexpr uint32_t MapPage = 44;      // version 1: two numbers, three empty chunks, a count
constexpr uint32_t MapComm = 36;      // version 1: the fields before the nodes
constexpr uint32_t MapComms = 36;     // the visible word and three empty definition chunks
constexpr uint32_t MapCommNode = 44;  // a node without links
constexpr uint32_t MapMark = 20;      // an empty count and an empty values chunk
}  // namespace ChunkMinSize

// The common frame of every WriteToFile and ReadFromFile: any exception becomes
// the result 0; a reader that fails marks the file damaged.
template <class Body>
uint32_t GuardWrite(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

template <class Body>
uint32_t GuardRead(TFileBuffer& file, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        file.MarkDamaged();
        return 0;
    }
}
