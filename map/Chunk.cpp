#include "map/Chunk.h"

#include "platform/Exceptions.h"

#include <algorithm>

TChunkWriter::TChunkWriter(TFileBuffer& file, uint32_t offset, uint32_t tag)
    : FFile(file)
    , FOffset(offset)
{
    FFile.Seek(offset);
    FFile.WriteU32(tag);
    FFile.WriteU32(0);
}

void TChunkWriter::AddChild(uint32_t size)
{
    FLength += size;
    if (FOffset + 8 + FLength > 0xFFFFFFFFull)
        throw EWriteError("Chunk beyond 4 GiB");
    FFile.Seek(Next());
}

void TChunkWriter::U8(uint8_t value) { Bytes(&value, 1); }

void TChunkWriter::Bytes(const void* data, size_t count)
{
    FFile.Seek(Next());
    FFile.WriteBytes(data, count);
    FLength += count;
}

void TChunkWriter::U32s(const uint32_t* values, size_t count)
{
    FFile.Seek(Next());
    FFile.WriteU32s(values, count);
    FLength += uint64_t(count) * 4;
}

void TChunkWriter::Text(const std::string& text, bool withZero)
{
    const uint64_t n = text.size() + (withZero ? 1 : 0);
    if (n > 0xFFFFFFFFull)
        throw EWriteError("Text too long");
    U32(static_cast<uint32_t>(n));
    Bytes(text.data(), text.size());
    if (withZero)
        U8(0);
}

uint32_t TChunkWriter::Finish()
{
    if (FLength > 0xFFFFFFF7ull)
        throw EWriteError("Chunk beyond 4 GiB");
    FFile.Seek(FOffset + 4);
    FFile.WriteU32(static_cast<uint32_t>(FLength));
    FFile.Seek(FOffset + 8 + FLength);
    return static_cast<uint32_t>(FLength + 8);
}

uint64_t TChunkReader::HeaderEnd(TFileBuffer& file, uint32_t offset, uint32_t& tag,
                                 uint32_t& length)
{
    file.Seek(offset);
    tag = file.ReadU32();
    length = file.ReadU32();
    const uint64_t end = uint64_t(offset) + 8 + length;
    if (end > file.Limit()) {
        file.MarkDamaged();
        return file.Limit();
    }
    return end;
}

TChunkReader::TChunkReader(TFileBuffer& file, uint32_t offset)
    : FFile(file)
    , FOffset(offset)
    , FEnd(static_cast<uint32_t>(HeaderEnd(file, offset, FTag, FLength)))
    , FLimit(file, FEnd)
{
}

uint32_t TChunkReader::AfterChild(uint32_t pos, uint32_t result)
{
    if (result != 0 && result > pos && result <= FEnd)
        return result;
    FFile.MarkDamaged();
    if (uint64_t(pos) + 8 > FEnd)
        return FEnd;
    FFile.Seek(pos + 4);
    const uint64_t next = uint64_t(pos) + 8 + FFile.ReadU32();
    return static_cast<uint32_t>(std::min<uint64_t>(next, FEnd));
}

uint32_t TChunkReader::Finish()
{
    FFile.Seek(FEnd);
    return FEnd;
}

std::string ReadChunkText(TFileBuffer& file, bool cutAtZero)
{
    const uint32_t n = file.ReadU32();
    return ReadChunkChars(file, n, cutAtZero);
}

std::string ReadChunkChars(TFileBuffer& file, uint32_t n, bool cutAtZero)
{
    file.CheckCount(n, 1);
    std::string text(n, '\0');
    file.ReadBytes(text.data(), n);
    if (cutAtZero) {
        const size_t zero = text.find('\0');
        if (zero != std::string::npos)
            text.resize(zero);
    }
    return text;
}

bool ChildWorthReading(TFileBuffer& file, uint32_t p, uint32_t end, uint32_t minSize)
{
    if (uint64_t(p) + 8 > end)
        return true;
    file.Seek(p + 4);
    const uint32_t length = file.ReadU32();
    file.Seek(p);
    return uint64_t(length) + 8 >= minSize;
}
