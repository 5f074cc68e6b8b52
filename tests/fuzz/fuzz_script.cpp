// The script data reader: menus, nested items with icons, function records.
#include "DamagedFiles.h"
#include "FuzzCheck.h"
#include "FuzzSeeds.h"
#include "LeBytes.h"

#include "map/Chunk.h"
#include "map/MapScript.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    CheckStableRoundTrip(input, [] { return std::make_unique<TMapScriptData>(); });
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    TMapScriptData s;
    TMapMenu& menu = *s.Menus.Get(s.Menus.Add());
    menu.Name = "Tools";
    TMapMenuItem& item = *menu.Get(menu.Add("Measure"));
    item.Text1 = "t1";
    item.Text3 = "t3";
    item.Text4 = "t4";
    item.Reserved = 5;
    for (int x = 0; x < 16; ++x)
        item.SetPixel(x, 15 - x, 0x000000FFu * uint32_t(x));
    TMapMenuItem& sub = *item.Get(item.Add("Distance"));
    sub.Add("Metres");
    sub.Add("Feet");
    menu.Add("Area");
    s.Menus.Add();
    s.Functions.Reserved = 3;
    s.Functions.Get(s.Functions.Add("Measure"))->Text1 = "body";
    s.Functions.Get(s.Functions.Add("Other"))->Name = "Measure";

    // A chain of items a few levels deeper than a reader follows, in one menu.
    TMapMenus deep;
    TMapMenuItem* at = deep.Get(deep.Add())->Get(deep.Get(0)->Add("0"));
    for (int i = 1; i < MaxMenuItemDepth + 3; ++i)
        at = at->Get(at->Add(std::to_string(i)));
    TMapScriptData empty;
    std::vector<std::vector<uint8_t>> seeds = {{}, Written(empty), Written(s), Written(deep)};
    for (TListKind kind : {TListKind::Menus, TListKind::MenuItems, TListKind::Functions}) {
        seeds.push_back(ScriptWithList(kind, ListWithForeignChunk(kind)));
        seeds.push_back(ScriptWithList(kind, ListOfBareChunks(kind, 40)));
    }
    return seeds;
}
