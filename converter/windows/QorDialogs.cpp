/*
 * Every library call takes one path: a local TDialogLibrary is built for the name of the single
 * entry needed, the entry is fetched as its function type, called, and the library object ends
 * with the method. Nothing about the library is kept between calls, so whether it is present is
 * decided anew each time. The short forms add the stored captions and colours and hand over to the
 * full forms.
 */
#include "converter/windows/QorDialogs.h"

#include "platform/ControlColor.h"
#include "platform/Cp1251.h"
#include "platform/DialogLibrary.h"

#include <cstring>

TQorDialogs::TQorDialogs(QObject* owner)
    : QObject(owner)
    , FButton1(QStringLiteral("Ok"))
    , FButton2(QStringLiteral("Cancel"))
    , FFonColor(ButtonFaceColor)
    , FTextColor(0)
{
}

QString TQorDialogs::get_DllVersion() const
{
    TDialogLibrary library(QorDialogsDllInfoEntryName);
    // The state is settled before Entry is called, which is why the pointer is used below without
    // the null test the other methods make.
    switch (library.State()) {
    case TDialogLibrary::TState::NoLibrary:
        return QStringLiteral("Library qordialogs.dll inaccessible");
    case TDialogLibrary::TState::NoEntry:
        return QStringLiteral("Function qordialogsdllinfo not found");
    case TDialogLibrary::TState::Ready: break;
    }
    char version[DialogVersionSize] = {};
    library.Entry<TQorDialogsDllInfoEntry>()(version);
    // strnlen stops at the buffer's end, so a text that fills the whole buffer without a zero byte
    // is taken at its full size.
    return FromCp1251(std::string_view(version, strnlen(version, sizeof version)));
}

void TQorDialogs::set_DllVersion(const QString&) {}

int TQorDialogs::MsgBox(const std::string& caption, const std::string& text,
                        const std::string& button1, const std::string& button2, TColorRef textColor,
                        TColorRef backColor, const std::string& icon)
{
    TDialogLibrary library(QorDlgBox1EntryName);
    auto* entry = library.Entry<TQorDlgBox1Entry>();
    if (entry == nullptr)
        return -1;
    // The c_str() pointers are valid for the duration of the call only through the caller's
    // strings; a text with a zero byte inside ends there for the library.
    return entry(caption.c_str(), text.c_str(), button1.c_str(), button2.c_str(), textColor,
                 backColor, icon.c_str());
}

int TQorDialogs::MsgBox(const std::string& caption, const std::string& text,
                        const std::string& icon)
{
    // The captions are kept as QString and converted on each call, so a property change shows in
    // the next box. The text colour goes before the background colour.
    return MsgBox(caption, text, ToCp1251(FButton1), ToCp1251(FButton2), FTextColor, FFonColor,
                  icon);
}

int TQorDialogs::InputBox(const std::string& caption, const std::string& prompt,
                          const std::string& button1, const std::string& button2,
                          TColorRef textColor, TColorRef backColor, const std::string& icon,
                          char* answer)
{
    TDialogLibrary library(QorDlgInBox1EntryName);
    auto* entry = library.Entry<TQorDlgInBox1Entry>();
    // On this path the answer buffer is left untouched, so a caller must look at the result before
    // reading it.
    if (entry == nullptr)
        return -1;
    return entry(caption.c_str(), prompt.c_str(), button1.c_str(), button2.c_str(), textColor,
                 backColor, icon.c_str(), answer);
}

int TQorDialogs::InputBox(const std::string& caption, const std::string& prompt,
                          const std::string& icon, char* answer)
{
    return InputBox(caption, prompt, ToCp1251(FButton1), ToCp1251(FButton2), FTextColor, FFonColor,
                    icon, answer);
}

int TQorDialogs::FreeDialog(const std::string& caption, const std::string& dialogTemplate,
                            void* record, int width, int height)
{
    TDialogLibrary library(ParamDialogEntryName);
    auto* entry = library.Entry<TParamDialogEntry>();
    if (entry == nullptr)
        return -1;
    // The record goes over as a bare address; nothing here compares its layout with the template.
    return entry(caption.c_str(), dialogTemplate.c_str(), record, width, height);
}

void TQorDialogs::SaveSettingToReg(const std::string& setting, const std::string& parameter,
                                   const std::string& value)
{
    TDialogLibrary library(SetSettingParamValueEntryName);
    if (auto* entry = library.Entry<TSetSettingParamValueEntry>())
        entry(setting.c_str(), parameter.c_str(), value.c_str());
}

std::string TQorDialogs::LoadSettingFromReg(const std::string& setting,
                                            const std::string& parameter)
{
    TDialogLibrary library(GetSettingParamValueEntryName);
    auto* entry = library.Entry<TGetSettingParamValueEntry>();
    // A caller cannot tell this empty text from a setting stored as empty.
    if (entry == nullptr)
        return std::string();
    char value[DialogSettingSize] = {};
    entry(setting.c_str(), parameter.c_str(), value);
    return std::string(value, strnlen(value, sizeof value));
}
