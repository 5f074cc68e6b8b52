#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString& FolderOverride()
{
    static QString folder;
    return folder;
}

QString ExecutableFolder()
{
    // The link names the executable even when the program was started through
    // another link or a relative path.
    const QFileInfo exe(QString::fromLatin1("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    if (target.isEmpty())
        return QString();
    return QFileInfo(target).absolutePath();
}

}  // namespace

QString ProgramFolder()
{
    const QString& folder = FolderOverride();
    return folder.isEmpty() ? ExecutableFolder() : folder;
}

void SetProgramFolder(const QString& folder)
{
    FolderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString ProgramFile(const QString& name) { return ProgramFolder() + QLatin1Char('/') + name; }
