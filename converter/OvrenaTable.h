#pragma once
// The correspondence table: which template of the element library replaces a
// schematic element of a type the built-in rules do not handle. A row is keyed
// by the type name, a second key text (always empty), the orientation in
// quarter turns (0..3) and a scale (always 0), and names a template by the
// index of its level in the element library and its index in that level.

#include "platform/FileBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TOvrenaRec {
public:
    TOvrenaRec(std::string typeName, std::string keyText, int32_t orientation, int32_t scale);

    std::string TypeName;  // code page 1251
    std::string KeyText;
    int32_t Orientation;
    int32_t Scale;
    // Map units added to the placed template.
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    // The template: line ObjectIndex of level LibraryIndex; -1 none.
    int32_t ObjectIndex = -1;
    int32_t LibraryIndex = -1;

    bool Matches(const std::string& typeName, const std::string& keyText, int32_t orientation,
                 int32_t scale) const;
    bool HasTemplate() const { return ObjectIndex != -1 && LibraryIndex != -1; }

    // Row record: u32 length and the type name, u32 length and the key text,
    // i32 orientation, scale, offset x, offset y, object index, library index.
    void WriteToFile(TFileBuffer& file) const;
    // Replaces all eight fields; EReadError when the record does not fit, the
    // row then keeps its fields.
    void ReadFromFile(TFileBuffer& file);
};

class TOvrenaList {
public:
    TOvrenaList() = default;
    TOvrenaList(const TOvrenaList&) = delete;
    TOvrenaList& operator=(const TOvrenaList&) = delete;

    // None outside 0..Count-1.
    TOvrenaRec* Items(int index) const;
    int Count() const { return static_cast<int>(FList.size()); }
    // Appends a row unless one with an equal key exists.
    void Add(const std::string& typeName, const std::string& keyText, int32_t orientation,
             int32_t scale);
    // Ignored outside the range.
    void Delete(int index);
    void Clear() { FList.clear(); }
    // The first row with the key, -1 when none.
    int IndexOf(const std::string& typeName, const std::string& keyText, int32_t orientation,
                int32_t scale) const;

    // u32 row count and the row records.
    void WriteToFile(TFileBuffer& file) const;
    // Reads the count and appends that many rows (equal keys included); when
    // the section does not fit (EReadError) no row is appended.
    void ReadFromFile(TFileBuffer& file);

private:
    std::vector<std::unique_ptr<TOvrenaRec>> FList;
};
