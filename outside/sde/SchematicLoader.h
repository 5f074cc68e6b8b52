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

#include "outside/sde/SdeModel.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSchematicLoader {
public:
    // The bounds of a file the reader accepts.
    static constexpr int64_t MaxFileSize = int64_t(64) << 20;  // bytes
    static constexpr int MaxPages = 10'000;
    static constexpr int MaxDepth = 32;            // a top-level element has depth 1
    static constexpr int MaxElements = 1'000'000;  // in the whole file
    static constexpr int MaxVertices = 100'000;    // per element
    static constexpr int MaxParams = 1'000;        // per element, "имя" not counted
    static constexpr int MaxNodes = 1'000;         // per element
    static constexpr int MaxNodeIds = 10'000;      // per node
    // Coordinates in schematic units; eight times the bound still fits 32 bits.
    static constexpr double MaxCoordinate = 100'000'000.0;

    // source: the start of every message, e.g. "Файл схемы "a.sde" не прочитан" (1251).
    explicit TSchematicLoader(std::string source) : FSource(std::move(source)) {}

    std::unique_ptr<ISDEDocument> Parse(const QByteArray& bytes);

private:
    // An element that names connection nodes; they are resolved once every
    // id of the file is known.
    struct TPendingNodes {
        SDEObject2* Element;
        int Page;
        std::string Place;
        QJsonArray Nodes;
    };
    struct TIdEntry {
        const SDEObject2* Element;
        int Page;
        std::string Place;
    };

    [[noreturn]] void Fail(const std::string& place, const std::string& what) const;
    [[noreturn]] void FailSyntax(const QByteArray& bytes, int offset, int error) const;

    void ReadPage(const QJsonValue& value, int page, SDEPage& target);
    // path: "страница 1, элемент 3.2" without the id; depth: 1 at the top level.
    std::unique_ptr<SDEObject2> ReadElement(const QJsonValue& value, int page,
                                            const std::string& path, int depth);
    void ReadElements(const QJsonValue& value, int page, const std::string& parentPath,
                      const std::string& place, int depth, SDEObjects2& target);
    void ReadVertices(const QJsonValue& value, const std::string& place, SDEObject2& e) const;
    void ReadParams(const QJsonValue& value, const std::string& place, SDEObject2& e) const;
    void CheckNodes(const QJsonValue& value, const std::string& place) const;
    void ResolveNodes();

    QString Text(const QJsonValue& value, const std::string& place, const char8_t* field) const;
    double Coordinate(const QJsonValue& value, const std::string& place,
                      const std::string& field) const;

    std::string FSource;
    int FElementCount = 0;
    QHash<QString, TIdEntry> FIds;
    std::vector<TPendingNodes> FPending;
};

// An id or another text of the file for a message: in double quotes, in 1251,
// cut to 64 characters.
std::string SchematicQuote(const QString& text);
