#pragma once
// The element library at start: "defaultc1.mrk" of the program folder read
// into the map document's marks and library levels, and handed to the
// conversion settings (and so to the options window).

#include <QString>

#include <string>

class TConversionSettings;
class TMapDocument;

constexpr char ElementLibraryFileName[] = "defaultc1.mrk";

// Loads the file into the document and returns the message to show, in code
// page 1251 (empty: none):
// - read: the settings get the document's library, no message;
// - another first word: nothing read, the settings get the (empty) library,
//   no message;
// - damaged: what was read is kept and given, and the message says the
//   library is damaged and where;
// - missing or unreadable: "Ошибка загрузки библиотеки элементов.", one level
//   named "Base Library" added to the document's library, and the settings
//   get no library.
std::string StartElementLibrary(TMapDocument& document, TConversionSettings& settings,
                                const QString& fileName);
