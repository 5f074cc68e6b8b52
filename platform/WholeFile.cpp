#include "platform/WholeFile.h"

#include "platform/Cp1251.h"
#include "platform/SafeFile.h"

#include <QFile>

bool LoadBytesFromFile(const QString& fileName, TFileBuffer& bytes, bool* tooLarge,
                       std::string* why)
{
    if (tooLarge)
        *tooLarge = false;
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = ToCp1251(reason);
        return false;
    };
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    const qint64 size = f.size();
    if (size < 0)
        return fail(f.errorString());
    // Offsets of the formats are 32-bit: a larger file is none of them.
    if (size > qint64(0xFFFFFFFFll)) {
        if (tooLarge)
            *tooLarge = true;
        return fail(QString::fromUtf8(u8"файл больше 4 ГиБ"));
    }
    uint8_t* data = bytes.Resize(static_cast<uint64_t>(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 n = f.read(reinterpret_cast<char*>(data) + done, size - done);
        if (n <= 0)
            return fail(n < 0 ? f.errorString() : QString::fromUtf8(u8"файл стал короче"));
        done += n;
    }
    return true;
}

bool SaveBytesToFile(const QString& fileName, const std::vector<uint8_t>& bytes, std::string* error)
{
    return SaveBytesToFile(fileName, bytes.data(), bytes.size(), error);
}

bool SaveBytesToFile(const QString& fileName, const uint8_t* data, uint64_t size,
                     std::string* error, bool sync)
{
    TSafeFile file;
    const bool saved = file.Open(fileName) && file.WriteAt(0, data, size) && file.Commit(sync);
    if (error)
        *error = file.Error();
    return saved;
}
