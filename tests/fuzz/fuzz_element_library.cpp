// The element library reader and the template copies the converter makes
// of what it read.
#include "DamagedFiles.h"
#include "FuzzSeeds.h"
#include "RichDocument.h"

#include "map/MapDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    TMapDocument doc;
    TFileBuffer f(input);
    if (ReadElementLibrary(doc, f) == ElementLibraryOK) {
        // An undamaged library writes back to bytes that read back the same.
        TFileBuffer out;
        WriteElementLibrary(doc, out);
        TMapDocument again;
        TFileBuffer in2(out.Bytes());
        ReadElementLibrary(again, in2);
        TFileBuffer out2;
        WriteElementLibrary(again, out2);
        if (out.Bytes() != out2.Bytes())
            std::abort();
    }
    TMapPage& page = *doc.Pages->Get(doc.Pages->Add());
    TMapComms& target = *page.Levels->Get(page.Levels->Add());
    for (int l = 0; l < doc.ElementLibrary->Count(); ++l) {
        const TMapComms& level = *doc.ElementLibrary->Get(l);
        for (int j = 0; j < level.Count() && j < 100; ++j)
            target.AddCopy(*level.Get(j), 8 * j, 8 * l);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    auto rich = MakeRichDocument();
    TFileBuffer lib;
    WriteElementLibrary(*rich, lib);
    return {{},
            lib.Bytes(),
            WithTrailingBytes(lib.Bytes()),
            ElementLibraryWith(LevelSetWithLineOfOneNodeTooMany()),
            ElementLibraryWith(ListWithForeignChunk(TListKind::Levels)),
            ElementLibraryWith(ListOfBareChunks(TListKind::Levels, 40)),
            ElementLibraryWith(
                ChunkOf(ChunkTag::MapCommLevels, ListWithForeignChunk(TListKind::Lines))),
            ElementLibraryWith(
                ChunkOf(ChunkTag::MapCommLevels, ListOfBareChunks(TListKind::Lines, 40)))};
}
