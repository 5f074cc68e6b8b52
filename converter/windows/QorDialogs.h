#pragma once
// TQorDialogs puts the dialog library (platform/DialogLibrary.h) behind the
// methods of a component: message boxes, input boxes, dialogs built from a
// template over a data record, a settings store and the library's version text.
// It keeps the two button captions and the two colours that the short forms of
// the message box and the input box pass.
//
// Every method but the accessors of Button1, Button2, FonColor and TextColor
// loads the library from the program folder, looks up its one entry, calls it
// and releases the library before returning. Without the library or the entry
// nothing is shown: the int methods return -1, LoadSettingFromReg the empty
// text, SaveSettingToReg does nothing. Texts are code page 1251 bytes and go to
// the library as zero-terminated texts, the empty text as "" (never null).
//
// The properties are Qt properties, so a window's description sets them as a
// form resource did (setProperty). A DllVersion set that way is ignored:
// reading it always asks the library.

#include "platform/DeviceContext.h"

#include <QObject>
#include <QString>

#include <string>

class TQorDialogs : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Button1 READ get_Button1 WRITE set_Button1)
    Q_PROPERTY(QString Button2 READ get_Button2 WRITE set_Button2)
    Q_PROPERTY(QString DllVersion READ get_DllVersion WRITE set_DllVersion)
    Q_PROPERTY(uint FonColor READ get_FonColor WRITE set_FonColor)
    Q_PROPERTY(uint TextColor READ get_TextColor WRITE set_TextColor)

public:
    // Button1 "Ok", Button2 "Cancel", FonColor the button face (0x8000000F),
    // TextColor 0 (black).
    explicit TQorDialogs(QObject* owner = nullptr);

    QString get_Button1() const { return FButton1; }
    void set_Button1(const QString& caption) { FButton1 = caption; }
    QString get_Button2() const { return FButton2; }
    void set_Button2(const QString& caption) { FButton2 = caption; }
    // Colours: 0x00BBGGRR or a system colour with the top bit set, passed as they are.
    uint get_FonColor() const { return FFonColor; }
    void set_FonColor(uint color) { FFonColor = color; }
    uint get_TextColor() const { return FTextColor; }
    void set_TextColor(uint color) { FTextColor = color; }
    // The library's version text; "Library qordialogs.dll inaccessible" when
    // the library cannot be loaded, "Function qordialogsdllinfo not found" when
    // it lacks the entry.
    QString get_DllVersion() const;
    // Ignored.
    void set_DllVersion(const QString& version);

    // A message box: 1 when the first button closed it, 2 the second, 0 Esc or
    // the close box.
    int MsgBox(const std::string& caption, const std::string& text, const std::string& button1,
               const std::string& button2, TColorRef textColor, TColorRef backColor,
               const std::string& icon);
    // The same with Button1, Button2, TextColor and FonColor.
    int MsgBox(const std::string& caption, const std::string& text, const std::string& icon);
    // An input box; the answer buffer holds DialogAnswerSize (256) bytes or more
    // and receives at most 255 bytes and a zero when the first button closed it.
    int InputBox(const std::string& caption, const std::string& prompt, const std::string& button1,
                 const std::string& button2, TColorRef textColor, TColorRef backColor,
                 const std::string& icon, char* answer);
    int InputBox(const std::string& caption, const std::string& prompt, const std::string& icon,
                 char* answer);
    // A dialog of width x height pixels from the template over the record; the
    // record must hold every field the template names. Returns the number of
    // the button that closed it.
    int FreeDialog(const std::string& caption, const std::string& dialogTemplate, void* record,
                   int width, int height);
    void SaveSettingToReg(const std::string& setting, const std::string& parameter,
                          const std::string& value);
    std::string LoadSettingFromReg(const std::string& setting, const std::string& parameter);

private:
    QString FButton1;
    QString FButton2;
    uint FFonColor;
    uint FTextColor;
};
