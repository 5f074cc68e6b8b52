#pragma once
// What the conversion reads besides the schematic: the correspondence table,
// the default colour of each voltage class and the default width of each
// network-line type, and the element library the table's rows point into.
// The options window is a view over this model: what it holds at the moment
// of a query counts, saved or not.

#include "converter/OvrenaTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

class TMapComm;
class TMapCommLevels;

constexpr int VoltageClassCount = 18;
constexpr int LineTypeCount = 4;

struct TVoltageClass {
    const char8_t* Caption;    // shown in the options window
    const char8_t* ClassText;  // the schematic's voltage class that selects the row
    const char8_t* InitialColor;
};
// The 18 rows in order.
extern const std::array<TVoltageClass, VoltageClassCount> VoltageClasses;
// "шина", "ошиновка", "кабельная_линия", "воздушная_линия", and their initial widths.
extern const std::array<const char8_t*, LineTypeCount> LineTypeNames;
extern const std::array<int, LineTypeCount> InitialLineWidths;

// Results of reading the table file.
enum class TTableLoad {
    Loaded,
    Missing,       // no file, or it cannot be opened: nothing changes, nothing is shown
    Incompatible,  // not "ovtb" version 1: the warning is shown, nothing changes
    // The file ends inside its header or a section, or a text or count runs
    // past its end: nothing changes (the file is read whole before any of it
    // is applied).
    Damaged,
};

class TConversionSettings {
public:
    TConversionSettings();

    TOvrenaList Table;
    // The colour texts of the 18 voltage classes (code page 1251), as edited.
    std::array<std::string, VoltageClassCount> ColorTexts;
    // The widths of the four line types, 1..255.
    std::array<int, LineTypeCount> LineWidths;
    // The table file, relative to the program folder ("default.ovtb").
    std::string TableFileName;
    // The element-library file text that the settings file keeps and the
    // options window shows ("defaultc.mrk"); the library read at start is
    // always "defaultc1.mrk", whatever this says.
    std::string LibraryFileName;
    // The element library of the map document; none when it could not be loaded.
    TMapCommLevels* ElementLibrary = nullptr;

    // The colour of the class whose text equals the given one; 0xFFFFFF when
    // none does. A colour text that is no integer raises EConvertError.
    uint32_t VoltageClassColor(const std::string& classText) const;
    // The width of the line type; 1 for any other name.
    int DefaultLineWidth(const std::string& lineType) const;
    // The template the table assigns to the key, with the row's offsets; none
    // when there is no row, no assignment, no library or the indices lie outside it.
    TMapComm* FindLibraryObject(const std::string& typeName, const std::string& keyText,
                                int32_t orientation, int32_t scale, int32_t& offsetX,
                                int32_t& offsetY) const;
    // Adds a row for the key unless one exists (the type collection).
    void AddType(const std::string& typeName, const std::string& keyText, int32_t orientation,
                 int32_t scale);
    // Sets a width, clamped to 1..255 as the options window's spin boxes do.
    void SetLineWidth(int lineType, int width);

    // The table file: "ovtb", version 1, the rows, u32 18 and the colours, the
    // four widths each followed by a reserved 0. Colour texts are converted
    // before anything is written, so a bad one (EConvertError) leaves no file;
    // written whole or not at all. False when the file cannot be written, the
    // old file then left as it was and error (when given) set to the reason in
    // code page 1251.
    bool SaveTable(const QString& fileName, std::string* error = nullptr) const;
    // damage, when given, receives where and how a damaged file is damaged
    // (code page 1251).
    TTableLoad LoadTable(const QString& fileName, std::string* damage = nullptr);
    // The same on bytes in memory.
    std::vector<uint8_t> TableBytes() const;
    TTableLoad ReadTable(TFileBuffer& file);
};
