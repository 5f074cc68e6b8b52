#pragma once
// Chunk records: every persistent class writes itself as one chunk, a u32 tag
// (record type in the high 16 bits, version in the low 16), a u32 payload
// length and the payload, with its children as nested chunks.
//
// WriteToFile (file, offset) returns the chunk size (payload + 8), 0 on failure;
// ReadFromFile (file, offset) returns the offset after the chunk, 0 on failure.
// The helpers below hold the steps that every class shares.

#include "platform/FileBuffer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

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
    void U32s(const uint32_t* values, size_t count)
    {
        FFile.Seek(Next());
        FFile.WriteU32s(values, count);
        FLength += uint64_t(count) * 4;
    }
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

// Writes every item as Words 32-bit words (put(item, words) fills them), in
// runs from the stack: a map holds millions of points and links, and none of
// them allocates to be written.
template <size_t Words, class Items, class Put>
void WriteWordRuns(TChunkWriter& w, const Items& items, Put&& put)
{
    constexpr size_t Run = 64;
    uint32_t words[Words * Run];
    const size_t count = items.size();
    for (size_t i = 0; i < count; i += Run) {
        const size_t n = count - i < Run ? count - i : Run;
        for (size_t k = 0; k < n; ++k)
            put(items[i + k], words + Words * k);
        w.U32s(words, Words * n);
    }
}

// Writes records of Words 32-bit fields, no padding, stored in the order of
// their fields (points, links): on a little-endian machine their memory is
// the file's bytes and goes in one copy.
template <size_t Words, class Items>
void WriteWordRecords(TChunkWriter& w, const Items& items)
{
    using Item = typename Items::value_type;
    static_assert(sizeof(Item) == 4 * Words && std::is_trivially_copyable_v<Item>);
    if constexpr (std::endian::native == std::endian::little)
        w.Bytes(items.data(), items.size() * sizeof(Item));
    else
        WriteWordRuns<Words>(w, items, [](const Item& item, uint32_t* words) {
            std::memcpy(words, &item, sizeof(Item));
        });
}

// Reads items.size() records of Words 32-bit fields stored in the order of
// their fields, the mirror of WriteWordRecords: on a little-endian machine
// the file's bytes are their memory and come in one copy. The count has
// passed CheckCount.
template <size_t Words, class Items>
void ReadWordRecords(TFileBuffer& file, Items& items)
{
    using Item = typename Items::value_type;
    static_assert(sizeof(Item) == 4 * Words && std::is_trivially_copyable_v<Item>);
    if constexpr (std::endian::native == std::endian::little) {
        file.ReadBytes(items.data(), items.size() * sizeof(Item));
    } else {
        for (Item& item : items) {
            uint32_t words[Words];
            for (uint32_t& word : words)
                word = file.ReadU32();
            std::memcpy(&item, words, sizeof(Item));
        }
    }
}

// Reads the header of one chunk and narrows the file's read limit to the
// chunk's end, which is clamped to the end of the enclosing chunk (or file):
// nothing read for this chunk can reach past it. A length that runs past that
// end is damage; a header that does not fit throws EReadError.
class TChunkReader {
public:
    TChunkReader(TFileBuffer& file, uint32_t offset);

    uint32_t Tag() const { return FTag; }
    uint32_t Length() const { return FLength; }
    uint32_t Payload() const { return FOffset + 8; }
    // offset + 8 + length, clamped to the enclosing end.
    uint32_t End() const { return FEnd; }

    // Whether the tag is one of the reader's own. Every chunk is read where the
    // file's layout puts a chunk of a known class, so another tag is damage:
    // the reader then reads nothing of it and is stepped over it. what names
    // the class's chunk in the report, in the genitive ("страницы").
    bool Expect(std::initializer_list<uint32_t> tags, const char8_t* what);

    // Whether the chunk has room at p for the header of a child its layout
    // requires (what, in the genitive); damage when it ends before it.
    bool Holds(uint32_t p, const char8_t* what);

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

// "0x00990001": a tag as the damage reports show it.
std::string ChunkTagText(uint32_t tag);

// Whether a chunk header fits at p before the end of the list's chunk; the
// file is marked damaged when it does not (bytes too few for a chunk).
bool FitsChildHeader(TFileBuffer& file, const TChunkReader& r, uint32_t p);
// Whether a run of count elements goes on with element i at p: a header fits
// there and, with tags, the chunk's tag is one of them. Damage otherwise.
bool RunGoesOn(TFileBuffer& file, const TChunkReader& r, uint32_t p, uint32_t count, uint32_t i,
               std::initializer_list<uint32_t> tags, const char8_t* what);
// Marks the file damaged for the exception being handled: an EReadError at
// its offset with its text, anything else at the file's position.
void MarkReadFailure(TFileBuffer& file) noexcept;

// The fixed cost of each element a reader makes, charged to the load's memory
// budget (TFileBuffer::ChargeModel): the bytes an empty element of the class
// takes on a 64-bit build with its allocations, rounded up. The elements of a
// collection with parameter definitions also get one value for every
// definition (Value each) when they are completed after reading.
namespace ModelCost {
constexpr uint64_t Param = 96;         // a definition
constexpr uint64_t Value = 64;         // a value completed for a definition
constexpr uint64_t MapObject = 512;    // kinds 0 to 2, without values
constexpr uint64_t MarkObject = 1024;  // kind 3 with its empty marks library
constexpr uint64_t MapObjects = 1152;  // a layer with its own definitions and values
constexpr uint64_t MapMark = 320;      // without values
constexpr uint64_t MapCommNode = 320;  // with its place in the node index
constexpr uint64_t MapComm = 512;      // without values
constexpr uint64_t MapComms = 1088;    // a level with its own definitions and values
constexpr uint64_t MapPage = 1536;     // with its definitions, values and level set
constexpr uint64_t MapMenu = 96;
constexpr uint64_t MapMenuItem = 224;
constexpr uint64_t MapFunction = 160;
}  // namespace ModelCost

// Reads a list without a count, from p to the end of the chunk: one new
// element for every child chunk, whatever its type or size, so that the
// indices of the elements after it stay right (a chunk of another type leaves
// its element empty and is reported by the element's reader). add(p) appends
// an element and returns what its ReadFromFile at p returned. Each element is
// charged first: cost bytes, or cost(p) for a list whose elements differ in
// cost by the chunk at p. The list stops when the load's budget is spent, and
// at bytes too few for a chunk header (damage).
template <class Cost, class Add>
void ReadChildList(TFileBuffer& file, TChunkReader& r, uint32_t p, Cost&& cost, Add&& add)
{
    while (p < r.End()) {
        if (!FitsChildHeader(file, r, p))
            return;
        uint64_t bytes;
        if constexpr (std::is_invocable_v<Cost, uint32_t>)
            bytes = cost(p);
        else
            bytes = cost;
        if (!file.ChargeModel(bytes, p))
            return;
        p = r.AfterChild(p, add(p));
        // The children before are read: their bytes may go.
        file.Release(p);
    }
}

// Reads a run of count child chunks from p and returns where the run ended.
// With tags, the run also ends at a chunk whose tag is none of them, which
// stays for the reader that comes next (a node count one too high meets the
// line's states chunk: the states are still read as states); without tags
// every chunk is an element, as in a list. A run that ends before its count
// is damage, reported as what (the run's elements, "узлы линии") with the
// count written and the count found. Each element is charged cost bytes first.
template <class Add>
uint32_t ReadChildRun(TFileBuffer& file, TChunkReader& r, uint32_t p, uint32_t count,
                      std::initializer_list<uint32_t> tags, uint64_t cost, const char8_t* what,
                      Add&& add)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!RunGoesOn(file, r, p, count, i, tags, what) || !file.ChargeModel(cost, p))
            break;
        p = r.AfterChild(p, add(p));
        file.Release(p);
    }
    return p;
}

// The text of a 32-bit length and that many bytes; with cutAtZero only the
// bytes before the first zero byte (the whole run when it holds none).
std::string ReadChunkText(TFileBuffer& file, bool cutAtZero);
// The same for a length already read.
std::string ReadChunkChars(TFileBuffer& file, uint32_t count, bool cutAtZero);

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
        MarkReadFailure(file);
        return 0;
    }
}
