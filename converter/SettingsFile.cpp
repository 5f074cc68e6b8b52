#include "converter/SettingsFile.h"

#include "platform/Exceptions.h"
#include "platform/WholeFile.h"

#include <cstring>

namespace {

// One text: its length and bytes, cut at a zero byte. EReadError when the file
// does not hold it whole; the length is checked against the bytes left before
// anything is allocated.
std::string ReadText(TFileBuffer& file)
{
    const uint32_t length = file.ReadU32();
    file.CheckCount(length, 1);
    std::string text(length, '\0');
    if (length > 0)
        file.ReadBytes(text.data(), length);
    text.resize(std::strlen(text.c_str()));
    return text;
}

void WriteText(TFileBuffer& file, const std::string& text)
{
    file.WriteU32(static_cast<uint32_t>(text.size()));
    file.WriteBytes(text.data(), text.size());
}

}  // namespace

void ReadSettingsFile(TFileBuffer& file, TConversionSettings& settings)
{
    file.Seek(0);
    try {
        settings.LibraryFileName = ReadText(file);
        settings.TableFileName = ReadText(file);
    } catch (const EReadError&) {
        // The texts read before the end stay; the rest keep their values.
    }
}

bool LoadSettingsFile(const QString& fileName, TConversionSettings& settings)
{
    TFileBuffer file;
    if (!LoadBytesFromFile(fileName, file))
        return false;
    ReadSettingsFile(file, settings);
    return true;
}

std::vector<uint8_t> SettingsFileBytes(const TConversionSettings& settings)
{
    TFileBuffer file;
    WriteText(file, settings.LibraryFileName);
    WriteText(file, settings.TableFileName);
    return file.TakeBytes();
}

bool SaveSettingsFile(const QString& fileName, const TConversionSettings& settings,
                      std::string* error)
{
    return SaveBytesToFile(fileName, SettingsFileBytes(settings), error);
}
