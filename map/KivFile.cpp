// The map file and the element library file.
//
// Map file: u32 magic 0x6B697620 (" vik"), u32 version (4 written; 2, 3 and 4
// read), u32 0, then the chunks: document definitions, document values,
// library layer, marks library, element library levels, pages, and (versions
// 3 and 4) script data, possibly after chunks of other types.
#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapWindow.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"
#include "platform/SafeFile.h"
#include "platform/WholeFile.h"

#include <algorithm>

namespace {

constexpr uint32_t MapMagic = 0x6B697620;
constexpr uint32_t MapVersion = 4;
constexpr uint32_t MapHeaderSize = 12;

// Reads the top-level chunks one after the other, each where the file's
// layout requires it. A reader that fails or does not advance makes the next
// one start after the failed chunk when its header is sound, and ends the
// file otherwise.
class TTopLevel {
public:
    TTopLevel(TFileBuffer& file, uint32_t start) : FFile(file), FPos(start) {}

    // No chunk header fits at the position, or a damaged header ended the file.
    bool AtEnd() const { return FEnded || uint64_t(FPos) + 8 > FFile.Size(); }
    bool Ended() const { return FEnded; }
    uint32_t Position() const { return FPos; }

    // what names the chunk in the report, in the genitive.
    template <class Reader>
    void Read(const char8_t* what, Reader&& reader)
    {
        if (FEnded)
            return;
        if (uint64_t(FPos) + 8 > FFile.Size()) {
            FFile.MarkDamaged(FPos, Cp1251(u8"файл кончается раньше фрагмента ") + Cp1251(what));
            FEnded = true;
            return;
        }
        const uint32_t result = reader(FPos);
        if (result != 0 && result > FPos && result <= FFile.Size()) {
            FPos = result;
            return;
        }
        FFile.MarkDamaged(FPos, Cp1251(u8"фрагмент ") + Cp1251(what) + Cp1251(u8" не прочитан"));
        FFile.Seek(FPos + 4);
        const uint64_t next = uint64_t(FPos) + 8 + FFile.ReadU32();
        if (next > FFile.Size())
            FEnded = true;
        else
            FPos = static_cast<uint32_t>(next);
    }

    // Bytes after the last chunk that the layout has are damage: nothing of
    // them is read.
    void End()
    {
        if (!FEnded && FPos < FFile.Size())
            FFile.MarkDamaged(FPos, Cp1251(u8"после последнего фрагмента ещё ") +
                                        std::to_string(FFile.Size() - FPos) + Cp1251(u8" байт"));
    }

private:
    TFileBuffer& FFile;
    uint32_t FPos;
    bool FEnded = false;
};

const char* LoadMessage(int code)
{
    switch (code) {
    case MapFileCannotOpen: return "Ошибка открытия файла";
    case MapFileUnknownFormat: return "Неизвестный формат файла";
    case MapFileUnsupportedVersion: return "Неподдерживаемая версия файла";
    case MapFileDamaged: return "Файл карты повреждён; загружено то, что удалось прочитать";
    default: return nullptr;
    }
}

}  // namespace

// ---- Saving ---------------------------------------------------------------------

bool TMapDocument::WriteMap(TFileBuffer& file) const
{
    file.Seek(0);
    file.WriteU32(MapMagic);
    file.WriteU32(MapVersion);
    file.WriteU32(0);
    uint32_t p = MapHeaderSize;
    // A chunk writer fails only when the map outgrows the format; the save
    // then fails as a whole instead of leaving a chunk out.
    const auto put = [&](uint32_t size) {
        if (size == 0)
            return false;
        p += size;
        return true;
    };
    return put(Params->WriteToFile(file, p)) && put(Values.WriteToFile(file, p)) &&
           put(LibraryLayer->WriteToFile(file, p)) && put(Marks->WriteToFile(file, p)) &&
           put(ElementLibrary->WriteToFile(file, p)) && put(Pages->WriteToFile(file, p)) &&
           put(ScriptData->WriteToFile(file, p));
}

int TMapDocument::SaveToFile(const QString& fileName) const
{
    FLastFileError.clear();
    TSafeFile out;
    if (out.Open(fileName)) {
        // The map is passed on to the file a few megabytes at a time, so a
        // large map is never held twice in memory; the chunk lengths written
        // last go back to their offsets. The windows are written on a thread
        // of the buffer's while the next is formed, and synced on one of
        // the file's, so the disk works while the map is turned into bytes.
        bool written;
        {
            TFileBuffer file;
            out.SyncAhead();
            file.SetSink(&out, 4u << 20, true);
            written = WriteMap(file);
            if (written) {
                try {
                    file.Flush();
                } catch (const EWriteError&) {
                    written = false;
                }
            }
        }  // the buffer's thread has ended: nothing writes to out any more
        if (written) {
            out.Commit();
        } else {
            if (!out.Failed())
                // No write failed: a chunk of the map could not be formed.
                FLastFileError = Cp1251(u8"Карта не записана в ") + ToCp1251(fileName) +
                                 Cp1251(u8": она не помещается в файл карты (больше 4 ГиБ) "
                                        u8"или для неё не хватило памяти");
            out.Cancel();
        }
    }
    if (FLastFileError.empty())
        FLastFileError = out.Error();
    if (FLastFileError.empty())
        return MapFileOK;
    ShowMapMessage(FLastFileError);
    return MapFileCannotOpen;
}

// ---- Loading --------------------------------------------------------------------

void TMapDocument::EmptyContent()
{
    TellContentDeleting();
    const TQuiet quiet(this);
    while (Pages->Count() > 0)
        Pages->Delete(Pages->Count() - 1);
    while (ElementLibrary->Count() > 0)
        ElementLibrary->Delete(ElementLibrary->Count() - 1);
    while (Marks->Count() > 0)
        Marks->Delete(Marks->Count() - 1);
    while (LibraryLayer->Count() > 0)
        LibraryLayer->Delete(LibraryLayer->Count() - 1);
}

int TMapDocument::ReadMap(TFileBuffer& file)
{
    const int code = ReadMapChunks(file);
    switch (code) {
    case MapFileOK: FLastFileError.clear(); break;
    case MapFileDamaged: FLastFileError = file.DamageReport(); break;
    case MapFileUnknownFormat:
        FLastFileError = Cp1251(u8"Неизвестный формат файла: ") +
                         Cp1251(file.Size() < 8 ? u8"файл короче заголовка карты"
                                                : u8"первые четыре байта не 20 76 69 6B");
        break;
    default:
        file.Seek(4);
        FLastFileError = Cp1251(u8"Неподдерживаемая версия файла: ") +
                         std::to_string(file.ReadU32()) + Cp1251(u8", читаются версии 2, 3 и 4");
        break;
    }
    return code;
}

int TMapDocument::ReadMapChunks(TFileBuffer& file)
{
    if (file.Size() < 4)
        return MapFileUnknownFormat;
    file.Seek(0);
    if (file.ReadU32() != MapMagic)
        return MapFileUnknownFormat;
    // A file that ends inside its header is no map file either.
    if (file.Size() < 8)
        return MapFileUnknownFormat;
    const uint32_t version = file.ReadU32();
    if (version < 2 || version > 4)
        return MapFileUnsupportedVersion;

    Pages->FHoldPaint = true;
    EmptyContent();
    TTopLevel top(file, MapHeaderSize);
    top.Read(u8"определений параметров карты",
             [&](uint32_t p) { return Params->ReadFromFile(file, p); });
    top.Read(u8"значений параметров карты",
             [&](uint32_t p) { return Values.ReadFromFile(file, p); });
    InitParams();
    top.Read(u8"библиотечного слоя",
             [&](uint32_t p) { return LibraryLayer->ReadFromFile(file, p); });
    top.Read(u8"библиотеки знаков", [&](uint32_t p) { return Marks->ReadFromFile(file, p); });
    top.Read(u8"библиотеки элементов",
             [&](uint32_t p) { return ElementLibrary->ReadFromFile(file, p); });
    top.Read(u8"списка страниц", [&](uint32_t p) { return Pages->ReadFromFile(file, p); });
    Pages->FHoldPaint = false;
    if (Pages->Count() > 0)
        Pages->SetCurrent(0);

    if (version >= 3 && !top.Ended()) {
        // Chunks of other types may stand before the script data; a file
        // without script data is sound, one whose last chunk is cut is not.
        uint64_t p = top.Position();
        while (p < file.Size()) {
            if (p + 8 > file.Size()) {
                file.MarkDamaged(p, Cp1251(u8"в конце файла ") + std::to_string(file.Size() - p) +
                                        Cp1251(u8" байт, меньше заголовка фрагмента"));
                break;
            }
            file.Seek(p);
            const uint32_t tag = file.ReadU32();
            const uint32_t length = file.ReadU32();
            if (tag == ChunkTag::MapScriptData) {
                // Read also when the file cuts it: what it holds up to the
                // cut is kept, and the reader reports the cut.
                ScriptData->ReadFromFile(file, static_cast<uint32_t>(p));
                break;
            }
            const uint64_t end = p + 8 + length;
            if (end > file.Size()) {
                file.MarkDamaged(p, Cp1251(u8"фрагмент ") + ChunkTagText(tag) +
                                        Cp1251(u8" длиной ") + std::to_string(length) +
                                        Cp1251(u8" байт выходит за конец файла"));
                break;
            }
            p = end;
        }
    }
    return file.Damaged() ? MapFileDamaged : MapFileOK;
}

int TMapDocument::LoadFromFile(const QString& fileName)
{
    // The file is read as the readers reach it, through a window of a few
    // megabytes, so a load holds the model and not the file besides.
    TReadFile source;
    TFileBuffer file;
    std::string why;
    int code = MapFileCannotOpen;
    if (source.Open(fileName, nullptr, &why)) {
        file.SetSource(&source, source.Size());
        code = ReadMap(file);
    } else
        FLastFileError = Cp1251(u8"Ошибка открытия файла: ") + why;
    if (const char* message = LoadMessage(code)) {
        std::string text = Cp1251(message);
        // A damaged load also says where the damage is.
        if (code == MapFileDamaged)
            text += "\n" + FLastFileError;
        ShowMapMessage(text);
    }
    return code;
}

// ---- Element library ------------------------------------------------------------

bool WriteElementLibrary(const TMapDocument& document, TFileBuffer& file)
{
    const uint32_t marks = document.Marks->WriteToFile(file, 0);
    return marks != 0 && document.ElementLibrary->WriteToFile(file, marks) != 0;
}

bool SaveElementLibrary(const TMapDocument& document, const QString& fileName, std::string* error)
{
    TFileBuffer file;
    if (!WriteElementLibrary(document, file)) {
        if (error)
            *error = Cp1251(u8"Библиотека элементов не записана в ") + ToCp1251(fileName) +
                     Cp1251(u8": она не помещается в файл (больше 4 ГиБ) "
                            u8"или для неё не хватило памяти");
        return false;
    }
    return SaveBytesToFile(fileName, file.Data(), file.Size(), error);
}

namespace {

int ReadElementLibraryChunks(TMapDocument& document, TFileBuffer& file)
{
    if (file.Size() < 4)
        return ElementLibraryNotLibrary;
    file.Seek(0);
    if (file.ReadU32() != ChunkTag::MapMarks)
        return ElementLibraryNotLibrary;
    TTopLevel top(file, 0);
    top.Read(u8"библиотеки знаков",
             [&](uint32_t p) { return document.Marks->ReadFromFile(file, p); });
    if (top.AtEnd()) {
        // No levels chunk after the marks: the library is left without levels.
        while (document.ElementLibrary->Count() > 0)
            document.ElementLibrary->Delete(document.ElementLibrary->Count() - 1);
    }
    top.Read(u8"библиотеки элементов",
             [&](uint32_t p) { return document.ElementLibrary->ReadFromFile(file, p); });
    top.End();
    return file.Damaged() ? ElementLibraryDamaged : ElementLibraryOK;
}

}  // namespace

int ReadElementLibrary(TMapDocument& document, TFileBuffer& file, std::string* error)
{
    const int code = ReadElementLibraryChunks(document, file);
    if (error) {
        if (code == ElementLibraryDamaged)
            *error = file.DamageReport();
        else if (code == ElementLibraryNotLibrary)
            *error = Cp1251(u8"Файл не библиотека элементов: он не начинается с фрагмента "
                            u8"библиотеки знаков 0x00130002");
        else
            error->clear();
    }
    return code;
}

int LoadElementLibrary(TMapDocument& document, const QString& fileName, std::string* error)
{
    TFileBuffer file;
    std::string why;
    if (!LoadBytesFromFile(fileName, file, nullptr, &why)) {
        if (error)
            *error = Cp1251(u8"Ошибка открытия файла: ") + why;
        return ElementLibraryCannotOpen;
    }
    return ReadElementLibrary(document, file, error);
}
