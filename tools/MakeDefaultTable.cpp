// make_default_table <element library file> <output file>
//
// Writes the correspondence table that ships in the program folder
// ("default.ovtb"): for every device type of our sample schematics, in each
// of the four quarter turns, the template of the element library
// ("defaultc1.mrk") that replaces it. The templates are found by their line
// names, so the table follows the library whatever the order of its levels
// and lines. The voltage-class colours and line widths keep their initial
// values.
//
// The templates are drawn upright only, so all four orientations of a type
// name the same template. No row needs an offset: every template box is a
// multiple of 16 map units, so the copy centred on the element's insertion
// point has its terminals on the 8-unit grid that converted line ends fall on.
#include "converter/ConversionSettings.h"
#include "map/MapDocument.h"
#include "platform/Cp1251.h"

#include <QString>

#include <cstdio>
#include <exception>
#include <string>

namespace {

struct TAssignment {
    const char8_t* TypeName;  // the schematic's element type
    const char8_t* Template;  // the template's line name in the element library
};

const TAssignment Assignments[] = {
    {u8"выключатель", u8"Выключатель"},
    {u8"разъединитель", u8"Разъединитель"},
    {u8"выключатель_нагрузки", u8"Выключатель нагрузки"},
    {u8"предохранитель", u8"Предохранитель"},
    {u8"трансформатор", u8"Трансформатор"},
    {u8"нагрузка", u8"Нагрузка"},
    {u8"источник", u8"Источник"},
};

constexpr int Orientations = 4;

// The level and line index of the template with that name; false when the
// library has none.
bool FindTemplate(const TMapCommLevels& library, const std::string& name, int& level, int& line)
{
    for (int l = 0; l < library.Count(); ++l) {
        const TMapComms& comms = *library.Get(l);
        for (int j = 0; j < comms.Count(); ++j)
            if (comms.Get(j)->Values.GetValue(CommNameID) == name) {
                level = l;
                line = j;
                return true;
            }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_default_table <element library file> <output file>\n");
        return 1;
    }
    TMapDocument doc;
    if (LoadElementLibrary(doc, QString::fromLocal8Bit(argv[1])) != ElementLibraryOK) {
        std::fprintf(stderr, "make_default_table: %s is missing or is no element library\n",
                     argv[1]);
        return 1;
    }

    TConversionSettings settings;
    settings.Table.Clear();
    for (const TAssignment& a : Assignments) {
        int level = -1, line = -1;
        if (!FindTemplate(*doc.ElementLibrary, Cp1251(a.Template), level, line)) {
            std::fprintf(
                stderr,
                "make_default_table: the element library %s has no template \"%s\" for \"%s\"\n",
                argv[1], reinterpret_cast<const char*>(a.Template),
                reinterpret_cast<const char*>(a.TypeName));
            return 1;
        }
        const std::string type = Cp1251(a.TypeName);
        for (int orientation = 0; orientation < Orientations; ++orientation) {
            settings.Table.Add(type, std::string(), orientation, 0);
            TOvrenaRec& row =
                *settings.Table.Items(settings.Table.IndexOf(type, std::string(), orientation, 0));
            row.LibraryIndex = level;
            row.ObjectIndex = line;
            row.OffsetX = 0;
            row.OffsetY = 0;
        }
    }

    try {
        std::string error;
        if (!settings.SaveTable(QString::fromLocal8Bit(argv[2]), &error)) {
            std::fprintf(stderr, "make_default_table: %s\n",
                         FromCp1251(error).toLocal8Bit().constData());
            return 1;
        }
    } catch (const std::exception& e) {
        // A colour text of the settings that is no integer.
        std::fprintf(stderr, "make_default_table: %s\n", e.what());
        return 1;
    }
    return 0;
}
