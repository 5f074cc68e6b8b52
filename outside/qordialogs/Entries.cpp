// The library's C entries. Each one is exported under its name in the
// library's symbol table (the names begin with an underscore, which C++
// reserves, so the functions carry ordinary names and an assembler label; the
// version script exports these six and nothing else). No exception leaves an
// entry: one that escapes returns -1, or leaves the buffer as it stands.

#include "outside/qordialogs/DialogParts.h"
#include "outside/qordialogs/QorDialogsLibrary.h"

#include "platform/DialogLibrary.h"

#include <QtGlobal>

#include <string>
#include <type_traits>

// Default visibility: everything else of the library is hidden.
#define QOR_ENTRY __attribute__((visibility("default")))

extern "C" {
QOR_ENTRY int QorParamDialog(const char* caption, const char* dialogTemplate, void* record,
                             int width, int height) __asm__("_ParamDialog");
QOR_ENTRY int QorDlgBox1(const char* caption, const char* text, const char* button1,
                         const char* button2, uint32_t textColor, uint32_t backColor,
                         const char* icon) __asm__("_QorDlgBox1");
QOR_ENTRY int QorDlgInBox1(const char* caption, const char* prompt, const char* button1,
                           const char* button2, uint32_t textColor, uint32_t backColor,
                           const char* icon, char* answer) __asm__("_QorDlgInBox1");
QOR_ENTRY void QorSetSettingParamValue(const char* setting, const char* parameter,
                                       const char* value) __asm__("_SetSettingParamValue");
QOR_ENTRY void QorGetSettingParamValue(const char* setting, const char* parameter,
                                       char* value) __asm__("_GetSettingParamValue");
QOR_ENTRY void QorDialogsDllInfo(char* version) __asm__("_qordialogsdllinfo");
}

// The entries have exactly the types their callers look them up with.
static_assert(std::is_same_v<decltype(QorParamDialog), TParamDialogEntry>);
static_assert(std::is_same_v<decltype(QorDlgBox1), TQorDlgBox1Entry>);
static_assert(std::is_same_v<decltype(QorDlgInBox1), TQorDlgInBox1Entry>);
static_assert(std::is_same_v<decltype(QorSetSettingParamValue), TSetSettingParamValueEntry>);
static_assert(std::is_same_v<decltype(QorGetSettingParamValue), TGetSettingParamValueEntry>);
static_assert(std::is_same_v<decltype(QorDialogsDllInfo), TQorDialogsDllInfoEntry>);

int QorParamDialog(const char* caption, const char* dialogTemplate, void* record, int width,
                   int height)
{
    try {
        return ShowParamDialog(caption, dialogTemplate, record, width, height);
    } catch (...) {
        return -1;
    }
}

int QorDlgBox1(const char* caption, const char* text, const char* button1, const char* button2,
               uint32_t textColor, uint32_t backColor, const char* icon)
{
    try {
        return ShowMessageBox(caption, text, button1, button2, textColor, backColor, icon, nullptr);
    } catch (...) {
        return -1;
    }
}

int QorDlgInBox1(const char* caption, const char* prompt, const char* button1, const char* button2,
                 uint32_t textColor, uint32_t backColor, const char* icon, char* answer)
{
    if (answer == nullptr)
        return -1;
    try {
        return ShowMessageBox(caption, prompt, button1, button2, textColor, backColor, icon,
                              answer);
    } catch (...) {
        return -1;
    }
}

void QorSetSettingParamValue(const char* setting, const char* parameter, const char* value)
{
    try {
        StoreSetting(setting, parameter, value);
    } catch (...) {
    }
}

void QorGetSettingParamValue(const char* setting, const char* parameter, char* value)
{
    try {
        ReadSetting(setting, parameter, value);
    } catch (...) {
    }
}

void QorDialogsDllInfo(char* version)
{
    try {
        WriteVersion(version);
    } catch (...) {
    }
}

void WriteVersion(char* version)
{
    const std::string text = std::string("qordialogs 1.0 for Linux, Qt ") + qVersion();
    WriteBounded(version, DialogVersionSize, text);
}
