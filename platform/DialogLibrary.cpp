#include "platform/DialogLibrary.h"

#include "platform/ProgramFolder.h"

#include <QFile>

#include <dlfcn.h>
#include <sys/stat.h>

QString DialogLibraryPath() { return ProgramFile(QString::fromLatin1(DialogLibraryFileName)); }

TDialogLibrary::TDialogLibrary(const char* entryName)
{
    const QByteArray path = QFile::encodeName(DialogLibraryPath());
    // The loader hands back a library still loaded under the same name without
    // looking at the file, so a file that is gone must be caught here.
    struct stat info;
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    FHandle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr)
        return;
    // A function's address is never null, so null means the entry is missing.
    FEntry = ::dlsym(FHandle, entryName);
    FState = FEntry != nullptr ? TState::Ready : TState::NoEntry;
}

TDialogLibrary::~TDialogLibrary()
{
    if (FHandle != nullptr)
        ::dlclose(FHandle);
}
