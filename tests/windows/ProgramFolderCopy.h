#pragma once
// A program folder of the test's own: copies of what the build ships in
// build/bin (the dialog library, the element library, the default table and
// the samples) in a temporary folder, which ProgramFolder then answers.

#include "platform/DialogLibrary.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline bool CopyProgramFolder(const QTemporaryDir& folder)
{
    if (!folder.isValid())
        return false;
    const QDir built(QString::fromUtf8(QORDIALOGS_BUILD_DIR));
    for (const char* name : {DialogLibraryFileName, "defaultc1.mrk", "default.ovtb"})
        if (!QFile::copy(built.filePath(name), folder.filePath(name)))
            return false;
    QDir(folder.path()).mkdir("examples");
    for (const QString& name : QDir(built.filePath("examples")).entryList(QDir::Files))
        QFile::copy(built.filePath("examples/" + name), folder.filePath("examples/" + name));
    SetProgramFolder(folder.path());
    return true;
}
