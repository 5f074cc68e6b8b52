// The map file reader, then the operations that resolve what a file can name:
// node placement (links and positions from the file), object references,
// hit tests, extents and the deletions that renumber.
#include "DamagedFiles.h"
#include "FuzzCheck.h"
#include "FuzzSeeds.h"
#include "MemorySource.h"
#include "RichDocument.h"

#include "map/MapDocument.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The whole map file as one readable and writable item.
struct TMapFileItem {
    TMapDocument Doc;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t) { return uint32_t(Doc.ReadMap(file)); }
    uint32_t WriteToFile(TFileBuffer& file, uint32_t) const { return Doc.WriteMap(file) ? 1 : 0; }
};

void Exercise(TMapDocument& doc)
{
    for (int p = 0; p < doc.Pages->Count(); ++p) {
        TMapPage& page = *doc.Pages->Get(p);
        int32_t x, y, w, h;
        page.GetExtent(x, y, w, h);
        TMapCommLevels& levels = *page.Levels;
        for (int l = 0; l < levels.Count(); ++l) {
            TMapComms& level = *levels.Get(l);
            level.CommAt(x, y);
            for (int j = 0; j < level.Count() && j < 50; ++j) {
                TMapComm& line = *level.Get(j);
                line.Status->CurrentIndex();
                for (int k = 0; k < line.NodeCount() && k < 20; ++k) {
                    TMapCommNode& n = *line.GetNode(k);
                    n.LinkedObject();
                    line.MoveNode(k, n.X, n.Y);
                }
                if (line.NodeCount() > 0)
                    line.InsertNode(0, x, y);
                line.ApplyState(0);
            }
            if (level.Count() > 0)
                level.Delete(0);
        }
        if (page.LayerCount() > 0) {
            page.GetLayer(0)->ObjectAt(x, y);
            if (page.GetLayer(0)->Count() > 0)
                page.GetLayer(0)->Delete(0);
            page.MoveLayerUp(0);
            page.DeleteLayer(0);
        }
        if (levels.Count() > 0)
            levels.Delete(0);
    }
    while (doc.Pages->Count() > 0)
        doc.Pages->Delete(0);
}

// Read through a window that moves on a few bytes at a time, the input gives
// the same document and the same report as read whole.
void CheckWindowedRead(const std::vector<uint8_t>& input, TMapDocument& whole, int code,
                       const TFileBuffer& wholeFile)
{
    TMemorySource source(input);
    TFileBuffer window;
    window.SetSource(&source, input.size(), 1 + input.size() % 61);
    TMapDocument doc;
    const int windowCode = doc.ReadMap(window);
    TFileBuffer a, b;
    whole.WriteMap(a);
    doc.WriteMap(b);
    if (windowCode != code || window.DamageReport() != wholeFile.DamageReport() ||
        a.Bytes() != b.Bytes()) {
        std::fprintf(stderr, "a windowed read gives another map: codes %d, %d\n", code, windowCode);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    CheckStableRoundTrip(input, [] { return std::make_unique<TMapFileItem>(); });
    TMapDocument doc;
    TFileBuffer f(input);
    const int code = doc.ReadMap(f);
    CheckWindowedRead(input, doc, code, f);
    Exercise(doc);
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    TMapDocument empty;
    empty.Pages->Add();
    auto rich = MakeRichDocument();
    auto v2 = MapBytes(*rich);
    v2[4] = 2;
    std::vector<std::vector<uint8_t>> seeds = {{},
                                               MapBytes(empty),
                                               MapBytes(*rich),
                                               v2,
                                               MapWithLineOfOneNodeTooMany(),
                                               MapWithPageOfOneLayerTooMany(),
                                               MapWithEmptyDefinitionsChunk(),
                                               MapCutInScriptData(20)};
    for (TListKind kind : ListKinds) {
        seeds.push_back(MapWithList(kind, ListWithForeignChunk(kind)));
        seeds.push_back(MapWithList(kind, ListOfBareChunks(kind, 40)));
    }
    return seeds;
}
