// The schematic file reader, then every answer of the model it built.
#include "FuzzSeeds.h"

#include "outside/sde/SdeModel.h"

#include <QByteArray>

#include <cstdlib>
#include <string>

namespace {

void Walk(const SDEObjects2& list, int depth)
{
    if (depth > 64)  // the reader bounds nesting; a deeper tree is a fault
        std::abort();
    for (int i = 0; i < list.Count(); ++i) {
        const SDEObject2& e = list.Item(i);
        (void)e.TypeName().size();
        (void)e.Orient90();
        (void)e.Id().size();
        const Params& p = e.Params();
        if (p.Count() < 1)  // "имя" is always there
            std::abort();
        for (int k = 0; k < p.Count(); ++k)
            (void)p.Item(p.Item(k).Name).Value.size();
        try {
            p.Item(p.Count());
            std::abort();
        } catch (const ESDEError&) {
        }
        for (int k = 0; k <= e.NoOfNodes() + 2; ++k)
            (void)(e.X(k) + e.Y(k));
        const Nodes2& nodes = e.Nodes();
        for (int k = 1; k <= nodes.Count(); ++k) {
            const Node2& node = nodes.Item(k);
            for (int j = 1; j <= node.Count(); ++j)
                (void)node.Item(j).TypeName().size();
        }
        if (e.Elements())
            Walk(*e.Elements(), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ISDEDocument> doc;
    try {
        doc = ParseSchematic(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const ESDEError&) {
        return 0;
    }
    const SDEPages& pages = doc->Pages();
    for (int i = 0; i < pages.Count(); ++i) {
        (void)pages.Item(i).Color();
        Walk(pages.Item(i).SDEObjects(), 1);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    const auto bytes = [](const char8_t* text) {
        const std::string s(reinterpret_cast<const char*>(text));
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    return {
        {},
        bytes(u8R"({"version":1,"pages":[{"color":"$FF8040","elements":[
{"id":"bus","type":"шина","orient":1,"x":1.5,"y":2,"vertices":[[10,20],[30,20]],
 "params":[["цвет","авто"],["класс_напряжения","10"],["толщина_линии","авто"]],"nodes":[["t1","t2"],["t1"]]},
{"id":"t1","type":"точка","vertices":[[15,20]]},
{"type":"контейнер","elements":[{"id":"t2","type":"точка","x":20,"y":20,"elements":[]},
 {"type":"метка","vertices":[[5,5]],"params":[["текст","Л-1"],["масштаб",-1],["угол_наклона","0"]]}]}]},
{"color":255,"elements":[{"type":"прямоугольник","vertices":[[0,0],[4,4]],"params":[["цвет_заполнения","серый"]]}]}]})"),
        bytes(
            u8R"({"pages":[{"elements":[{"type":"c","elements":[{"type":"c","elements":[{"id":"x","type":"c","nodes":[["x"]]}]}]}]}]})"),
        bytes(u8"{\"pages\":[{}]}"),
    };
}
