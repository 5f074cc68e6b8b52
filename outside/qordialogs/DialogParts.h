#pragma once
// What the dialog library's windows share: the check that windows can be shown,
// texts from the caller, the dialog font, buttons that close a dialog with a
// number, and bounded writes into the caller's buffers.
//
// The library is unloaded after every call, so nothing made here may outlive
// the call: no class of the library has a virtual table or a meta-object, no
// text literal is shared with Qt (every QString is built on the heap), and every
// window is destroyed before its entry returns.

#include <QFont>
#include <QString>

#include <cstddef>
#include <string_view>

class QAbstractButton;
class QDialog;
class QWidget;

// Whether windows can be shown: a QApplication exists and this is its thread.
bool CanShowWindows();

// The window a dialog of the library belongs to: the caller's active window,
// so that the dialog stays over it and opens centred on it; none when no
// window of the program is active.
QWidget* DialogOwner();

// A caller's code page 1251 text; a null pointer is the empty text.
QString CallerText(const char* text);

// The font of every window of the library: Arial of 11 pixels, the size the
// templates' geometry was laid out for (labels beside fields 90 pixels from
// their start, rows 20 pixels apart).
QFont DialogFont();

// How a dialog was closed: by one of its buttons, with that button's number,
// or otherwise (Esc, the close box), when Result stays as it was.
struct TDialogClose {
    int Result = 0;
    bool ByButton = false;
};

// Makes the button close the dialog with `result`.
void CloseOnClick(QDialog& dialog, QAbstractButton* button, int result, TDialogClose& close);

// Writes the text into the buffer of `size` bytes: at most size - 1 bytes and a zero.
void WriteBounded(char* buffer, size_t size, std::string_view text);
