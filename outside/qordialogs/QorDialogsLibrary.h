#pragma once
// What the dialog library's entries do (the entries themselves, their names and
// their guards are in Entries.cpp; their contract in platform/DialogLibrary.h).

#include <cstdint>

// The template dialog; -1 when it cannot be shown or the template does not
// parse, or when the record is null and the template has fields.
int ShowParamDialog(const char* caption, const char* dialogTemplate, void* record, int width,
                    int height);

// The message box; with an answer buffer, the input box.
int ShowMessageBox(const char* caption, const char* text, const char* button1, const char* button2,
                   uint32_t textColor, uint32_t backColor, const char* icon, char* answer);

// The settings store: an INI file "qordialogs/settings.ini" under the user's
// configuration folder.
void StoreSetting(const char* setting, const char* parameter, const char* value);
void ReadSetting(const char* setting, const char* parameter, char* value);

// The version text.
void WriteVersion(char* version);
