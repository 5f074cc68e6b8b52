// The settings file reader: whatever the bytes, it stays within them, and
// what it reads writes back to bytes that read to the same texts.
#include "FuzzSeeds.h"

#include "converter/SettingsFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::vector<uint8_t> Texts(const char* first, uint32_t firstLength, const char* second,
                           uint32_t secondLength)
{
    std::vector<uint8_t> bytes;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(v >> (8 * k)));
    };
    u32(firstLength);
    bytes.insert(bytes.end(), first, first + std::strlen(first));
    u32(secondLength);
    bytes.insert(bytes.end(), second, second + std::strlen(second));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty to begin with, so every byte of a text came from the file.
    TConversionSettings settings;
    settings.LibraryFileName.clear();
    settings.TableFileName.clear();
    TFileBuffer file(std::vector<uint8_t>(data, data + size));
    ReadSettingsFile(file, settings);
    if (settings.LibraryFileName.size() + settings.TableFileName.size() > size)
        Fail("texts longer than the file");
    if (settings.LibraryFileName.find('\0') != std::string::npos ||
        settings.TableFileName.find('\0') != std::string::npos)
        Fail("a text holds a zero byte");
    TConversionSettings back;
    TFileBuffer written(SettingsFileBytes(settings));
    ReadSettingsFile(written, back);
    if (back.LibraryFileName != settings.LibraryFileName ||
        back.TableFileName != settings.TableFileName)
        Fail("written settings read back differently");
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    TConversionSettings defaults;
    return {{},
            SettingsFileBytes(defaults),
            Texts("a", 1, "other.ovtb", 10),
            Texts("ab", 0xFFFFFFF0u, "", 0),
            Texts("x\0y", 3, "t", 1)};
}
