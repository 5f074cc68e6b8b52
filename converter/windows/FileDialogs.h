#pragma once
// The file and folder dialogs the converter's windows ask. By default Qt's;
// tests put their own answers here (and one test drives Qt's real dialog).

#include <QString>

#include <functional>

class QWidget;

struct TFileDialogs {
    // The chosen file name as the user gave it (no suffix is added), or the
    // empty text when the dialog was cancelled. The filter is Qt's, e.g.
    // "Файлы *.sde (*.sde)"; the dialog starts in the working folder.
    std::function<QString(QWidget* parent, const QString& filter)> OpenFile;
    std::function<QString(QWidget* parent, const QString& filter)> SaveFile;
    // A folder, which the dialog may create; empty when cancelled.
    std::function<QString(QWidget* parent)> SelectFolder;
};

// The dialogs in use.
TFileDialogs& FileDialogs();
// Qt's dialogs.
TFileDialogs QtFileDialogs();
