#include "platform/FileBuffer.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(FileBuffer, ReadsNeverPassTheInnermostLimit)
{
    TFileBuffer f(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(f.ReadU32(), 0x04030201u);
    {
        TReadLimit limit(f, 6);
        EXPECT_EQ(f.Remaining(), 2u);
        EXPECT_THROW(f.ReadU32(), EReadError);
        EXPECT_EQ(f.Position(), 4u);  // a failed read moves nothing
        TReadLimit wider(f, 100);     // never widens
        EXPECT_EQ(f.Limit(), 6u);
    }
    EXPECT_EQ(f.ReadU32(), 0x08070605u);
    f.Seek(100);
    EXPECT_EQ(f.Remaining(), 0u);
    EXPECT_THROW(f.ReadU8(), EReadError);
}

TEST(FileBuffer, CountsAreCheckedWithoutOverflow)
{
    TFileBuffer f(std::vector<uint8_t>(96));
    EXPECT_NO_THROW(f.CheckCount(2, 48));
    EXPECT_THROW(f.CheckCount(3, 48), EReadError);
    EXPECT_THROW(f.CheckCount(0xFFFFFFFFFFFFFFFFull, 48), EReadError);
}

// The first damage is the one reported; a short read names where it stopped.
TEST(FileBuffer, KeepsTheFirstDamage)
{
    TFileBuffer f(std::vector<uint8_t>(10, 0));
    EXPECT_FALSE(f.Damaged());
    EXPECT_EQ(f.DamageReport(), "");
    f.Seek(8);
    try {
        f.ReadU32();
        ADD_FAILURE() << "a read past the end";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Offset(), 8u);
        f.MarkDamaged(e.Offset(), e.Message());
    }
    f.MarkDamaged(2, "later");
    EXPECT_TRUE(f.Damaged());
    EXPECT_EQ(f.DamageOffset(), 8u);
    EXPECT_EQ(FromCp1251(f.DamageReport()),
              QString::fromUtf8(u8"Смещение 8: данные кончаются: нужно байт 4, осталось 2"));
    TFileBuffer copy = f;
    EXPECT_EQ(copy.DamageReport(), f.DamageReport());
}

// The elements of a load may cost the budget and no more; the charge that
// would pass it fails, marks the damage where it stands, and so do all later
// ones, however small.
TEST(FileBuffer, ModelBudgetIsProportionalToTheFile)
{
    TFileBuffer f(std::vector<uint8_t>(1000, 0));
    const uint64_t budget =
        1000 * TFileBuffer::ModelBytesPerFileByte + TFileBuffer::ModelBytesAllowance;
    ASSERT_EQ(f.ModelBudget(), budget);
    EXPECT_TRUE(f.ChargeModel(budget - 10, 0));
    EXPECT_TRUE(f.ChargeModel(10, 4));
    EXPECT_FALSE(f.Damaged());
    EXPECT_FALSE(f.ChargeModel(1, 500));
    EXPECT_FALSE(f.ChargeModel(0, 600));
    EXPECT_EQ(f.ModelCharged(), budget);
    EXPECT_EQ(f.DamageOffset(), 500u);
    EXPECT_EQ(FromCp1251(f.DamageText()).left(24), QString::fromUtf8(u8"элементы карты превысили"));
}

TEST(FileBuffer, WritesGrowAndFillGapsWithZeros)
{
    TFileBuffer f;
    f.Seek(2);
    f.WriteU32(0xA1B2C3D4);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
    f.Seek(0xFFFFFFFEull);
    EXPECT_THROW(f.WriteU32(1), EWriteError);
}

// A buffer of many megabytes lives in memory of its own, grown by remapping:
// every word survives each growth, a patch lands at its offset, and copies,
// moves and taking the bytes keep them all.
TEST(FileBuffer, LargeBuffersKeepEveryByteAsTheyGrow)
{
    TFileBuffer f;
    const uint32_t words = 5u << 20;  // 20 MiB, past several growths
    for (uint32_t i = 0; i < words; i += 2) {
        const uint32_t pair[2] = {i, ~i};
        f.WriteU32s(pair, 2);
    }
    f.PatchU32(4, 0x01020304);
    ASSERT_EQ(f.Size(), uint64_t(words) * 4);
    const auto check = [&](const TFileBuffer& b) {
        const uint8_t* d = b.Data();
        for (uint32_t i = 0; i < words; i += 4099) {
            const uint32_t want = i == 1 ? 0x01020304 : i % 2 ? ~(i - 1) : i;
            const uint32_t got = uint32_t(d[4 * i]) | uint32_t(d[4 * i + 1]) << 8 |
                                 uint32_t(d[4 * i + 2]) << 16 | uint32_t(d[4 * i + 3]) << 24;
            ASSERT_EQ(got, want) << "word " << i;
        }
        ASSERT_EQ(d[4], 0x04);
        ASSERT_EQ(d[7], 0x01);
    };
    check(f);
    TFileBuffer copy(f);
    check(copy);
    TFileBuffer moved(std::move(copy));
    check(moved);
    copy = f;  // into a moved-from buffer
    check(copy);
    const std::vector<uint8_t> bytes = moved.TakeBytes();
    EXPECT_EQ(bytes, f.Bytes());
    EXPECT_EQ(moved.Size(), 0u);
    moved.Seek(0);  // a taken buffer is written again from nothing
    moved.WriteU32(7);
    EXPECT_EQ(moved.Bytes(), (std::vector<uint8_t>{7, 0, 0, 0}));
}

namespace {
// Collects what a buffer passes on, at the offsets it gives.
struct TCollect : TFileSink {
    std::vector<uint8_t> Bytes;
    bool WriteAt(uint64_t offset, const uint8_t* data, uint64_t size) override
    {
        if (Bytes.size() < offset + size)
            Bytes.resize(offset + size);
        std::copy(data, data + size, Bytes.begin() + long(offset));
        return true;
    }
};
}  // namespace

// Writes back into bytes the sink already took (the lengths of enclosing
// chunks) go to the sink at their offsets: wholly before the bytes held,
// across their start, and as a run of words.
TEST(FileBuffer, WritesBackBeforeTheWindowGoToTheSink)
{
    TCollect sink;
    TFileBuffer f;
    f.SetSink(&sink, 8);
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 10; ++i) {
        f.WriteU32(i);
        for (int k = 0; k < 4; ++k)
            expected.push_back(uint8_t(i >> (8 * k)));
    }
    const auto put = [&](uint64_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            expected[at + k] = uint8_t(v >> (8 * k));
    };
    f.Seek(0);
    f.WriteU32(0xA1A2A3A4);
    put(0, 0xA1A2A3A4);
    f.Seek(30);  // across the start of the bytes still held
    f.WriteU32(0xB1B2B3B4);
    put(30, 0xB1B2B3B4);
    const uint32_t words[2] = {0xC1C2C3C4, 0xD1D2D3D4};
    f.Seek(8);
    f.WriteU32s(words, 2);
    put(8, words[0]);
    put(12, words[1]);
    f.Flush();
    EXPECT_EQ(sink.Bytes, expected);
}

namespace {

// A file of bytes 0, 1, 2, ... given piece by piece; it cannot give what lies
// at or past FailFrom, as a file that has become shorter.
class TNumberedSource : public TFileSource {
public:
    bool ReadAt(uint64_t offset, uint8_t* data, uint64_t size, std::string& why) override
    {
        if (offset + size > FailFrom) {
            why = "gone";
            return false;
        }
        for (uint64_t i = 0; i < size; ++i)
            data[i] = uint8_t(offset + i);
        ++Reads;
        return true;
    }
    uint64_t FailFrom = UINT64_MAX;
    int Reads = 0;
};

}  // namespace

// Reading from a source moves a window through the file: the bytes passed go,
// a read back before them takes them again, and a file that cannot give its
// bytes fails the read at their offset.
TEST(FileBuffer, ReadsFromASourceThroughAMovingWindow)
{
    TNumberedSource source;
    TFileBuffer f;
    f.SetSource(&source, 1000, 16);
    EXPECT_EQ(f.Size(), 1000u);
    EXPECT_EQ(f.ReadU32(), 0x03020100u);
    f.Seek(14);  // across the end of the first step
    EXPECT_EQ(f.ReadU32(), 0x11100F0Eu);
    f.Release(500);
    f.Seek(600);
    EXPECT_EQ(f.PeekU32(), 0x5B5A5958u);
    uint8_t run[40];
    f.ReadBytes(run, sizeof run);  // longer than a step
    EXPECT_EQ(run[39], uint8_t(639));
    f.Seek(20);  // back before the release: taken from the source again
    EXPECT_EQ(f.ReadU8(), 20);
    {
        TReadLimit limit(f, 30);
        f.Seek(28);
        EXPECT_THROW(f.ReadU32(), EReadError);  // the limit holds as for a whole buffer
    }

    source.FailFrom = 900;
    f.Seek(880);
    EXPECT_EQ(f.ReadU8(), uint8_t(880));  // what the source still gives
    f.Seek(950);
    try {
        f.ReadU32();
        ADD_FAILURE() << "a read the source cannot give went through";
    } catch (const EReadError& e) {
        EXPECT_GE(e.Offset(), 880u);
        EXPECT_LE(e.Offset(), 950u);
        EXPECT_NE(std::string(e.what()).find("gone"), std::string::npos);
    }
    EXPECT_EQ(f.Position(), 950u);

    // A copy reads on from the same window and source.
    source.FailFrom = UINT64_MAX;
    TFileBuffer copy(f);
    copy.Seek(990);
    EXPECT_EQ(copy.ReadU32(), 0xE1E0DFDEu);
}

namespace {

// Records every call a buffer makes of its sink and the thread that made it;
// the call numbered FailAt (from 0) fails, and so does every one after it.
// A slow sink makes the writer wait, so that writes pile up behind it.
struct TRecordingSink : TFileSink {
    struct TCall {
        uint64_t Offset, Size;
        std::thread::id Thread;
        bool operator==(const TCall& o) const { return Offset == o.Offset && Size == o.Size; }
    };
    std::vector<uint8_t> Bytes;
    std::vector<TCall> Calls;
    int FailAt = -1;
    bool Slow = false;
    bool WriteAt(uint64_t offset, const uint8_t* data, uint64_t size) override
    {
        Calls.push_back({offset, size, std::this_thread::get_id()});
        if (FailAt >= 0 && int(Calls.size()) > FailAt)
            return false;
        if (Slow)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (Bytes.size() < offset + size)
            Bytes.resize(offset + size);
        std::copy(data, data + size, Bytes.begin() + long(offset));
        return true;
    }
};

// Words, with earlier words patched as chunk lengths are: many of them in
// windows already passed on, the first word last of all.
void WriteWithPatches(TFileBuffer& f)
{
    for (uint32_t i = 0; i < 4000; ++i) {
        f.WriteU32(i * 2654435761u);
        if (i % 16 == 15 && i >= 100)
            f.PatchU32(uint64_t(i - 100) * 4, 0xF0000000u | i);
    }
    f.PatchU32(0, 0xABCDEF01);
    f.Flush();
}
}  // namespace

// Windows written behind on the buffer's thread reach the sink in the order
// of the writes, the patches into windows already handed over after them: the
// same calls and bytes as when the writer passes them on itself.
TEST(FileBuffer, WindowsWrittenBehindKeepTheOrderOfTheWrites)
{
    for (const uint64_t window : {8u, 64u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        TRecordingSink plain, behind;
        behind.Slow = window == 64;
        TFileBuffer a, b;
        a.SetSink(&plain, window);
        b.SetSink(&behind, window, true);
        WriteWithPatches(a);
        WriteWithPatches(b);
        EXPECT_EQ(behind.Bytes, plain.Bytes);
        EXPECT_EQ(behind.Calls, plain.Calls);
        EXPECT_GT(plain.Calls.size(), 16u);
        EXPECT_NE(behind.Calls.front().Thread, std::this_thread::get_id());
        // Flush writes the last bytes itself, once the thread has ended.
        EXPECT_EQ(behind.Calls.back().Thread, std::this_thread::get_id());
    }
    // A buffer that never passes a window on starts no thread.
    TRecordingSink small;
    TFileBuffer f;
    f.SetSink(&small, 1000, true);
    f.WriteU32(1);
    f.Flush();
    ASSERT_EQ(small.Calls.size(), 1u);
    EXPECT_EQ(small.Calls[0].Thread, std::this_thread::get_id());
}

// A sink that fails on the buffer's thread is met by a later write or by
// Flush, and is not called again; a buffer given up before its Flush stops
// its thread with windows still waiting.
TEST(FileBuffer, AFailedWriteBehindEndsTheWriting)
{
    TRecordingSink sound;
    {
        TFileBuffer f;
        f.SetSink(&sound, 64, true);
        WriteWithPatches(f);
    }
    const int calls = int(sound.Calls.size());
    for (const int failAt : {0, 1, 2, calls / 2, calls - 2, calls - 1}) {
        SCOPED_TRACE(testing::Message() << "failing call " << failAt << " of " << calls);
        TRecordingSink sink;
        sink.FailAt = failAt;
        TFileBuffer f;
        f.SetSink(&sink, 64, true);
        EXPECT_THROW(WriteWithPatches(f), EWriteError);
        EXPECT_EQ(int(sink.Calls.size()), failAt + 1);
    }

    // The chunk writers go on after a child that failed: a write that fits
    // in the window held after the failure lands there, and Flush fails.
    {
        TRecordingSink sink;
        sink.FailAt = 0;
        TFileBuffer f;
        f.SetSink(&sink, 64, true);
        const std::vector<uint8_t> block(48, 7);
        bool met = false;
        for (int i = 0; i < 1000 && !met; ++i) {
            try {
                f.WriteBytes(block.data(), block.size());
            } catch (const EWriteError&) {
                met = true;
            }
        }
        ASSERT_TRUE(met);
        f.WriteU32(1);
        EXPECT_THROW(f.Flush(), EWriteError);
        EXPECT_EQ(sink.Calls.size(), 1u);
    }

    TRecordingSink slow;
    slow.Slow = true;
    {
        TFileBuffer f;
        f.SetSink(&slow, 64, true);
        for (uint32_t i = 0; i < 4000; ++i)
            f.WriteU32(i);
    }
    EXPECT_LT(slow.Calls.size(), 4000u * 4 / 64);
}
