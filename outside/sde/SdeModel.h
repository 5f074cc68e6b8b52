#pragma once
// The read-only model of a schematic, as the schematic-editor control gives it
// to the converter: pages, element collections, elements with their type,
// quarter turns, parameters, coordinates, connection nodes and nested
// elements. Texts are wide (QString), as the control hands them over; the
// converter compares their 1251 form.
//
// Every call that cannot be answered (an index outside its range, a parameter
// name the element lacks) throws ESDEError, which ends the command that made it.

#include "platform/Exceptions.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class SDEObject2;

// A failed call into the schematic model.
class ESDEError : public Exception {
public:
    using Exception::Exception;
};

class Param {
public:
    QString Name;
    QString Value;
};

// The parameters of an element. Index 0 is always the element's name ("имя"),
// so the parameters of the file stand at 1..Count-1.
class Params {
public:
    int Count() const { return static_cast<int>(FList.size()); }
    // ESDEError outside 0..Count-1.
    const Param& Item(int index) const;
    // The first parameter of that exact name; ESDEError when there is none.
    const Param& Item(const QString& name) const;

private:
    friend class TSchematicLoader;
    std::vector<Param> FList;
};

// A collection of elements, indexed 0..Count-1.
class SDEObjects2 {
public:
    int Count() const { return static_cast<int>(FList.size()); }
    // ESDEError outside 0..Count-1.
    const SDEObject2& Item(int index) const;

private:
    friend class TSchematicLoader;
    std::vector<std::unique_ptr<SDEObject2>> FList;
};

// The elements attached at one connection node, indexed 1..Count.
class Node2 {
public:
    int Count() const { return static_cast<int>(FList.size()); }
    // ESDEError outside 1..Count.
    const SDEObject2& Item(int index) const;

private:
    friend class TSchematicLoader;
    std::vector<const SDEObject2*> FList;  // elements of the same page, not owned
};

// The connection nodes of an element, indexed 1..Count.
class Nodes2 {
public:
    int Count() const { return static_cast<int>(FList.size()); }
    // ESDEError outside 1..Count.
    const Node2& Item(int index) const;

private:
    friend class TSchematicLoader;
    std::vector<Node2> FList;
};

struct TSchematicPoint {
    double X = 0;
    double Y = 0;
};

class SDEObject2 {
public:
    QString TypeName() const { return FTypeName; }
    // Quarter turns, as stored (not reduced modulo 4).
    int Orient90() const { return FOrient90; }
    // The nested elements, or none.
    const SDEObjects2* Elements() const { return FElements.get(); }
    const ::Params& Params() const { return FParams; }
    // Index 0 is the insertion point, 1..NoOfNodes the vertices; past the last
    // vertex the last one repeats (the insertion point when there are none).
    // ESDEError for a negative index.
    double X(int index) const;
    double Y(int index) const;
    int NoOfNodes() const { return static_cast<int>(FVertices.size()); }
    const ::Nodes2& Nodes() const { return FNodes; }
    // The element's id in its file (for messages and connections).
    const QString& Id() const { return FId; }

private:
    friend class TSchematicLoader;
    const TSchematicPoint& Point(int index) const;

    QString FId;
    QString FTypeName;
    int FOrient90 = 0;
    TSchematicPoint FInsertion;
    std::vector<TSchematicPoint> FVertices;
    ::Params FParams;
    ::Nodes2 FNodes;
    std::unique_ptr<SDEObjects2> FElements;
};

class SDEPage {
public:
    const SDEObjects2& SDEObjects() const { return FObjects; }
    // The page colour, 0x00BBGGRR (the control may set the top byte; callers mask it).
    uint32_t Color() const { return FColor; }

private:
    friend class TSchematicLoader;
    SDEObjects2 FObjects;
    uint32_t FColor = 0x00FFFFFF;
};

class SDEPages {
public:
    int Count() const { return static_cast<int>(FList.size()); }
    // ESDEError outside 0..Count-1.
    const SDEPage& Item(int index) const;

private:
    friend class TSchematicLoader;
    std::vector<std::unique_ptr<SDEPage>> FList;
};

class ISDEDocument {
public:
    const SDEPages& Pages() const { return FPages; }

private:
    friend class TSchematicLoader;
    SDEPages FPages;
};

// Reads a schematic file (UTF-8 JSON; the format is described in the README).
// A file that cannot be read or is damaged throws ESDEError with a message
// that names the place (the element path and what is wrong).
std::unique_ptr<ISDEDocument> LoadSchematic(const QString& fileName);
// The same for bytes in memory.
std::unique_ptr<ISDEDocument> ParseSchematic(const QByteArray& bytes);
