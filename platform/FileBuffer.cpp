#include "platform/FileBuffer.h"

#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr uint64_t MaxFileSize = 0xFFFFFFFFull;
}  // namespace

// Writes the windows of a buffer to its sink on a thread of its own. Each
// write handed over is made in turn: a window (its memory goes with it and
// comes back for a later window once written) or the few bytes written
// before the bytes held (a chunk length, copied), so that a length patched
// into a window already handed over reaches the file after the window.
struct TFileBuffer::TWriteBehind {
    struct TBlock {
        std::unique_ptr<uint8_t, TFree> Data;
        uint64_t Capacity = 0;
    };
    struct TWrite {
        uint64_t Offset = 0;
        uint64_t Size = 0;
        TBlock Window;               // the bytes of a window, or
        std::vector<uint8_t> Bytes;  // bytes written back
    };
    // Windows handed over and not yet written, at most: the disk takes the
    // bytes at an uneven pace (its syncs stall the writes now and then), and
    // the windows that wait meanwhile spare the one being formed from
    // waiting; memory stays at a few windows.
    static constexpr size_t MaxWaiting = 6;
    static_assert(MaxWaiting >= 1);

    explicit TWriteBehind(TFileSink* sink) : Sink(sink)
    {
        Thread = std::thread([this] { Run(); });
    }
    // Stops: what was handed over and not yet begun is dropped; a write in
    // progress ends first.
    ~TWriteBehind()
    {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            Stopping = true;
            Waiting.clear();
        }
        Changed.notify_all();
        Thread.join();
    }

    // Hands a write over, after waiting until fewer than MaxWaiting wait;
    // for a window, returns the memory of one written before, to be filled
    // again (none at first). Throws EWriteError once a write failed, write
    // then left as it was.
    TBlock Hand(TWrite&& write)
    {
        const bool window = write.Window.Data != nullptr;
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait(hold, [&] { return Failed || Waiting.size() + (Busy ? 1 : 0) < MaxWaiting; });
        if (Failed)
            throw EWriteError("The file cannot be written");
        Waiting.push_back(std::move(write));
        TBlock free;
        if (window && !Free.empty()) {
            free = std::move(Free.back());
            Free.pop_back();
        }
        hold.unlock();
        Changed.notify_all();
        return free;
    }
    // Waits until every write handed over is made; false when one failed.
    bool Drain()
    {
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait(hold, [&] { return Waiting.empty() && !Busy; });
        return !Failed;
    }

    void Run()
    {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            Changed.wait(hold, [&] { return Stopping || !Waiting.empty(); });
            if (Stopping)
                return;
            TWrite write = std::move(Waiting.front());
            Waiting.pop_front();
            if (!Failed) {
                Busy = true;
                hold.unlock();
                const uint8_t* data =
                    write.Window.Data ? write.Window.Data.get() : write.Bytes.data();
                const bool written = Sink->WriteAt(write.Offset, data, write.Size);
                hold.lock();
                Busy = false;
                Failed = !written;
            }
            if (write.Window.Data && !Failed)
                Free.push_back(std::move(write.Window));
            // A dropped window's memory goes back to the system outside the lock.
            hold.unlock();
            write = TWrite();
            Changed.notify_all();
            hold.lock();
        }
    }

    TFileSink* const Sink;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TWrite> Waiting;
    std::vector<TBlock> Free;
    bool Busy = false;  // a write is being made
    bool Failed = false;
    bool Stopping = false;
    std::thread Thread;
};

void TFileBuffer::TStopWriter::operator()(TWriteBehind* writer) const noexcept { delete writer; }

TFileBuffer::TFileBuffer(const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        std::memcpy(Resize(bytes.size()), bytes.data(), bytes.size());
}

TFileBuffer::TFileBuffer(const TFileBuffer& other) { *this = other; }

TFileBuffer& TFileBuffer::operator=(const TFileBuffer& other)
{
    if (this != &other) {
        FSize = 0;
        FBase = 0;
        if (other.FSource) {
            // A window of a file read from a source: the same window.
            const uint64_t held = other.FHeldEnd - other.FBase;
            if (held > 0)
                std::memcpy(Resize(held), other.Data(), held);
            FSize = other.FSize;
            FBase = other.FBase;
        } else if (other.FSize > 0) {
            std::memcpy(Resize(other.FSize), other.Data(), other.FSize);
        }
        FSource = other.FSource;
        FHeldEnd = other.FHeldEnd;
        FKeep = other.FKeep;
        FStep = other.FStep;
        FPos = other.FPos;
        FLimit = other.FLimit;
        FDamaged = other.FDamaged;
        FDamageOffset = other.FDamageOffset;
        FDamageText = other.FDamageText;
        FModelCharged = other.FModelCharged;
        FModelSpent = other.FModelSpent;
    }
    return *this;
}

TFileBuffer& TFileBuffer::operator=(TFileBuffer&& other) noexcept
{
    if (this != &other) {
        FData = std::move(other.FData);
        other.FData.get_deleter().Mapped = 0;
        FBase = std::exchange(other.FBase, 0);
        FSize = std::exchange(other.FSize, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
        FSink = std::exchange(other.FSink, nullptr);
        FWindow = std::exchange(other.FWindow, 0);
        FBehind = std::move(other.FBehind);
        FWriteBehind = std::exchange(other.FWriteBehind, false);
        FPos = std::exchange(other.FPos, 0);
        FLimit = std::exchange(other.FLimit, UINT64_MAX);
        FSource = std::exchange(other.FSource, nullptr);
        FHeldEnd = std::exchange(other.FHeldEnd, UINT64_MAX);
        FKeep = std::exchange(other.FKeep, 0);
        FStep = std::exchange(other.FStep, SourceStep);
        FDamaged = std::exchange(other.FDamaged, false);
        FDamageOffset = std::exchange(other.FDamageOffset, 0);
        FDamageText = std::move(other.FDamageText);
        other.FDamageText.clear();
        FModelCharged = std::exchange(other.FModelCharged, 0);
        FModelSpent = std::exchange(other.FModelSpent, false);
    }
    return *this;
}

std::vector<uint8_t> TFileBuffer::Bytes() const
{
    return std::vector<uint8_t>(Data(), Data() + FSize);
}

std::vector<uint8_t> TFileBuffer::TakeBytes()
{
    std::vector<uint8_t> bytes = Bytes();
    FData.reset();
    FData.get_deleter().Mapped = 0;
    FSize = FCapacity = 0;
    return bytes;
}

void TFileBuffer::TFree::operator()(uint8_t* p) const noexcept
{
#ifdef __linux__
    if (Mapped > 0) {
        munmap(p, static_cast<size_t>(Mapped));
        return;
    }
#endif
    std::free(p);
}

void TFileBuffer::Reserve(uint64_t capacity)
{
    if (capacity <= FCapacity)
        return;
    const auto outOfMemory = [&] {
        return EWriteError("Out of memory for " + std::to_string(capacity) + " bytes");
    };
#ifdef __linux__
    // A map file of many megabytes is built in fresh memory, mapped from the
    // system in whole large pages: growing it moves no byte (the C allocator
    // may copy blocks of up to tens of megabytes), and large pages spare most
    // of the page faults of touching it.
    constexpr uint64_t Large = 2u << 20;
    if (capacity >= 2 * Large) {
        capacity = (capacity + Large - 1) & ~(Large - 1);
        uint64_t& mapped = FData.get_deleter().Mapped;
        void* grown;
        if (mapped > 0) {
            grown = mremap(FData.get(), static_cast<size_t>(mapped), static_cast<size_t>(capacity),
                           MREMAP_MAYMOVE);
        } else {
            grown = mmap(nullptr, static_cast<size_t>(capacity), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        }
        if (grown == MAP_FAILED)
            throw outOfMemory();
        const uintptr_t start =
            (reinterpret_cast<uintptr_t>(grown) + Large - 1) & ~uintptr_t(Large - 1);
        const uintptr_t end =
            (reinterpret_cast<uintptr_t>(grown) + capacity) & ~uintptr_t(Large - 1);
        if (end > start)
            madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        if (mapped == 0) {
            if (FSize > FBase)
                std::memcpy(grown, FData.get(), static_cast<size_t>(FSize - FBase));
            FData.reset(static_cast<uint8_t*>(grown));
        } else {
            (void)FData.release();
            FData.reset(static_cast<uint8_t*>(grown));
        }
        mapped = capacity;
        FCapacity = capacity;
        return;
    }
#endif
    void* grown = std::realloc(FData.get(), static_cast<size_t>(capacity));
    if (!grown)
        throw outOfMemory();
    (void)FData.release();
    FData.reset(static_cast<uint8_t*>(grown));
    FCapacity = capacity;
}

uint8_t* TFileBuffer::Resize(uint64_t size)
{
    Reserve(size);
    FSize = size;
    return FData.get();
}

void TFileBuffer::SetSink(TFileSink* sink, uint64_t window, bool behind)
{
    FBehind.reset();
    FSink = sink;
    FWindow = window;
    FWriteBehind = behind && sink;
}

void TFileBuffer::PassWindow()
{
    if (!FWriteBehind) {
        Flush();
        return;
    }
    if (FSize == FBase)
        return;
    if (!FBehind) {
        try {
            FBehind.reset(new TWriteBehind(FSink));
        } catch (const std::system_error&) {
            // No thread to be had: the windows go from here.
            FWriteBehind = false;
            Flush();
            return;
        }
    }
    TWriteBehind::TWrite write;
    write.Offset = FBase;
    write.Size = FSize - FBase;
    write.Window.Data = std::move(FData);
    write.Window.Capacity = FCapacity;
    TWriteBehind::TBlock next;
    try {
        next = FBehind->Hand(std::move(write));
    } catch (...) {
        // Nothing was handed over: the buffer keeps its bytes, and the
        // writers that go on after a failed chunk write into them.
        FData = std::move(write.Window.Data);
        throw;
    }
    // The next window goes into memory written before, or into new memory
    // that Reserve takes (FData is empty then, its deleter reset with it).
    FData = std::move(next.Data);
    FCapacity = next.Capacity;
    FBase = FSize;
}

void TFileBuffer::Flush()
{
    if (FBehind) {
        // The windows handed over reach the sink first; the thread then ends.
        const bool written = FBehind->Drain();
        FBehind.reset();
        if (!written)
            throw EWriteError("The file cannot be written");
    }
    if (!FSink || FSize == FBase)
        return;
    if (!FSink->WriteAt(FBase, FData.get(), FSize - FBase))
        throw EWriteError("The file cannot be written");
    FBase = FSize;
}

uint8_t* TFileBuffer::PlaceSlow(size_t count)
{
    const uint64_t end = FPos + count;
    if (FPos > MaxFileSize || end > MaxFileSize)
        throw EWriteError("File offset beyond 4 GiB");
    if (end > FSize) {
        // A full window is passed on before the buffer grows past it.
        if (FSink && FPos == FSize && end - FBase > FWindow)
            PassWindow();
        const uint64_t held = end - FBase;
        // Grows by doubling, at least 64 KiB at a time; with a sink, to no
        // more than the window (or the one write that needs more).
        if (held > FCapacity) {
            uint64_t capacity = std::max<uint64_t>({held, 2 * FCapacity, 65536});
            if (FSink)
                capacity = std::max(held, std::min(capacity, FWindow));
            Reserve(std::min(capacity, MaxFileSize));
        }
        // A write past the end leaves zeros in the gap.
        if (FPos > FSize)
            std::memset(FData.get() + (FSize - FBase), 0, FPos - FSize);
        FSize = end;
    }
    uint8_t* at = FData.get() + (FPos - FBase);
    FPos = end;
    return at;
}

void TFileBuffer::WriteBytesSlow(const void* data, size_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (FPos < FBase) {
        // Into bytes the sink already took: they go to it at their offset.
        const uint64_t n = std::min<uint64_t>(count, FBase - FPos);
        if (FBehind) {
            TWriteBehind::TWrite write;
            write.Offset = FPos;
            write.Size = n;
            write.Bytes.assign(bytes, bytes + n);
            (void)FBehind->Hand(std::move(write));
        } else if (!FSink->WriteAt(FPos, bytes, n)) {
            throw EWriteError("The file cannot be written");
        }
        FPos += n;
        bytes += n;
        count -= static_cast<size_t>(n);
        // All of it went to the sink: the position may still lie before the
        // bytes held, where no pointer into them can be formed.
        if (count == 0)
            return;
    }
    uint8_t* at = Place(count);
    if (count > 0)
        std::memcpy(at, bytes, count);
}

void TFileBuffer::WriteU32sSlow(const uint32_t* values, size_t count)
{
    if (FPos < FBase) {
        for (size_t i = 0; i < count; ++i)
            WriteU32(values[i]);
        return;
    }
    StoreU32s(Place(count * 4), values, count);
}

namespace {

[[noreturn]] void ThrowShortRead(uint64_t at, uint64_t wanted, uint64_t left)
{
    throw EReadError(at, Cp1251(u8"данные кончаются: нужно байт ") + std::to_string(wanted) +
                             Cp1251(u8", осталось ") + std::to_string(left));
}

}  // namespace

void TFileBuffer::SetSource(TFileSource* source, uint64_t size, uint64_t step)
{
    FStep = std::max<uint64_t>(step, 1);
    FData.reset();
    FData.get_deleter().Mapped = 0;
    FCapacity = 0;
    FBehind.reset();
    FWriteBehind = false;
    FSink = nullptr;
    FSource = source;
    FSize = size;
    FBase = FHeldEnd = FKeep = 0;
    FPos = 0;
}

// Takes bytes from the source so that the count bytes at the position are
// held. What is kept of the bytes held starts at the release mark (or at the
// position, when reading has gone back before the mark): the window moves on
// through the file instead of growing to its size, and a map is read through
// a few megabytes of memory touched again and again.
void TFileBuffer::Refill(uint64_t count)
{
    const uint64_t base = (FKeep >= FBase && FKeep <= FPos) ? FKeep : FPos;
    const uint64_t end = std::min(FSize, std::max(FPos + count, base + FStep));
    const uint64_t keptEnd = (base >= FBase && base < FHeldEnd) ? FHeldEnd : base;
    const uint64_t kept = keptEnd - base;
    if (end - base > FCapacity) {
        // Grows to what is asked and a step more, so that a window that has to
        // hold a long chunk does not grow by a step for each read.
        uint64_t capacity = end - base;
        if (capacity > FStep)
            capacity = std::max(capacity, 2 * FCapacity);
        auto* grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
        if (!grown)
            throw EReadError(FPos, Cp1251(u8"не хватило памяти на чтение ") +
                                       std::to_string(capacity) + Cp1251(u8" байт файла"));
        if (kept > 0)
            std::memcpy(grown, FData.get() + (base - FBase), static_cast<size_t>(kept));
        FData.reset(grown);
        FData.get_deleter().Mapped = 0;
        FCapacity = capacity;
    } else if (kept > 0 && base > FBase) {
        std::memmove(FData.get(), FData.get() + (base - FBase), static_cast<size_t>(kept));
    }
    FBase = base;
    FHeldEnd = keptEnd;
    std::string why;
    if (!FSource->ReadAt(keptEnd, FData.get() + kept, end - keptEnd, why))
        throw EReadError(keptEnd, Cp1251(u8"файл не прочитан: ") + why);
    FHeldEnd = end;
}

const uint8_t* TFileBuffer::Fetch(size_t count)
{
    if (count > Remaining())
        ThrowShortRead(FPos, count, Remaining());
    if (FSource && (FPos < FBase || FPos + count > FHeldEnd))
        Refill(count);
    return FData.get() + (FPos - FBase);
}

uint32_t TFileBuffer::ReadU32Slow()
{
    const uint8_t* b = Fetch(4);
    FPos += 4;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t TFileBuffer::PeekU32() const
{
    // Taking the bytes from a source changes which are held, not what they are.
    const uint8_t* b = const_cast<TFileBuffer*>(this)->Fetch(4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void TFileBuffer::ThrowCount(uint64_t count, uint64_t itemSize) const
{
    throw EReadError(FPos, Cp1251(u8"записей ") + std::to_string(count) + Cp1251(u8" по ") +
                               std::to_string(itemSize) +
                               Cp1251(u8" байт не помещаются в оставшиеся ") +
                               std::to_string(Remaining()));
}

void TFileBuffer::MarkDamaged(uint64_t offset, std::string what)
{
    if (FDamaged)
        return;
    FDamaged = true;
    FDamageOffset = offset;
    FDamageText = std::move(what);
}

std::string TFileBuffer::DamageReport() const
{
    if (!FDamaged)
        return std::string();
    return Cp1251(u8"Смещение ") + std::to_string(FDamageOffset) + ": " + FDamageText;
}

bool TFileBuffer::OverBudget(uint64_t offset)
{
    if (!FModelSpent) {
        FModelSpent = true;
        MarkDamaged(offset, Cp1251(u8"элементы карты превысили предел памяти загрузки (") +
                                std::to_string(ModelBudget()) + Cp1251(u8" байт на файл в ") +
                                std::to_string(FSize) + Cp1251(u8" байт)"));
    }
    return false;
}

TReadLimit::TReadLimit(TFileBuffer& file, uint64_t end) : FFile(file), FSaved(file.FLimit)
{
    if (end < FFile.FLimit)
        FFile.FLimit = end;
}
