#pragma once
// Damaged and hostile files built from sound ones, shared by the reader tests,
// the fuzz harnesses' seeds and the benchmark of a hostile load's memory:
// lists with chunks of other types or of nothing but a header among their
// elements, counted runs whose count is one too high, map files that lose
// chunks at the top level, and table files whose sections do not stand where
// their counts put them.

#include "LeBytes.h"
#include "RichDocument.h"

#include "map/Chunk.h"
#include "map/MapDocument.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- Byte edits -------------------------------------------------------------------

inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = uint8_t(v >> (8 * k));
}

// The chunk with bytes inserted at `at` (counted from the chunk's start) and
// its length grown by them.
inline std::vector<uint8_t> Spliced(std::vector<uint8_t> chunk, size_t at,
                                    const std::vector<uint8_t>& insert)
{
    chunk.insert(chunk.begin() + long(at), insert.begin(), insert.end());
    PutU32(chunk, 4, GetU32(chunk, 4) + uint32_t(insert.size()));
    return chunk;
}

// The chunk with its last tailSize bytes replaced by others and its length
// patched.
inline std::vector<uint8_t> WithTail(std::vector<uint8_t> chunk, size_t tailSize,
                                     const std::vector<uint8_t>& tail)
{
    chunk.resize(chunk.size() - tailSize);
    PutU32(chunk, 4, GetU32(chunk, 4) - uint32_t(tailSize));
    return Spliced(chunk, chunk.size(), tail);
}

// A bare 8-byte chunk of a type that no reader takes.
inline std::vector<uint8_t> ForeignChunk()
{
    return TLeBytes().Chunk(0x00770001, TLeBytes()).Bytes();
}

// ---- Lists --------------------------------------------------------------------------

// Every list of the map file: those without a count, whose elements run to
// the end of their chunk, and the counted lists of the script data.
enum class TListKind { Params, Objects, Marks, Lines, Levels, Pages, Menus, MenuItems, Functions };
constexpr TListKind ListKinds[] = {TListKind::Params, TListKind::Objects,   TListKind::Marks,
                                   TListKind::Lines,  TListKind::Levels,    TListKind::Pages,
                                   TListKind::Menus,  TListKind::MenuItems, TListKind::Functions};

inline const char* ListName(TListKind kind)
{
    switch (kind) {
    case TListKind::Params: return "definitions";
    case TListKind::Objects: return "objects of a layer";
    case TListKind::Marks: return "marks of a library";
    case TListKind::Lines: return "lines of a level";
    case TListKind::Levels: return "levels of a level set";
    case TListKind::Pages: return "pages";
    case TListKind::Menus: return "menus";
    case TListKind::MenuItems: return "items of a menu";
    default: return "functions";
    }
}

// The written chunk of a list of that kind holding elements named by names
// (the definition's name, the value "ObjectName", "MarkName", "LevelName",
// "PageName", the menu's name, the item's second text, the function's name);
// countAt receives where a counted list keeps its count (0 for the others).
inline std::vector<uint8_t> ListChunk(TListKind kind, const std::vector<std::string>& names,
                                      size_t* countAt = nullptr)
{
    if (countAt)
        *countAt = 0;
    TMapDocument doc;
    switch (kind) {
    case TListKind::Params: {
        TParams defs;
        for (size_t i = 0; i < names.size(); ++i)
            defs.Add(int32_t(5 + i), names[i], ParamText, "");
        return Written(defs);
    }
    case TListKind::Objects: {
        TMapObjects layer(nullptr, nullptr);
        for (const auto& name : names) {
            TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
            o.AddPoint(1, 2);
            o.Values.SetValue(ObjectNameID, name);
        }
        return Written(layer);
    }
    case TListKind::Marks:
        for (const auto& name : names)
            doc.Marks->Get(doc.Marks->Add())->Values.SetValue(MarkNameID, name);
        return Written(*doc.Marks);
    case TListKind::Lines: {
        TMapComms& level = *doc.ElementLibrary->Get(doc.ElementLibrary->Add());
        for (size_t i = 0; i < names.size(); ++i) {
            TMapComm& line = *level.Get(level.Add(0));
            line.AddNode(int32_t(10 * i), 0);
            line.Values.SetValue(CommNameID, names[i]);
        }
        return Written(level);
    }
    case TListKind::Levels:
        for (const auto& name : names)
            doc.ElementLibrary->Get(doc.ElementLibrary->Add())->Values.SetValue(LevelNameID, name);
        return Written(*doc.ElementLibrary);
    case TListKind::Pages:
        for (const auto& name : names)
            doc.Pages->Get(doc.Pages->Add())->Values.SetValue(PageNameID, name);
        return Written(*doc.Pages);
    case TListKind::Menus: {
        TMapMenus menus;
        for (const auto& name : names)
            menus.Get(menus.Add())->Name = name;
        if (countAt)
            *countAt = 8;
        return Written(menus);
    }
    case TListKind::MenuItems: {
        TMapMenu menu;
        menu.Name = "M";
        for (const auto& name : names)
            menu.Add(name);
        if (countAt)
            *countAt = 8 + 4 + menu.Name.size();
        return Written(menu);
    }
    default: {
        TMapFunctions functions;
        for (const auto& name : names)
            functions.Add(name);
        if (countAt)
            *countAt = 12;
        return Written(functions);
    }
    }
}

// The chunk of a list of that kind with the elements of names, the chunks
// inserted after the first `after` of them (a counted list's count grown by
// the number of chunks inserted).
inline std::vector<uint8_t> ListWithChunks(TListKind kind, const std::vector<std::string>& names,
                                           size_t after, const std::vector<uint8_t>& chunk,
                                           int copies = 1)
{
    size_t countAt = 0;
    std::vector<uint8_t> list = ListChunk(kind, names, &countAt);
    const size_t at =
        ListChunk(kind, std::vector<std::string>(names.begin(), names.begin() + long(after)))
            .size();
    std::vector<uint8_t> inserted;
    for (int i = 0; i < copies; ++i)
        inserted.insert(inserted.end(), chunk.begin(), chunk.end());
    list = Spliced(list, at, inserted);
    if (countAt)
        PutU32(list, countAt, GetU32(list, countAt) + uint32_t(copies));
    return list;
}

// Elements "A" and "B" with an 8-byte chunk of another type between them.
inline std::vector<uint8_t> ListWithForeignChunk(TListKind kind)
{
    return ListWithChunks(kind, {"A", "B"}, 1, ForeignChunk());
}

// A list of nothing but n back-to-back 8-byte chunks.
inline std::vector<uint8_t> ListOfBareChunks(TListKind kind, int n)
{
    return ListWithChunks(kind, {}, 0, ForeignChunk(), n);
}

// ---- Map files ----------------------------------------------------------------------

// The map file of a document with top-level chunk `index` (0 definitions,
// 1 values, 2 library layer, 3 marks, 4 element library, 5 pages, 6 script
// data) replaced by the given bytes.
inline std::vector<uint8_t> MapWithChunk(const TMapDocument& doc, int index,
                                         const std::vector<uint8_t>& chunk)
{
    const std::vector<uint8_t> parts[] = {Written(*doc.Params),         Written(doc.Values),
                                          Written(*doc.LibraryLayer),   Written(*doc.Marks),
                                          Written(*doc.ElementLibrary), Written(*doc.Pages),
                                          Written(*doc.ScriptData)};
    TLeBytes map;
    map.U32(0x6B697620).U32(4).U32(0);
    for (int i = 0; i < 7; ++i)
        map.Append(i == index ? chunk : parts[i]);
    return map.Bytes();
}

// A chunk of the given tag whose payload is the given bytes.
inline std::vector<uint8_t> ChunkOf(uint32_t tag, const std::vector<uint8_t>& payload)
{
    return TLeBytes().Chunk(tag, TLeBytes().Append(payload)).Bytes();
}

// Script data whose menus, items of its one menu or functions are the given
// list chunk (of that kind).
inline std::vector<uint8_t> ScriptWithList(TListKind kind, const std::vector<uint8_t>& list)
{
    TMapScriptData empty;
    std::vector<uint8_t> menus = Written(empty.Menus), functions = Written(empty.Functions);
    if (kind == TListKind::Menus)
        menus = list;
    else if (kind == TListKind::MenuItems)
        menus = ChunkOf(ChunkTag::MapMenus, TLeBytes().U32(1).Append(list).Bytes());
    else
        functions = list;
    menus.insert(menus.end(), functions.begin(), functions.end());
    return ChunkOf(ChunkTag::MapScriptData, menus);
}

// A map file whose one list of that kind is the given list chunk: the
// document's definitions, library layer, marks, library levels or pages; the
// library's one level for lines; the script data for the script lists.
inline std::vector<uint8_t> MapWithList(TListKind kind, const std::vector<uint8_t>& list)
{
    TMapDocument doc;
    switch (kind) {
    case TListKind::Params: return MapWithChunk(doc, 0, list);
    case TListKind::Objects: return MapWithChunk(doc, 2, list);
    case TListKind::Marks: return MapWithChunk(doc, 3, list);
    case TListKind::Lines: return MapWithChunk(doc, 4, ChunkOf(ChunkTag::MapCommLevels, list));
    case TListKind::Levels: return MapWithChunk(doc, 4, list);
    case TListKind::Pages: return MapWithChunk(doc, 5, list);
    default: return MapWithChunk(doc, 6, ScriptWithList(kind, list));
    }
}

// An element library file: the rich document's marks and the given level set chunk.
inline std::vector<uint8_t> ElementLibraryWith(const std::vector<uint8_t>& levelSet)
{
    std::vector<uint8_t> bytes = Written(*MakeRichDocument()->Marks);
    bytes.insert(bytes.end(), levelSet.begin(), levelSet.end());
    return bytes;
}

// ---- Counted runs -------------------------------------------------------------------

// A switch of the element library with two nodes, two stored states and the
// caption "Q1", whose node count says 3: the run of node chunks meets the
// states chunk. The line chunk, and where its states chunk starts.
inline std::vector<uint8_t> LineWithOneNodeTooMany(size_t* statesAt = nullptr)
{
    auto doc = MakeRichDocument();
    TMapComm& line = *doc->ElementLibrary->Get(0)->Get(0);
    line.Values.SetValue(CommCaptionID, "Q1");
    std::vector<uint8_t> bytes = Written(line);
    PutU32(bytes, 36, uint32_t(line.NodeCount() + 1));
    if (statesAt)
        *statesAt = 40 + Written(*line.GetNode(0)).size() + Written(*line.GetNode(1)).size();
    return bytes;
}

// A page with one layer and one network level whose layer count says 2: the
// run of layer chunks meets the level set chunk. The page chunk, and where its
// level set chunk starts.
inline std::vector<uint8_t> PageWithOneLayerTooMany(size_t* levelsAt = nullptr)
{
    TMapDocument doc;
    TMapPage& page = *doc.Pages->Get(doc.Pages->Add());
    page.GetLayer(page.AddLayer())->Values.SetValue(LayerNameID, "L");
    page.Levels->Get(page.Levels->Add())->Values.SetValue(LevelNameID, "V");
    std::vector<uint8_t> bytes = Written(page);
    const size_t countAt = 24 + Written(*page.Params).size() + Written(page.Values).size();
    PutU32(bytes, countAt, 2);
    if (levelsAt)
        *levelsAt = bytes.size() - Written(*page.Levels).size();
    return bytes;
}

// The rich document's library level set with the line above in place of its
// switch (the level's last chunk, in the set's only level).
inline std::vector<uint8_t> LevelSetWithLineOfOneNodeTooMany()
{
    auto doc = MakeRichDocument();
    const TMapComms& level = *doc->ElementLibrary->Get(0);
    return ChunkOf(ChunkTag::MapCommLevels, WithTail(Written(level), Written(*level.Get(0)).size(),
                                                     LineWithOneNodeTooMany()));
}

// The rich document's map file with that level set, and a map file whose only
// page is the page above.
inline std::vector<uint8_t> MapWithLineOfOneNodeTooMany()
{
    return MapWithChunk(*MakeRichDocument(), 4, LevelSetWithLineOfOneNodeTooMany());
}

inline std::vector<uint8_t> MapWithPageOfOneLayerTooMany()
{
    TMapDocument doc;
    return MapWithChunk(doc, 5, ChunkOf(ChunkTag::MapPages, PageWithOneLayerTooMany()));
}

// ---- Losses at the top level --------------------------------------------------------

// The rich document's map file whose definitions chunk says length 0: its
// definitions then stand where the later chunks belong.
inline std::vector<uint8_t> MapWithEmptyDefinitionsChunk()
{
    std::vector<uint8_t> bytes = MapBytes(*MakeRichDocument());
    PutU32(bytes, 16, 0);
    return bytes;
}

// The rich document's map file cut `into` bytes into its script data chunk.
inline std::vector<uint8_t> MapCutInScriptData(size_t into)
{
    const auto doc = MakeRichDocument();
    std::vector<uint8_t> bytes = MapBytes(*doc);
    bytes.resize(bytes.size() - Written(*doc->ScriptData).size() + into);
    return bytes;
}

// ---- Table files --------------------------------------------------------------------

// A table file whose row count says 0 before its rows: the colour count is
// then read from the first row's bytes.
inline std::vector<uint8_t> TableWithRowCountZero(std::vector<uint8_t> table)
{
    PutU32(table, 8, 0);
    return table;
}

// A file with bytes after its last section.
inline std::vector<uint8_t> WithTrailingBytes(std::vector<uint8_t> bytes)
{
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    return bytes;
}
