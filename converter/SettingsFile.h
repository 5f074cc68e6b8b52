#pragma once
// The settings file "Ovrena.ini" in the program folder: the two file-name
// texts of the options window, little-endian, no header:
//
//   u32 A, A bytes  the element-library file text (LibraryFileName)
//   u32 B, B bytes  the correspondence-table file text (TableFileName)
//
// Texts are code page 1251 with no terminating zero.

#include "converter/ConversionSettings.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

constexpr char SettingsFileName[] = "Ovrena.ini";

// Reads the two texts into the settings. A text the file does not fully hold
// (the file ends inside its length or its bytes) leaves that text, and the one
// after it, as it was; a text ends at its first zero byte. Nothing is
// allocated beyond the file's size.
void ReadSettingsFile(TFileBuffer& file, TConversionSettings& settings);
// The same from a file; a file that is missing or cannot be read (a folder of
// that name among them) changes nothing. False then.
bool LoadSettingsFile(const QString& fileName, TConversionSettings& settings);

std::vector<uint8_t> SettingsFileBytes(const TConversionSettings& settings);
// Written whole or not at all; false when that fails, the old file then left
// as it was and error (when given) set to the reason in code page 1251.
bool SaveSettingsFile(const QString& fileName, const TConversionSettings& settings,
                      std::string* error = nullptr);
