#pragma once
// The system's four dialog templates and their data records: the offset dialog
// of the options window, the mobile-export dialog and the About box of the
// main window, and the identifier and name dialog of the layers editor. Texts
// are code page 1251, as the windows pass them.

#include "map/MobileExport.h"
#include "platform/Cp1251.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace SystemDialogs {

inline std::string OffsetCaption() { return Cp1251("Параметры"); }
constexpr int OffsetWidth = 325, OffsetHeight = 120;
inline std::string OffsetTemplate()
{
    return Cp1251("{OKBUTTON(1,85,65,70,20,0,Ok) CANCELBUTTON(2,165,65,70,20,0,Cancel) "
                  "LABEL(10,10,0,0,0,Горизонтальное смещение: )  "
                  "NUMBOX(0,170,10,100,0,0,0,-100,100)LABEL(10,30,0,0,0,Вертикальное смещение: )  "
                  "NUMBOX(4,170,30,100,0,0,0,-100,100) }");
}
// i32 OffsetX at 0, i32 OffsetY at 4.
struct TOffsetSettings {
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
};

inline std::string KeyNameCaption() { return Cp1251("Параметры нового слоя"); }
constexpr int KeyNameWidth = 300, KeyNameHeight = 120;
inline std::string KeyNameTemplate()
{
    return Cp1251("{OKBUTTON(1,115,60,70,20,0,Ok) LABEL(10,10,0,0,0,Идентификатор: ) "
                  "EDIT(0,100,10,170,0,0,0)LABEL(10,30,0,0,0,Имя: ) EDIT(256,100,30,170,0,0,0) }");
}
// The identifier at 0 and the name at 256, each zero-terminated in 256 bytes.
struct TKeyNameSettings {
    char Key[256] = {};
    char Name[256] = {};
};
inline TKeyNameSettings KeyName(const std::string& key, const std::string& name)
{
    TKeyNameSettings record;
    std::strncpy(record.Key, key.c_str(), sizeof record.Key - 1);
    std::strncpy(record.Name, name.c_str(), sizeof record.Name - 1);
    return record;
}

inline std::string ExportCaption() { return Cp1251("Экспорт в мобильный формат"); }
constexpr int ExportWidth = 325, ExportHeight = 270;
// The record is TMobileExportSettings (map/MobileExport.h); the template
// offers the page's layers (their names) in the combo box.
inline std::string ExportTemplate(const std::vector<std::string>& layers)
{
    std::string t = Cp1251("{OKBUTTON(1,85,210,70,20,0,Ok) CANCELBUTTON(2,165,210,70,20,0,Cancel) "
                           "LABEL(10,10,0,0,0,Название карты: )  EDIT(12,100,8,180,0,0,0)"
                           "LABEL(10,30,0,0,0,Слой поиска: )  COMBOBOX(4,100,28,180,0,0,0");
    for (const std::string& layer : layers)
        t += "," + layer;
    t += Cp1251(")CHECKBOX(0,10,60,280,0,0,Создать файл списка карт)"
                "GROUPBOX(5,90,310,65,0,0,Экспортируемый блок) {"
                "LABEL(5,15,0,0,0,X: ) NUMBOX(268,50,15,100,0,0,0,-2000000000,2000000000) "
                "LABEL(160,15,0,0,0,Y: ) NUMBOX(272,205,15,100,0,0,0,-2000000000,2000000000) "
                "LABEL(5,35,0,0,0,Ширина: ) NUMBOX(276,50,35,100,0,0,0,-2000000000,2000000000) "
                "LABEL(160,35,0,0,0,Высота: ) NUMBOX(280,205,35,100,0,0,0,-2000000000,2000000000) }"
                "GROUPBOX(5,160,310,40,0,0,Цвет фона) {RADIOBUTTON(284,5,15,0,0,0,Черный) "
                "RADIOBUTTON(288,105,15,0,0,0,Серый) RADIOBUTTON(292,205,15,80,0,0,Белый) }}");
    return t;
}
// As the export command fills it for a page extent.
inline TMobileExportSettings ExportRecord(int32_t x, int32_t y, int32_t width, int32_t height)
{
    TMobileExportSettings record;
    std::strcpy(record.Title, "New map");
    record.BackGrey = 1;
    record.BlockX = x;
    record.BlockY = y;
    record.BlockWidth = width;
    record.BlockHeight = height;
    return record;
}

inline std::string AboutCaption() { return Cp1251("О программе Ovrena"); }
constexpr int AboutWidth = 350, AboutHeight = 250;
// Built by concatenation as the main window builds it; the maker's texts are ours.
inline std::string AboutTemplate()
{
    return std::string("{") + "CANCELBUTTON(1,200,180,70,25,0,Ok)" +
           "GROUPBOX(10,4,106,211,0,0,) { IMAGE(0,3,8,100,200,0) }" +
           "LABELEX(132,10,0,0,Arial Black,0,10,BOLD,Urbano)" +
           "LABELEX(130,15,0,0,Arial Black,0,25,BOLD,Ovrena)" +
           "LABEL(130,80,0,0,0,Version 1.00b [Build 20060807])" +
           "LABEL(130,100,0,0,0,Copyright 2006 Urbano)" +
           "LABEL(130,120,0,0,16711680,www.urbano.example)" +
           "LABEL(130,140,0,0,0,Technical support: )" +
           "LABEL(230,140,0,0,16711680,help@urbano.example)" + " }";
}
// A TDialogImage: i32 width, i32 height, then the colours 0x00BBGGRR row by row.
inline std::vector<uint32_t> DialogImage(int32_t width, int32_t height, uint32_t (*pixel)(int, int))
{
    std::vector<uint32_t> record(2 + size_t(width) * size_t(height));
    record[0] = uint32_t(width);
    record[1] = uint32_t(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            record[2 + size_t(y) * size_t(width) + size_t(x)] = pixel(x, y);
    return record;
}
// The About box's logo: 100 x 200, a blue-to-green gradient with a red frame.
inline std::vector<uint32_t> AboutRecord()
{
    return DialogImage(100, 200, [](int x, int y) -> uint32_t {
        if (x < 3 || y < 3 || x >= 97 || y >= 197)
            return 0x0000FF;
        return uint32_t(255 - y * 255 / 200) << 16 | uint32_t(y * 255 / 200) << 8;
    });
}

}  // namespace SystemDialogs
