#pragma once
// Typed parameters. Every collection of the map (the document, its pages,
// layers, network levels, marks libraries) holds one list of parameter
// definitions shared by its elements; every element holds its own values,
// bound to that list. Values are read and set as text and stored in their type.

#include "platform/FileBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Parameter types: 1 integer, 2 four-byte float, 3 text, 4 integer handled like 1.
enum : int32_t { ParamInteger = 1, ParamFloat = 2, ParamText = 3, ParamInteger2 = 4 };

// One parameter definition. Chunk 0x00010001: i32 id, i32 type, u8 flag, u32 N,
// the name and a zero byte (N bytes), u32 D, the default and a zero byte (D bytes,
// absent when D is 0).
class TParam {
public:
    TParam(int32_t id, std::string name, int32_t type, const std::string& defaultText);

    int32_t ID;
    int32_t Type;
    std::string Name;
    // Only stored; no operation depends on it.
    uint8_t Flag = 0;
    // Bytes of the default with its zero byte; 0 = no default. The default is
    // only stored: new values always start empty.
    int32_t DefaultSize = 0;
    std::string Default;

    const std::string& GetName() const { return Name; }
    // An empty text leaves no default.
    void SetDefault(const std::string& text);

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
};

// An ordered list of definitions. Chunk 0x00020001: the definition chunks, no count.
class TParams {
public:
    TParams() = default;
    TParams(const TParams&) = delete;
    TParams& operator=(const TParams&) = delete;

    // None outside 0..Count-1.
    TParam* Get(int index) const;
    // The entry at index id when it has that id (the fixed definitions sit at
    // the index of their id), else the first entry with the id; none when absent.
    TParam* ByID(int32_t id) const;
    int Count() const { return static_cast<int>(FList.size()); }
    // Appends without looking for an existing id; returns the new index.
    int Add(int32_t id, const std::string& name, int32_t type, const std::string& defaultText);
    // Raises the list's index error outside 0..Count-1. Values held for the id stay.
    void Delete(int index);
    void Clear() { FList.clear(); }

    // Adds a fixed definition (text type, no default) when no definition has its id;
    // one present with the id stays as it is.
    void InitParam(int32_t id, const std::string& name, int32_t type = ParamText);

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    std::vector<std::unique_ptr<TParam>> FList;
};

// One value held by an element.
struct TParamValue {
    int32_t ID = 0;
    // Copied from the definition when the value is added; not stored in files.
    int32_t Type = 0;
    // The four bytes of a number (types 1, 2, 4), kept bit for bit.
    uint32_t Number = 0;
    // The characters of a text (type 3), without the zero byte.
    std::string Text;

    // 4 for numbers; the text length + 1 for a text.
    int32_t Size() const;
};

// The values of one element. Chunk 0x00030001: for each value u32 id, u32 size
// and size bytes (a number's 4 bytes; a text's characters and a zero byte); no
// count. The type comes from the definition, so definitions are read first.
class TObjectParam {
public:
    explicit TObjectParam(TParams* params) : Params(params) {}
    TObjectParam(const TObjectParam&) = delete;
    TObjectParam& operator=(const TObjectParam&) = delete;

    // Not owned: the definitions of the element's collection.
    TParams* Params;

    // -1 when no definition has the id or its type is not 1..4; otherwise the
    // index of the new value, set from the text. An existing value is not looked for.
    int AddValue(int32_t id, const std::string& text);
    // Sets the first value with the id; a text that does not convert leaves a
    // number as it was.
    void SetValue(int32_t id, const std::string& text);
    // The same for the value at the index; the list's index error outside 0..Count-1.
    void SetValueAt(int index, const std::string& text);
    // The first value with the id as text; empty when there is none.
    std::string GetValue(int32_t id) const;
    // The value at the index as text, as GetValue gives it; the list's index
    // error outside 0..Count-1.
    std::string ValueText(int index) const;
    std::string GetValueByName(const std::string& name) const;
    // The definition's name when the element holds a value for the id.
    std::string GetName(int32_t id) const;
    // Raises the list's index error outside 0..Count-1.
    int32_t GetID(int index) const;
    int Count() const { return static_cast<int>(FList.size()); }
    void DeleteValue(int index);
    bool HasValue(int32_t id) const { return Find(id) != nullptr; }
    const TParamValue& Value(int index) const;

    // Adds an empty value (0 for numbers) for every definition the element has
    // no value for.
    void CompleteValues();

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    TParamValue* Find(int32_t id);
    const TParamValue* Find(int32_t id) const;
    static void Assign(TParamValue& value, const std::string& text);

    std::vector<TParamValue> FList;
};
