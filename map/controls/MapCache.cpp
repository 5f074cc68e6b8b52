#include "map/controls/MapCache.h"

#include "platform/Cp1251.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

QString MapCacheFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        const QString program = ProgramFolder();
        return program.isEmpty() ? QString() : program + "/";
    }
    const QString folder = data + "/Urbano/Data";
    if (!QDir().mkpath(folder))
        return QString();
    return folder + "/";
}

QString LowerCaseAddress(const QString& name) { return FromCp1251(AnsiLowerCase(ToCp1251(name))); }

bool IsHttpAddress(const QString& name) { return LowerCaseAddress(name).startsWith("http:"); }

QString MapCacheFileName(const QString& address)
{
    const QString lower = LowerCaseAddress(address);
    const qsizetype cut = std::max(lower.lastIndexOf('/'), lower.lastIndexOf('\\'));
    const QString segment = lower.mid(cut + 1);
    if (segment.isEmpty() || segment == "." || segment == "..")
        return QString();
    for (const QChar c : segment)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return QString();
    return segment;
}
