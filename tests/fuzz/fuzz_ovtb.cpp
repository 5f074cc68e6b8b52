// The correspondence table file reader: what it loads writes back to bytes that
// load to the same bytes again, and a file it does not load changes nothing.
#include "DamagedFiles.h"
#include "FuzzSeeds.h"

#include "converter/ConversionSettings.h"
#include "platform/Cp1251.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const std::vector<uint8_t>& input)
{
    std::fprintf(stderr, "%s; input:", what);
    for (uint8_t b : input)
        std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, "\n");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    TConversionSettings first;
    const std::vector<uint8_t> untouched = first.TableBytes();
    TFileBuffer in(input);
    if (first.ReadTable(in) != TTableLoad::Loaded) {
        if (first.TableBytes() != untouched || first.Table.Count() != 0)
            Fail("a table file that was not loaded changed the settings", input);
        return 0;
    }
    const std::vector<uint8_t> bytes1 = first.TableBytes();
    TConversionSettings second;
    TFileBuffer in2(bytes1);
    if (second.ReadTable(in2) != TTableLoad::Loaded)
        Fail("a written table file does not load", input);
    if (second.TableBytes() != bytes1)
        Fail("written table bytes change on a second round trip", input);
    // The queries run over whatever was loaded.
    for (const auto& c : VoltageClasses)
        second.VoltageClassColor(Cp1251(c.ClassText));
    int32_t x = 0, y = 0;
    for (int i = 0; i < second.Table.Count(); ++i) {
        const TOvrenaRec& r = *second.Table.Items(i);
        second.FindLibraryObject(r.TypeName, r.KeyText, r.Orientation, r.Scale, x, y);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    TConversionSettings small;
    small.AddType(Cp1251(u8"Реле"), "", 1, 0);
    small.Table.Items(0)->ObjectIndex = 0;
    small.Table.Items(0)->LibraryIndex = 0;

    TConversionSettings several;
    const char8_t* names[] = {u8"Выключатель", u8"Разъединитель", u8"Трансформатор", u8"Реле"};
    for (int i = 0; i < 4; ++i)
        for (int32_t q = 0; q < 4; q += 1 + i % 2)
            several.AddType(Cp1251(names[i]), "", q, 0);
    for (int i = 0; i < several.Table.Count(); ++i) {
        TOvrenaRec& r = *several.Table.Items(i);
        r.OffsetX = i * 7 - 20;
        r.OffsetY = 15 - i;
        r.ObjectIndex = i % 3 - 1;
        r.LibraryIndex = i % 2;
    }
    several.ColorTexts[0] = "255";
    several.ColorTexts[9] = "$FFFFFFFF";
    several.SetLineWidth(0, 255);
    several.SetLineWidth(3, 17);
    return {{},
            small.TableBytes(),
            several.TableBytes(),
            TableWithRowCountZero(several.TableBytes()),
            WithTrailingBytes(small.TableBytes())};
}
