#pragma once
// Script data of a map document: named menus whose items form a tree of texts
// with optional 16 x 16 icons, and named function records of three texts.
// Nothing in the library shows, edits or runs it; the document keeps it and
// carries it from the map file read to the map file written.
//
// Texts in these chunks are a u32 count and the 8-bit characters, with no
// terminating zero stored or counted.

#include "platform/FileBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A menu item's icon: 16 x 16 colours (0x00BBGGRR), column by column as the
// chunk stores them: pixel (x, y) at index 16 * x + y.
using TMapIcon = std::array<uint32_t, 256>;

// Items nest to at most this many levels below a menu in what a reader
// accepts; a deeper item in a file is damage and is skipped.
constexpr int MaxMenuItemDepth = 64;

// One menu item. Chunk 0x80030001: i32 Reserved, Text2, Text3, Text1, Text4,
// u8 icon flag (1 = an icon follows), the 256 icon colours as u32 when flagged,
// u32 count of sub-items and the sub-item chunks.
class TMapMenuItem {
public:
    explicit TMapMenuItem(std::string text = std::string()) : Text2(std::move(text)) {}
    TMapMenuItem(const TMapMenuItem&) = delete;
    TMapMenuItem& operator=(const TMapMenuItem&) = delete;

    std::string Text1;
    std::string Text2;  // the text the item was created with
    std::string Text3;
    std::string Text4;
    // Only stored and read back.
    int32_t Reserved = 0;
    // None at creation.
    std::unique_ptr<TMapIcon> Icon;

    // Index of a new sub-item created with the text, appended at the end.
    int Add(const std::string& text);
    // Destroys the sub-item with its subtree; ignored outside 0..Count-1.
    void Delete(int index);
    // None outside 0..Count-1.
    TMapMenuItem* Get(int index) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

    // The colour of pixel (x, y); 0 without an icon or outside 0..15.
    uint32_t GetPixel(int x, int y) const;
    // Sets pixel (x, y), creating an icon of colour 0 when the item has none;
    // ignored outside 0..15.
    void SetPixel(int x, int y, uint32_t colour);

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    // Reads into the item as a new one: its sub-items and icon go first.
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset) { return ReadAt(file, offset, 1); }

private:
    friend class TMapMenu;
    // depth: the level of this item below its menu (1 for a menu's own item).
    uint32_t ReadAt(TFileBuffer& file, uint32_t offset, int depth);

    std::vector<std::unique_ptr<TMapMenuItem>> FItems;
};

// One menu. Chunk 0x80040001: Name, u32 count of items, the item chunks.
class TMapMenu {
public:
    TMapMenu() = default;
    TMapMenu(const TMapMenu&) = delete;
    TMapMenu& operator=(const TMapMenu&) = delete;

    std::string Name = "New menu";

    // Index of a new item created with the text, appended at the end.
    int Add(const std::string& text);
    // Ignored outside 0..Count-1.
    void Delete(int index);
    // None outside 0..Count-1.
    TMapMenuItem* Get(int index) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    std::vector<std::unique_ptr<TMapMenuItem>> FItems;
};

// The menus. Chunk 0x80050001: u32 count of menus, the menu chunks.
class TMapMenus {
public:
    TMapMenus() = default;
    TMapMenus(const TMapMenus&) = delete;
    TMapMenus& operator=(const TMapMenus&) = delete;

    // Appends a new menu named "New menu"; returns its index.
    int Add();
    // Ignored outside 0..Count-1.
    void Delete(int index);
    // None outside 0..Count-1.
    TMapMenu* Get(int index) const;
    int Count() const { return static_cast<int>(FList.size()); }
    void Clear() { FList.clear(); }

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    std::vector<std::unique_ptr<TMapMenu>> FList;
};

// One function record. Chunk 0x80010001: Name, Text1, Text2.
class TMapFunction {
public:
    explicit TMapFunction(std::string name = std::string()) : Name(std::move(name)) {}
    TMapFunction(const TMapFunction&) = delete;
    TMapFunction& operator=(const TMapFunction&) = delete;

    std::string Name;
    std::string Text1;
    std::string Text2;

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
};

// The function records. Chunk 0x80020001: u32 Reserved, u32 count of
// functions, the function chunks. Add keeps names unique; a file may bring
// repeated or empty names, which are kept as they are.
class TMapFunctions {
public:
    TMapFunctions() = default;
    TMapFunctions(const TMapFunctions&) = delete;
    TMapFunctions& operator=(const TMapFunctions&) = delete;

    // Only stored and read back.
    int32_t Reserved = 0;

    // Index of the first function whose name equals the name exactly
    // (case-sensitive); -1 when none.
    int IndexOf(const std::string& name) const;
    // Index of a new function with the name, appended; -1 with nothing added
    // when a function of that name exists.
    int Add(const std::string& name);
    // Ignored outside 0..Count-1.
    void Delete(int index);
    // None outside 0..Count-1.
    TMapFunction* Get(int index) const;
    int Count() const { return static_cast<int>(FList.size()); }
    void Clear() { FList.clear(); }

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    std::vector<std::unique_ptr<TMapFunction>> FList;
};

// The script data of a document. Chunk 0x80060001: the menus chunk, then the
// functions chunk right after it.
class TMapScriptData {
public:
    TMapScriptData() = default;
    TMapScriptData(const TMapScriptData&) = delete;
    TMapScriptData& operator=(const TMapScriptData&) = delete;

    TMapMenus Menus;
    TMapFunctions Functions;

    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
};
