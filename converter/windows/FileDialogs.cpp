/*
 * Wraps Qt's file and folder dialogs in three replaceable functions, which the callers reach
 * through one shared object.
 */
#include "converter/windows/FileDialogs.h"

#include <QFileDialog>

TFileDialogs QtFileDialogs()
{
    TFileDialogs dialogs;
    dialogs.OpenFile = [](QWidget* parent, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    };
    dialogs.SaveFile = [](QWidget* parent, const QString& filter) {
        // No default suffix: the name is used exactly as typed.
        QFileDialog dialog(parent, QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QString());
        // Cancel becomes the empty text, as getOpenFileName and getExistingDirectory return it, so
        // callers test isEmpty alone.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };
    dialogs.SelectFolder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, QString(), QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    return dialogs;
}

TFileDialogs& FileDialogs()
{
    // Made at the first call and returned by reference, so a function put in here serves later
    // callers too.
    static TFileDialogs dialogs = QtFileDialogs();
    return dialogs;
}
