/*
 * Loads the element library into the document and turns the result into a message and a pointer
 * for the settings. The pointer is borrowed: the document keeps ownership, so the settings must
 * not use it after that library is destroyed.
 */
#include "converter/LibraryStart.h"

#include "converter/ConversionSettings.h"
#include "map/MapDocument.h"
#include "platform/Cp1251.h"

std::string StartElementLibrary(TMapDocument& document, TConversionSettings& settings,
                                const QString& fileName)
{
    std::string why;
    switch (LoadElementLibrary(document, fileName, &why)) {
    case ElementLibraryOK:
    case ElementLibraryNotLibrary:
        settings.ElementLibrary = document.ElementLibrary.get();
        return {};
    case ElementLibraryDamaged:
        settings.ElementLibrary = document.ElementLibrary.get();
        return Cp1251(u8"Библиотека элементов повреждена, прочитана её часть. ") + why;
    default: {
        // The document must hold a library object even after a failed load, because the level is
        // added to it.
        TMapCommLevels& library = *document.ElementLibrary;
        TMapComms* level = library.Get(library.Add());
        if (level != nullptr)
            level->Values.SetValue(LevelNameID, "Base Library");
        settings.ElementLibrary = nullptr;
        return Cp1251(u8"Ошибка загрузки библиотеки элементов.");
    }
    }
}
