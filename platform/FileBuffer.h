#pragma once
// The stand-in for an open file handle of the chunk readers and writers: the
// whole file held in memory, one position, and a read limit that the chunk
// being read narrows, so that no reader can pass the end of its chunk or of
// the file. Integers are little-endian, as in every map file.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Where a buffer that is being written passes its bytes on, so that a large
// file need not be held whole in memory: bytes at a file offset. A sink that
// fails returns false; the buffer then throws EWriteError.
class TFileSink {
public:
    virtual ~TFileSink() = default;
    virtual bool WriteAt(uint64_t offset, const uint8_t* data, uint64_t size) = 0;
};

// Where a buffer that is being read takes its bytes from, so that a large
// file need not be held whole in memory while it is read: ReadAt fills size
// bytes from a file offset; false when the file cannot give them (a read
// error, or the file has become shorter), with the reason in code page 1251.
class TFileSource {
public:
    virtual ~TFileSource() = default;
    virtual bool ReadAt(uint64_t offset, uint8_t* data, uint64_t size, std::string& why) = 0;
};

class TFileBuffer {
public:
    TFileBuffer() = default;
    explicit TFileBuffer(const std::vector<uint8_t>& bytes);
    TFileBuffer(const TFileBuffer& other);
    // A buffer moved from is left empty, and may be written or assigned again.
    TFileBuffer(TFileBuffer&& other) noexcept { *this = std::move(other); }
    TFileBuffer& operator=(const TFileBuffer& other);
    TFileBuffer& operator=(TFileBuffer&& other) noexcept;

    // A copy of the bytes.
    std::vector<uint8_t> Bytes() const;
    std::vector<uint8_t> TakeBytes();
    const uint8_t* Data() const { return FData.get(); }
    uint64_t Size() const { return FSize; }
    // Makes the buffer size bytes long (new bytes undefined) for a file to be
    // read into it; returns where they start.
    uint8_t* Resize(uint64_t size);

    uint64_t Position() const { return FPos; }
    // Any offset may be set; a read there fails, a write there fills the gap with zeros.
    void Seek(uint64_t offset) { FPos = offset; }

    // From now on the bytes before the last window of the given size are
    // passed to the sink as writing goes on; later writes into them (the
    // lengths of enclosing chunks) go to the sink at their offsets. Only for
    // a buffer that is written, never read.
    //
    // With behind, each full window goes to the sink from a thread of the
    // buffer's own while the next one is formed: the sink is then called on
    // that thread, one call at a time and in the order of the writes, until
    // Flush returns or the buffer is destroyed, and nothing else may use it
    // meanwhile. A sink that failed there is met by the next write that
    // passes a window on or goes before the bytes held, or by Flush, which
    // throw EWriteError; the sink is not called after its failure. The
    // thread starts only when a first window is passed on, so a file smaller
    // than the window is written by Flush alone. A sink is set before the
    // writing or after Flush: setting one drops what the thread was handed
    // and had not yet written.
    void SetSink(TFileSink* sink, uint64_t window, bool behind = false);
    // Passes every byte still held to the sink, after every window handed
    // to the thread; on return the thread has ended and nothing of the
    // buffer's is being written.
    void Flush();

    // From now on the buffer reads a file of size bytes from the source
    // (which outlives the reading): it holds a window of the file, taken from
    // the source as reading reaches it, step bytes at a time (or what one read
    // needs). Only for a buffer that is read, never written. Size() is the
    // file's size.
    static constexpr uint64_t SourceStep = 4u << 20;
    void SetSource(TFileSource* source, uint64_t size, uint64_t step = SourceStep);
    // The bytes before offset will not be read again (a reader has passed
    // them): a buffer reading from a source lets them go when it takes the
    // next bytes. Reading them after all takes them from the source anew.
    void Release(uint64_t offset)
    {
        if (offset > FKeep)
            FKeep = offset;
    }

    // Writing at the position; the buffer grows as needed. Offsets of the
    // formats are 32-bit, so a write that would end past 4 GiB - 1 throws EWriteError.
    void WriteBytes(const void* data, size_t count)
    {
        if (Appending(count)) {
            if (count > 0)
                std::memcpy(Place(count), data, count);
        } else {
            WriteBytesSlow(data, count);
        }
    }
    void WriteU8(uint8_t value) { WriteBytes(&value, 1); }
    void WriteU32(uint32_t value)
    {
        const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
        if (Appending(4)) {
            uint8_t* at = Place(4);
            at[0] = b[0];
            at[1] = b[1];
            at[2] = b[2];
            at[3] = b[3];
        } else {
            WriteBytes(b, 4);
        }
    }
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    // count 32-bit words, little-endian, in one write.
    void WriteU32s(const uint32_t* values, size_t count)
    {
        if (Appending(count * 4))
            StoreU32s(Place(count * 4), values, count);
        else
            WriteU32sSlow(values, count);
    }
    // Writes the 32-bit word at an offset already written (the length of a
    // chunk, known once its payload is written); the position stays.
    void PatchU32(uint64_t offset, uint32_t value)
    {
        if (offset >= FBase && offset + 4 <= FSize) {
            StoreU32s(FData.get() + (offset - FBase), &value, 1);
        } else {
            const uint64_t pos = FPos;
            FPos = offset;
            WriteU32(value);
            FPos = pos;
        }
    }

    // Reading at the position, never past Limit(); a short read throws EReadError
    // (at the position) and moves nothing.
    void ReadBytes(void* data, size_t count)
    {
        if (count == 0)
            return;
        const uint8_t* at = HeldAt(count);
        std::memcpy(data, at ? at : Fetch(count), count);
        FPos += count;
    }
    uint8_t ReadU8()
    {
        const uint8_t* at = HeldAt(1);
        const uint8_t value = at ? *at : *Fetch(1);
        ++FPos;
        return value;
    }
    uint32_t ReadU32()
    {
        if (const uint8_t* b = HeldAt(4)) {
            FPos += 4;
            return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                   uint32_t(b[3]) << 24;
        }
        return ReadU32Slow();
    }
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    // The 32-bit word at the position, which stays where it is.
    uint32_t PeekU32() const;

    // The end of what may be read: the end of the innermost chunk being read,
    // or the end of the buffer.
    uint64_t Limit() const { return FLimit < FSize ? FLimit : FSize; }
    // Bytes left between the position and the limit (0 when the position lies past it).
    uint64_t Remaining() const { return FPos < Limit() ? Limit() - FPos : 0; }
    // Throws EReadError unless count records of itemSize bytes fit in Remaining();
    // every count read from a file passes here before anything is allocated for
    // it. The error names the position, where the records would start.
    void CheckCount(uint64_t count, uint64_t itemSize) const
    {
        // count * itemSize could overflow: divide instead.
        if (itemSize != 0 && count > Remaining() / itemSize)
            ThrowCount(count, itemSize);
    }

    // Set by a reader that met damage (a short chunk, a bad count, a chunk of
    // another type where the layout needs a known one, a child that failed);
    // the loaders report it while keeping what was read. The first damage met
    // is the one kept: the byte offset in the file where it was found and what
    // was wrong there, in code page 1251.
    bool Damaged() const { return FDamaged; }
    void MarkDamaged(uint64_t offset, std::string what);
    uint64_t DamageOffset() const { return FDamageOffset; }
    const std::string& DamageText() const { return FDamageText; }
    // "Смещение <offset>: <what>", the text a loader shows; empty while sound.
    std::string DamageReport() const;

    // The memory budget of a load. Reading a list makes one element for every
    // child chunk, however short (an empty page for a bare 8-byte header), so
    // the model can cost far more than the file; each element a reader makes
    // is therefore charged here at its fixed cost (the memory of an empty
    // element of its class, ModelCost in map/Chunk.h). The elements of one load
    // may cost at most ModelBytesPerFileByte bytes for every byte of the file,
    // plus ModelBytesAllowance. A sound file comes to about 10 bytes of
    // elements per byte at most (an empty mark: 47 bytes of file, about 460 of
    // model); a file of nothing but 8-byte chunks in a list of pages would
    // come to about 180. What an element holds beyond its fixed part (texts,
    // points, raster words, links) is bounded by the bytes that store it and
    // is not charged.
    static constexpr uint64_t ModelBytesPerFileByte = 32;
    static constexpr uint64_t ModelBytesAllowance = 1u << 20;
    uint64_t ModelBudget() const { return FSize * ModelBytesPerFileByte + ModelBytesAllowance; }
    uint64_t ModelCharged() const { return FModelCharged; }
    // Charges an element of cost bytes that a reader is about to make for the
    // chunk at offset. False, and the file marked damaged there, when the
    // load's elements would pass the budget; the element is then not made,
    // and every later charge fails too, so the readers stop where they are.
    bool ChargeModel(uint64_t cost, uint64_t offset)
    {
        if (cost <= ModelBudget() - FModelCharged && !FModelSpent) {
            FModelCharged += cost;
            return true;
        }
        return OverBudget(offset);
    }

private:
    friend class TReadLimit;
    // Makes room for count bytes at the position (zeros up to it when it lies
    // past the end) and moves the position past them.
    // Never for a position before the bytes held (see WriteBytes).
    uint8_t* Place(size_t count)
    {
        if (Appending(count)) {
            uint8_t* at = FData.get() + (FPos - FBase);
            FPos += count;
            FSize = FPos;
            return at;
        }
        return PlaceSlow(count);
    }
    // Appending inside the capacity, the common case, needs no other checks.
    bool Appending(size_t count) const
    {
        return FPos == FSize && count <= FCapacity - (FSize - FBase);
    }
    uint8_t* PlaceSlow(size_t count);
    // Passes the bytes held on to the sink (the window is full).
    void PassWindow();
    void WriteBytesSlow(const void* data, size_t count);
    void WriteU32sSlow(const uint32_t* values, size_t count);
    static void StoreU32s(uint8_t* at, const uint32_t* values, size_t count)
    {
        if constexpr (std::endian::native == std::endian::little) {
            if (count > 0)
                std::memcpy(at, values, count * 4);
        } else {
            for (size_t i = 0; i < count; ++i, at += 4) {
                const uint32_t v = values[i];
                at[0] = uint8_t(v);
                at[1] = uint8_t(v >> 8);
                at[2] = uint8_t(v >> 16);
                at[3] = uint8_t(v >> 24);
            }
        }
    }
    uint32_t ReadU32Slow();
    [[noreturn]] void ThrowCount(uint64_t count, uint64_t itemSize) const;
    // Where the count (> 0) bytes at the position are, when they are held and
    // within the limit; none otherwise.
    const uint8_t* HeldAt(size_t count) const
    {
        if (count > 0 && FPos + count <= Limit() && FPos >= FBase && FPos + count <= FHeldEnd)
            return FData.get() + (FPos - FBase);
        return nullptr;
    }
    // Where the count bytes at the position are held, taken from the source
    // when it has them not; throws EReadError past the limit.
    const uint8_t* Fetch(size_t count);
    void Refill(uint64_t count);
    void Reserve(uint64_t capacity);
    bool OverBudget(uint64_t offset);

    // Held in memory from the C allocator, or, once it is large, mapped
    // from the system (Mapped bytes), so that growing it remaps its pages
    // instead of copying them.
    struct TFree {
        TFree() noexcept : Mapped(0) {}
        uint64_t Mapped;
        void operator()(uint8_t* p) const noexcept;
    };
    // The bytes held are those of the file from FBase to FSize; FBase is 0
    // unless a sink took the ones before it.
    std::unique_ptr<uint8_t, TFree> FData;
    uint64_t FBase = 0;
    uint64_t FSize = 0;
    uint64_t FCapacity = 0;
    TFileSink* FSink = nullptr;
    uint64_t FWindow = 0;
    // The thread that writes windows behind the writing (SetSink); stopped,
    // dropping what it was not yet given to write, when the pointer goes.
    struct TWriteBehind;
    struct TStopWriter {
        void operator()(TWriteBehind* writer) const noexcept;
    };
    std::unique_ptr<TWriteBehind, TStopWriter> FBehind;
    bool FWriteBehind = false;
    uint64_t FPos = 0;
    uint64_t FLimit = UINT64_MAX;
    // Reading from a source: the bytes held are those from FBase to
    // FHeldEnd; without a source every byte up to FSize is held.
    TFileSource* FSource = nullptr;
    uint64_t FHeldEnd = UINT64_MAX;
    uint64_t FKeep = 0;
    uint64_t FStep = SourceStep;
    bool FDamaged = false;
    uint64_t FDamageOffset = 0;
    std::string FDamageText;
    uint64_t FModelCharged = 0;
    bool FModelSpent = false;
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
