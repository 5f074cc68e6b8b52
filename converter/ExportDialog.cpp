/*
 * Fills the mobile-export record from a page and builds the text of the dialog that edits it. The
 * two functions share no state but are tied by the record's layout: the template's input fields
 * address the record by literal byte offsets, so moving a field in the record means changing its
 * number in the text.
 */
#include "converter/ExportDialog.h"

#include "map/MapObjects.h"
#include "map/MapPage.h"
#include "platform/Cp1251.h"
#include "platform/TemplateText.h"

#include <cstring>

TMobileExportSettings ExportSettingsFor(const TMapPage& page)
{
    TMobileExportSettings settings;
    // Clears the padding and the whole title buffer as well, so the bytes after the copied title
    // are zero and not leftovers from the stack.
    std::memset(static_cast<void*>(&settings), 0, sizeof settings);
    settings.CreateMapList = 0;
    settings.SearchLayer = 0;
    settings.Reserved = 5;
    std::strcpy(settings.Title, "New map");
    page.GetExtent(settings.BlockX, settings.BlockY, settings.BlockWidth, settings.BlockHeight);
    settings.BackBlack = 0;
    settings.BackGrey = 1;
    settings.BackWhite = 0;
    settings.SquareSize = DefaultSquareSize;
    settings.Overlap = DefaultOverlap;
    settings.HeadFlag = 0;
    return settings;
}

std::string ExportDialogTemplate(const TMapPage& page)
{
    std::string t =
        Cp1251(u8"{OKBUTTON(1,85,260,70,20,0,Ok) CANCELBUTTON(2,165,260,70,20,0,Cancel) "
               u8"LABEL(10,10,0,0,0,Название карты: )  EDIT(12,100,8,180,0,0,0)"
               u8"LABEL(10,30,0,0,0,Слой поиска: )  COMBOBOX(4,100,28,180,0,0,0");
    // The combo box is still open here. Each name brings its own leading comma, so layers A and B
    // give "0,0,0,A,B", and a page without layers adds nothing before the closing bracket.
    for (int i = 0; i < page.LayerCount(); ++i)
        t += "," + TemplateSafeText(page.GetLayer(i)->Values.GetValue(LayerNameID));
    t += Cp1251(
        u8")CHECKBOX(0,10,60,280,0,0,Создать файл списка карт)"
        u8"GROUPBOX(5,90,310,65,0,0,Экспортируемый блок) {"
        u8"LABEL(5,15,0,0,0,X: ) NUMBOX(268,50,15,100,0,0,0,-2000000000,2000000000) "
        u8"LABEL(160,15,0,0,0,Y: ) NUMBOX(272,205,15,100,0,0,0,-2000000000,2000000000) "
        u8"LABEL(5,35,0,0,0,Ширина: ) NUMBOX(276,50,35,100,0,0,0,-2000000000,2000000000) "
        u8"LABEL(160,35,0,0,0,Высота: ) NUMBOX(280,205,35,100,0,0,0,-2000000000,2000000000) }"
        u8"GROUPBOX(5,160,310,40,0,0,Цвет фона) {"
        u8"RADIOBUTTON(284,5,15,0,0,0,Черный) RADIOBUTTON(288,105,15,0,0,0,Серый) "
        u8"RADIOBUTTON(292,205,15,80,0,0,Белый) }"
        u8"GROUPBOX(5,205,310,45,0,0,Квадраты) {"
        u8"LABEL(5,18,0,0,0,Сторона: ) NUMBOX(296,80,18,70,0,0,0,1,32767) "
        u8"LABEL(160,18,0,0,0,Перекрытие: ) NUMBOX(300,235,18,70,0,0,0,0,32766) }}");
    return t;
}
