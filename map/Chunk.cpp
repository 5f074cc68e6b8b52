#include "map/Chunk.h"

#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cstdio>
#include <new>

TChunkWriter::TChunkWriter(TFileBuffer& file, uint32_t offset, uint32_t tag)
    : FFile(file)
    , FOffset(offset)
{
    FFile.Seek(offset);
    const uint32_t header[2] = {tag, 0};
    FFile.WriteU32s(header, 2);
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
    FFile.PatchU32(FOffset + 4, static_cast<uint32_t>(FLength));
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
        file.MarkDamaged(offset, Cp1251(u8"фрагмент ") + ChunkTagText(tag) + Cp1251(u8" длиной ") +
                                     std::to_string(length) +
                                     Cp1251(u8" байт выходит за конец охватывающего фрагмента"));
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

bool TChunkReader::Expect(std::initializer_list<uint32_t> tags, const char8_t* what)
{
    for (uint32_t tag : tags)
        if (tag == FTag)
            return true;
    FFile.MarkDamaged(FOffset, Cp1251(u8"на месте фрагмента ") + Cp1251(what) +
                                   Cp1251(u8" стоит фрагмент ") + ChunkTagText(FTag));
    return false;
}

bool TChunkReader::Holds(uint32_t p, const char8_t* what)
{
    if (uint64_t(p) + 8 <= FEnd)
        return true;
    FFile.MarkDamaged(std::min(p, FEnd), Cp1251(u8"фрагмент ") + ChunkTagText(FTag) +
                                             Cp1251(u8" кончается раньше фрагмента ") +
                                             Cp1251(what));
    return false;
}

uint32_t TChunkReader::AfterChild(uint32_t pos, uint32_t result)
{
    if (result != 0 && result > pos && result <= FEnd)
        return result;
    // The child's reader has said what was wrong; this is for one that did not.
    FFile.MarkDamaged(pos, Cp1251(u8"вложенный фрагмент не прочитан"));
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

std::string ChunkTagText(uint32_t tag)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", tag);
    return text;
}

bool FitsChildHeader(TFileBuffer& file, const TChunkReader& r, uint32_t p)
{
    if (uint64_t(p) + 8 <= r.End())
        return true;
    file.MarkDamaged(p, Cp1251(u8"в конце фрагмента ") + std::to_string(r.End() - p) +
                            Cp1251(u8" байт, меньше заголовка вложенного фрагмента"));
    return false;
}

bool RunGoesOn(TFileBuffer& file, const TChunkReader& r, uint32_t p, uint32_t count, uint32_t i,
               std::initializer_list<uint32_t> tags, const char8_t* what)
{
    const auto counts = [&] {
        return Cp1251(what) + Cp1251(u8": записано ") + std::to_string(count) +
               Cp1251(u8", найдено ") + std::to_string(i);
    };
    if (uint64_t(p) + 8 > r.End()) {
        file.MarkDamaged(p, counts());
        return false;
    }
    if (tags.size() == 0)
        return true;
    file.Seek(p);
    const uint32_t tag = file.PeekU32();
    for (uint32_t own : tags)
        if (own == tag)
            return true;
    file.MarkDamaged(p, counts() + Cp1251(u8", дальше фрагмент ") + ChunkTagText(tag));
    return false;
}

void MarkReadFailure(TFileBuffer& file) noexcept
{
    try {
        try {
            throw;
        } catch (const EReadError& e) {
            const uint64_t at =
                e.Offset() == EReadError::UnknownOffset ? file.Position() : e.Offset();
            file.MarkDamaged(at, e.Message());
        } catch (const std::bad_alloc&) {
            file.MarkDamaged(file.Position(), Cp1251(u8"не хватает памяти"));
        } catch (const Exception& e) {
            file.MarkDamaged(file.Position(), e.Message());
        } catch (const std::exception& e) {
            file.MarkDamaged(file.Position(), e.what());
        }
    } catch (...) {
        // No memory even for the text: the damage is kept without one.
        file.MarkDamaged(file.Position(), std::string());
    }
}
