#include "platform/FileBuffer.h"

#include "platform/Exceptions.h"

#include <cstring>

namespace {
constexpr uint64_t MaxFileSize = 0xFFFFFFFFull;
}

void TFileBuffer::WriteBytes(const void* data, size_t count)
{
    const uint64_t end = FPos + count;
    if (FPos > MaxFileSize || end > MaxFileSize)
        throw EWriteError("File offset beyond 4 GiB");
    if (end > FBytes.size())
        FBytes.resize(end);
    if (count > 0)
        std::memcpy(FBytes.data() + FPos, data, count);
    FPos = end;
}

void TFileBuffer::WriteU32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    WriteBytes(bytes, 4);
}

void TFileBuffer::WriteU32s(const uint32_t* values, size_t count)
{
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + k] = uint8_t(values[i] >> (8 * k));
    WriteBytes(bytes.data(), bytes.size());
}

void TFileBuffer::Truncate(uint64_t size)
{
    if (size < FBytes.size())
        FBytes.resize(size);
}

void TFileBuffer::ReadBytes(void* data, size_t count)
{
    if (count > Remaining())
        throw EReadError("Read beyond the end of the data at offset " + std::to_string(FPos));
    if (count > 0)
        std::memcpy(data, FBytes.data() + FPos, count);
    FPos += count;
}

uint8_t TFileBuffer::ReadU8()
{
    uint8_t value;
    ReadBytes(&value, 1);
    return value;
}

uint32_t TFileBuffer::ReadU32()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t TFileBuffer::PeekU32() const
{
    if (Remaining() < 4)
        throw EReadError("Read beyond the end of the data at offset " + std::to_string(FPos));
    const uint8_t* b = FBytes.data() + FPos;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void TFileBuffer::CheckCount(uint64_t count, uint64_t itemSize) const
{
    // count * itemSize could overflow: divide instead.
    if (itemSize != 0 && count > Remaining() / itemSize)
        throw EReadError("Count " + std::to_string(count) + " exceeds the data at offset " +
                         std::to_string(FPos));
}

TReadLimit::TReadLimit(TFileBuffer& file, uint64_t end) : FFile(file), FSaved(file.FLimit)
{
    if (end < FFile.FLimit)
        FFile.FLimit = end;
}
