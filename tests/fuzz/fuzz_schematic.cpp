// The schematic file reader, then every answer of the model it built. Each
// input is read twice: with the format's bounds, and with small ones that
// small inputs pass, so that every bound is reached and crossed.
#include "FuzzSeeds.h"

#include "outside/sde/SchematicLoader.h"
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

// The bounds that the small seeds below reach and cross.
TSchematicLimits SmallLimits()
{
    TSchematicLimits limits;
    limits.FileSize = 4096;
    limits.Pages = 3;
    limits.Depth = 3;
    limits.Elements = 12;
    limits.Vertices = 4;
    limits.Params = 3;
    limits.Nodes = 2;
    limits.NodeIds = 3;
    return limits;
}

void ReadAndWalk(const QByteArray& bytes, const TSchematicLimits& limits)
{
    std::unique_ptr<ISDEDocument> doc;
    try {
        doc = TSchematicLoader("", limits).Parse(bytes);
    } catch (const ESDEError&) {
        return;
    }
    const SDEPages& pages = doc->Pages();
    if (pages.Count() < 1 || pages.Count() > limits.Pages)
        std::abort();
    for (int i = 0; i < pages.Count(); ++i) {
        (void)pages.Item(i).Color();
        Walk(pages.Item(i).SDEObjects(), 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadAndWalk(bytes, TSchematicLimits());
    ReadAndWalk(bytes, SmallLimits());
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzSeeds()
{
    const auto bytes = [](const char8_t* text) {
        const std::string s(reinterpret_cast<const char*>(text));
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    // head, then n copies of item separated by commas, then tail.
    const auto repeated = [](const std::string& head, const std::string& item, int n,
                             const std::string& tail) {
        std::string s = head;
        for (int i = 0; i < n; ++i)
            s += (i ? "," : "") + item;
        s += tail;
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    std::string nested;  // one element past the format's depth
    for (int i = 0; i <= TSchematicLoader::MaxDepth; ++i)
        nested += R"([{"type":"c","elements":)";
    nested += "[]";
    for (int i = 0; i <= TSchematicLoader::MaxDepth; ++i)
        nested += "}]";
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
        // Half a surrogate pair, high or low, alone or before another escape;
        // a whole pair.
        bytes(
            u8R"({"pages":[{"elements":[{"type":"a\ud800","params":[["\udc00","\ud800\u0041"]]}]}]})"),
        bytes(u8R"({"pages":[{"elements":[{"type":"\ud83d\ude00"}]}]})"),
        // A key given twice at each level.
        bytes(u8R"({"version":1,"pages":[{}],"pages":[{}]})"),
        bytes(u8R"({"pages":[{"color":1,"elements":[],"color":2}]})"),
        bytes(
            u8R"({"pages":[{"elements":[{"id":"a","type":"b","x":1,"elements":[{"type":"c","y":1,"y":2}],"x":3}]}]})"),
        // One past each small bound: pages, depth, elements, vertices,
        // parameters, nodes, ids in a node; the size.
        bytes(u8R"({"pages":[{},{},{},{}]})"),
        bytes(
            u8R"({"pages":[{"elements":[{"type":"c","elements":[{"type":"c","elements":[{"type":"c","elements":[{"type":"a"}]}]}]}]}]})"),
        bytes(
            u8R"({"pages":[{"elements":[{"type":"a"},{"type":"a"},{"type":"a"},{"type":"a"},{"type":"a"},{"type":"a"},{"type":"a"},{"type":"a"},{"type":"a"},{"type":"a"},{"type":"a"},{"type":"c","elements":[{"type":"a"}]}]}]})"),
        bytes(
            u8R"({"pages":[{"elements":[{"type":"a","vertices":[[1,2],[3,4],[5,6],[7,8],[9,[10]]]}]}]})"),
        bytes(
            u8R"({"pages":[{"elements":[{"type":"a","params":[["a","1"],["b",2],["c",3.5],["d",{"e":[]}]]}]}]})"),
        bytes(
            u8R"({"pages":[{"elements":[{"id":"n","type":"a","nodes":[["n"],["n","n","n","n"],["n"]]}]}]})"),
        repeated(R"({"pages":[{}]})" + std::string(4096, ' '), "", 0, ""),
        // One past the format's bounds that a small file can cross.
        repeated(R"({"pages":[)", "{}", TSchematicLoader::MaxPages + 1, "]}"),
        repeated(R"({"pages":[{"elements":)", "", 0, nested + "}]}"),
        repeated(R"({"pages":[{"elements":[{"type":"a","params":[)", R"(["p","v"])",
                 TSchematicLoader::MaxParams + 1, "]}]}]}"),
        repeated(R"({"pages":[{"elements":[{"id":"n","type":"a","nodes":[)", R"(["n"])",
                 TSchematicLoader::MaxNodes + 1, "]}]}]}"),
        repeated(R"({"pages":[{"elements":[{"id":"n","type":"a","nodes":[[)", R"("n")",
                 TSchematicLoader::MaxNodeIds + 1, "]]}]}]}"),
    };
}
