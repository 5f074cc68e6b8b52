// Drawing what a map file holds: every page rendered through the painting
// context at zooms from 1% to far beyond the screen and with view origins at
// the ends of the coordinate range, every page recorded once more at its own
// view, and the energization trace run over every level set. Whatever the
// file names (marks, library objects, label nodes, links), no paint may crash
// or hang.
#include "FuzzSeeds.h"
#include "RichDocument.h"

#include "map/MapDocument.h"
#include "map/MapWindow.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"

#include <QGuiApplication>

#include <climits>
#include <memory>

namespace {

// Text is measured and drawn through Qt's font database, which lives in the
// application. It is made once, with new: the replay program deletes it
// before it exits, so that the font caches it filled are freed before the
// leak check; a libFuzzer run keeps it to the end.
void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_render";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

void Draw(TMapDocument& doc)
{
    for (int p = 0; p < doc.Pages->Count(); ++p) {
        TMapPage& page = *doc.Pages->Get(p);
        TImageWindow window;
        page.SetWindow(&window, 0, 0, 48, 32);
        int32_t x, y, w, h;
        page.GetExtent(x, y, w, h);
        const int32_t origins[][2] = {{x, y}, {x + w / 2, y + h / 2}, {INT32_MIN, INT32_MAX}};
        for (int32_t zoom : {1, 100, 3000, 1000000})
            for (const auto& origin : origins) {
                page.SetScale(zoom);
                page.SetOffset(origin[0], origin[1]);
                page.Paint();
            }
        TRecordingDC dc;
        page.PaintView(dc);
        page.Levels->Trace();
        page.SetWindow(nullptr, 0, 0, 0, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureApplication();
    TMapDocument doc;
    TFileBuffer f(std::vector<uint8_t>(data, data + size));
    doc.ReadMap(f);
    Draw(doc);
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    auto rich = MakeRichDocument();
    return {{}, MapBytes(*rich)};
}
