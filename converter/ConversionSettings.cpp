// The conversion settings and the table file.
//
// Table file, all integers 32-bit little-endian: u32 magic "ovtb"
// (0x6274766F), u32 version 1, the table (u32 row count N, N row records),
// u32 colour count M (18 written), M colours 0x00BBGGRR, then the widths of
// the four line types, each followed by a reserved word written as 0 and
// ignored when read. No trailer.
#include "converter/ConversionSettings.h"

#include "map/MapComm.h"
#include "map/MapDocument.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/WholeFile.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

const std::array<TVoltageClass, VoltageClassCount> VoltageClasses = {{
    {u8"Неопределенный", u8"Неопр", u8"0x000000"},
    {u8"Переменный 0,23 кВ", u8"0,23кВ", u8"0x003300"},
    {u8"Переменный 0,4 кВ", u8"0,4кВ", u8"0x555555"},
    {u8"Переменный 3,5 кВ", u8"3,5кВ", u8"0xFFFF00"},
    {u8"Переменный 6 кВ", u8"6кВ", u8"0x649933"},
    {u8"Переменный 10 кВ", u8"10кВ", u8"0x993433"},
    // The class text begins with the Latin capital U, not the Cyrillic one.
    {u8"Номинал генераторов", u8"Uген", u8"0xFF5855"},
    {u8"Переменный 35 кВ", u8"35кВ", u8"0xAA00A8"},
    {u8"Переменный 110 кВ", u8"110кВ", u8"0x5555FF"},
    // Captioned 115 kV but selected by the schematics' class "150кВ".
    {u8"Переменный 115 кВ", u8"150кВ", u8"0x00AA01"},
    {u8"Переменный 220 кВ", u8"220кВ", u8"0x55BCFF"},
    {u8"Переменный 330 кВ", u8"330кВ", u8"0xFF5855"},
    {u8"Переменный 500 кВ", u8"500кВ", u8"0x000000"},
    {u8"Переменный 750 кВ", u8"750кВ", u8"0x0000AA"},
    {u8"Переменный 1150 кВ", u8"1150кВ", u8"0xAA00A8"},
    {u8"Постоянный 400 кВ", u8"400кВ", u8"0x205388"},
    {u8"Постоянный 800 кВ", u8"800кВ", u8"0x555555"},
    {u8"Постоянный 1500 кВ", u8"1500кВ", u8"0x55FF56"},
}};

const std::array<const char8_t*, LineTypeCount> LineTypeNames = {
    u8"шина", u8"ошиновка", u8"кабельная_линия", u8"воздушная_линия"};
const std::array<int, LineTypeCount> InitialLineWidths = {5, 1, 1, 1};

namespace {

constexpr uint32_t TableMagic = 0x6274766F;  // "ovtb"
constexpr uint32_t TableVersion = 1;
constexpr int MinLineWidth = 1;
constexpr int MaxLineWidth = 255;

// The class texts and line type names in code page 1251, made once.
const std::array<std::string, VoltageClassCount>& ClassTexts1251()
{
    static const auto texts = [] {
        std::array<std::string, VoltageClassCount> t;
        for (int i = 0; i < VoltageClassCount; ++i)
            t[i] = Cp1251(VoltageClasses[i].ClassText);
        return t;
    }();
    return texts;
}

const std::array<std::string, LineTypeCount>& LineTypeNames1251()
{
    static const auto names = [] {
        std::array<std::string, LineTypeCount> t;
        for (int i = 0; i < LineTypeCount; ++i)
            t[i] = Cp1251(LineTypeNames[i]);
        return t;
    }();
    return names;
}

// A colour as the colour grid shows a loaded one: "0x" and eight upper-case
// hexadecimal digits.
std::string ColorText(uint32_t color)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", color);
    return text;
}

}  // namespace

TConversionSettings::TConversionSettings()
    : TableFileName("default.ovtb")
    , LibraryFileName("defaultc.mrk")
{
    for (int i = 0; i < VoltageClassCount; ++i)
        ColorTexts[i] = Cp1251(VoltageClasses[i].InitialColor);
    LineWidths = InitialLineWidths;
}

uint32_t TConversionSettings::VoltageClassColor(const std::string& classText) const
{
    const auto& classes = ClassTexts1251();
    for (int i = 0; i < VoltageClassCount; ++i)
        if (classes[i] == classText)
            return static_cast<uint32_t>(StrToInt(ColorTexts[i]));
    return 0xFFFFFF;
}

int TConversionSettings::DefaultLineWidth(const std::string& lineType) const
{
    const auto& names = LineTypeNames1251();
    for (int i = 0; i < LineTypeCount; ++i)
        if (names[i] == lineType)
            return LineWidths[i];
    return 1;
}

TMapComm* TConversionSettings::FindLibraryObject(const std::string& typeName,
                                                 const std::string& keyText, int32_t orientation,
                                                 int32_t scale, int32_t& offsetX,
                                                 int32_t& offsetY) const
{
    const TOvrenaRec* row = Table.Items(Table.IndexOf(typeName, keyText, orientation, scale));
    if (row == nullptr || !row->HasTemplate() || ElementLibrary == nullptr)
        return nullptr;
    // The level is named by its index, whatever the library's current level.
    const TMapComms* level = ElementLibrary->Get(row->LibraryIndex);
    TMapComm* line = level != nullptr ? level->Get(row->ObjectIndex) : nullptr;
    if (line == nullptr)
        return nullptr;
    offsetX = row->OffsetX;
    offsetY = row->OffsetY;
    return line;
}

void TConversionSettings::AddType(const std::string& typeName, const std::string& keyText,
                                  int32_t orientation, int32_t scale)
{
    Table.Add(typeName, keyText, orientation, scale);
}

void TConversionSettings::SetLineWidth(int lineType, int width)
{
    if (lineType < 0 || lineType >= LineTypeCount)
        return;
    LineWidths[lineType] = std::clamp(width, MinLineWidth, MaxLineWidth);
}

std::vector<uint8_t> TConversionSettings::TableBytes() const
{
    // Every colour text is converted before a byte is written: a bad one
    // raises EConvertError and nothing reaches a file.
    std::array<int32_t, VoltageClassCount> colors;
    for (int i = 0; i < VoltageClassCount; ++i)
        colors[i] = StrToInt(ColorTexts[i]);

    TFileBuffer file;
    file.WriteU32(TableMagic);
    file.WriteU32(TableVersion);
    Table.WriteToFile(file);
    file.WriteU32(VoltageClassCount);
    for (int32_t c : colors)
        file.WriteI32(c);
    for (int w : LineWidths) {
        file.WriteI32(w);
        file.WriteI32(0);
    }
    return file.TakeBytes();
}

bool TConversionSettings::SaveTable(const QString& fileName, std::string* error) const
{
    std::vector<uint8_t> bytes;
    try {
        bytes = TableBytes();
    } catch (const EWriteError&) {
        if (error)
            *error = Cp1251(u8"Таблица соответствия не записана в ") + ToCp1251(fileName) +
                     Cp1251(u8": она не помещается в файл (больше 4 ГиБ) "
                            u8"или для неё не хватило памяти");
        return false;
    }
    return SaveBytesToFile(fileName, bytes, error);
}

TTableLoad TConversionSettings::LoadTable(const QString& fileName, std::string* damage)
{
    TFileBuffer file;
    bool tooLarge = false;
    if (!LoadBytesFromFile(fileName, file, &tooLarge)) {
        // No table the system writes comes near 4 GiB (its writes stop
        // there); such a file is not read at all.
        if (tooLarge && damage)
            *damage = Cp1251(u8"файл больше 4 ГиБ");
        return tooLarge ? TTableLoad::Damaged : TTableLoad::Missing;
    }
    const TTableLoad result = ReadTable(file);
    if (result == TTableLoad::Damaged && damage)
        *damage = file.DamageReport();
    return result;
}

TTableLoad TConversionSettings::ReadTable(TFileBuffer& file)
{
    file.Seek(0);
    // The header: bytes that differ from "ovtb" version 1 make the file
    // another format; a file that ends inside a sound header is damaged.
    {
        const uint8_t header[8] = {'o', 'v', 't', 'b', TableVersion, 0, 0, 0};
        const uint64_t have = std::min<uint64_t>(file.Size(), sizeof header);
        for (uint64_t i = 0; i < have; ++i)
            if (file.Data()[i] != header[i])
                return TTableLoad::Incompatible;
        if (have < sizeof header) {
            file.MarkDamaged(have, Cp1251(u8"файл кончается в заголовке таблицы"));
            return TTableLoad::Damaged;
        }
        file.Seek(sizeof header);
    }

    // The whole file is read into temporaries first and applied only when
    // every section was read: a damaged file changes nothing, so neither the
    // rows collected since the start nor the colours and widths are lost.
    const uint64_t rowsAt = file.Position();
    std::array<uint32_t, VoltageClassCount> colors{};
    uint32_t colorCount = 0;
    std::array<int32_t, LineTypeCount> widths{};
    try {
        {
            TOvrenaList rows;
            rows.ReadFromFile(file);
        }
        colorCount = file.ReadU32();
        file.CheckCount(colorCount, 4);
        for (uint32_t i = 0; i < colorCount; ++i) {
            const uint32_t c = file.ReadU32();
            // The colour grid has 18 rows; further values are read and dropped.
            if (i < VoltageClassCount)
                colors[i] = c;
        }
        for (int32_t& w : widths) {
            w = file.ReadI32();
            file.ReadU32();  // reserved
        }
    } catch (const EReadError& e) {
        file.MarkDamaged(e.Offset() == EReadError::UnknownOffset ? file.Position() : e.Offset(),
                         e.Message());
        return TTableLoad::Damaged;
    }
    // The widths are the last section: bytes after them mean the sections do
    // not stand where their counts put them (a row count of 0 before rows
    // reads the colours from the rows' bytes).
    if (file.Position() != file.Size()) {
        file.MarkDamaged(file.Position(), Cp1251(u8"после последнего раздела таблицы ещё ") +
                                              std::to_string(file.Size() - file.Position()) +
                                              Cp1251(u8" байт"));
        return TTableLoad::Damaged;
    }

    // The rows were read sound above; reading them again into the table
    // cannot fail.
    file.Seek(rowsAt);
    Table.ReadFromFile(file);
    // A shorter colour list leaves the later rows as they were.
    for (uint32_t i = 0; i < colorCount && i < uint32_t(VoltageClassCount); ++i)
        ColorTexts[i] = ColorText(colors[i]);
    for (int i = 0; i < LineTypeCount; ++i)
        SetLineWidth(i, widths[i]);
    return TTableLoad::Loaded;
}
