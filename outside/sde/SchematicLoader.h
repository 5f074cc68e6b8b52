#pragma once
// The reader of our schematic file (UTF-8 JSON) into the read-only model.
//
//   { "version": 1,
//     "pages": [ { "color": 0xBBGGRR as a number or "$hex" / "0xhex" / decimal text,
//                  "elements": [ element, ... ] } ] }
//   element = { "id": "e1", "type": "линия", "orient": 0, "x": 0, "y": 0,
//               "vertices": [[x, y], ...], "params": [["name", "value"], ...],
//               "nodes": [["id", ...], ...], "elements": [ element, ... ] }
//
// The reader trusts nothing in the file: every field has its JSON type checked,
// every count its bound, every id must resolve. A damaged file throws ESDEError
// naming the place (line and column of a syntax error; page, element path and
// field otherwise) and what is wrong; a document is returned only complete.
//
// The file is read as a stream of JSON events and the model is built as they
// come, so every check is made where its value stands: a key given twice in
// one object, an element past the element bound or nested past the depth
// bound ends the building there. The rest of the file is then only read for
// its JSON syntax, keeping nothing: a syntax fault anywhere (an escape of half
// a surrogate pair among them) is what a file that is no JSON is refused for,
// before any fault of the schematic. What the reader keeps is the model itself
// and the ids that connection nodes name (four bytes a mention); a list past
// its bound is read on to its end only to count it.

#include "outside/sde/SdeModel.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The bounds of a file the reader accepts.
struct TSchematicLimits {
    int64_t FileSize = int64_t(64) << 20;  // bytes
    int Pages = 10'000;
    int Depth = 32;            // a top-level element has depth 1
    int Elements = 1'000'000;  // in the whole file
    int Vertices = 100'000;    // per element
    int Params = 1'000;        // per element, "имя" not counted
    int Nodes = 1'000;         // per element
    int NodeIds = 10'000;      // per node
};

class TSchematicLoader {
public:
    // The bounds of the format: the default limits.
    static constexpr int64_t MaxFileSize = TSchematicLimits{}.FileSize;
    static constexpr int MaxPages = TSchematicLimits{}.Pages;
    static constexpr int MaxDepth = TSchematicLimits{}.Depth;
    static constexpr int MaxElements = TSchematicLimits{}.Elements;
    static constexpr int MaxVertices = TSchematicLimits{}.Vertices;
    static constexpr int MaxParams = TSchematicLimits{}.Params;
    static constexpr int MaxNodes = TSchematicLimits{}.Nodes;
    static constexpr int MaxNodeIds = TSchematicLimits{}.NodeIds;
    // Coordinates in schematic units; eight times the bound still fits 32 bits.
    static constexpr double MaxCoordinate = 100'000'000.0;

    // source: the start of every message, e.g. "Файл схемы "a.sde" не прочитан" (1251).
    // limits: the format's own, or smaller ones, with which tests and fuzzing
    // reach every bound in a small file.
    explicit TSchematicLoader(std::string source, const TSchematicLimits& limits = {});
    ~TSchematicLoader();
    TSchematicLoader(const TSchematicLoader&) = delete;
    TSchematicLoader& operator=(const TSchematicLoader&) = delete;

    std::unique_ptr<ISDEDocument> Parse(const QByteArray& bytes);

private:
    friend class TSchematicSax;  // hands the JSON reader's events to the loader

    // A value as the JSON reader gives it: a scalar, or the start of an object
    // or array whose content follows as further events.
    enum class TJson { Null, Bool, Number, String, Object, Array };
    struct TValue {
        TJson Kind = TJson::Null;
        double Number = 0;
        bool Integral = false;  // Number: Integer holds it exactly
        int64_t Integer = 0;
        const std::string* Text = nullptr;  // String: UTF-8, checked by the reader
    };

    // What the reader stands in. Objects know their keys by index.
    enum class TFrameKind {
        Root,      // before the file's value
        File,      // the file's object: "version", "pages"
        Pages,     // the list of pages
        Page,      // a page's object: "color", "elements"
        Elements,  // a list of elements, of a page or of an element
        Element,   // an element's object
        Vertices,  // an element's list of vertices
        Vertex,    // one [x, y]
        Params,    // an element's list of parameters
        Param,     // one [name, value]
        Nodes,     // an element's list of connection nodes
        Node,      // the ids of one node
        Skip,      // a value read to its end and dropped
    };
    struct TFrame {
        TFrameKind Kind = TFrameKind::Root;
        // Lists: the items met so far, kept or not; pairs: the values met.
        int Count = 0;
        // A list past its bound: the rest is counted, not kept.
        bool Over = false;
        // Objects: one bit per key met, and the key whose value comes next.
        unsigned Seen = 0;
        int Key = -1;
        // Elements: the nesting of its elements (1 for a page's).
        int Depth = 0;
        // Skip: the containers open inside the skipped value.
        int Open = 0;
        SDEPage* Page = nullptr;        // Page
        SDEObjects2* List = nullptr;    // Elements
        SDEObject2* Element = nullptr;  // Element and the lists and pairs inside it
        TValue Pair[2];                 // Vertex, Param: the two values
        std::string PairText[2];        // Param: their texts
    };

    // An element that names connection nodes, resolved once every id of the
    // file is known; its node ids are the next FRefs in the order read.
    struct TPendingNodes {
        SDEObject2* Element;
        int Page;
        std::string Path;
    };
    struct TIdEntry {
        const SDEObject2* Element;
        int Page;
        std::string Place;
    };
    [[noreturn]] void Fail(const std::string& place, const std::string& what) const;
    // A fault of the JSON syntax at the byte offset (counted as line and column).
    [[noreturn]] void FailSyntax(qsizetype offset, const std::string& what) const;
    // From the JSON reader: position is the count of bytes it read, token the
    // text of the token it stopped at, what its description of the fault.
    [[noreturn]] void SyntaxError(size_t position, const std::string& token,
                                  const std::string& what, bool overflow) const;

    // Drops what was built after a fault.
    void Abandon();

    // The JSON events.
    void OnValue(const TValue& value);
    void OnKey(const std::string& key);
    void OnEnd();

    void Push(TFrameKind kind);
    TFrame& Top() { return FStack.back(); }
    // A value in a list: counts it and, past the bound, drops it (true).
    bool CountItem(TFrame& list, int bound, const TValue& value);
    void ElementValue(TFrame& frame, const TValue& value);
    void PageValue(TFrame& frame, const TValue& value);
    void FileValue(TFrame& frame, const TValue& value);
    void StartElement(TFrame& list, const TValue& value);
    void EndPair(const TFrame& pair);
    void EndList(const TFrame& list);

    // The places of messages, built from the frames only when a message is
    // made: "страница 2"; "страница 2, элемент 3.1" for the element whose
    // frame is at that index (or that is about to be pushed there); the same
    // with its id; the current item of the list that the top frame is or
    // holds: "..., вершина 4".
    std::string PagePlace() const;
    std::string ElementPath(size_t frame) const;
    std::string ElementPlace(size_t frame) const;
    std::string ItemPlace() const;

    // What is wrong with a value that must be a text without a character of
    // code 0, or a number within the coordinate bound; empty when nothing is.
    static std::string TextFault(const TValue& value, const char8_t* what);
    static std::string CoordinateFault(const TValue& value, const char* name);

    void ResolveNodes();

    std::string FSource;
    TSchematicLimits FLimits;
    const QByteArray* FBytes = nullptr;
    std::unique_ptr<ISDEDocument> FDocument;
    std::vector<TFrame> FStack;
    int FElementCount = 0;
    QHash<QString, TIdEntry> FIds;
    std::vector<TPendingNodes> FPending;
    // The ids named by nodes, each distinct one once, and every node's ids
    // as indices into them.
    std::unordered_map<std::string, uint32_t> FRefIndex;
    std::vector<QString> FRefNames;
    std::vector<uint32_t> FRefs;
    // Element types, each distinct one kept once: elements share its text.
    std::unordered_map<std::string, QString> FTypes;
};

// An id or another text of the file for a message: in double quotes, in 1251,
// cut to 64 characters.
std::string SchematicQuote(const QString& text);
