#include "platform/WholeFile.h"

#include "platform/SafeFile.h"

#include <QFile>

bool LoadBytesFromFile(const QString& fileName, TFileBuffer& bytes, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    if (size < 0)
        return false;
    // Offsets of the formats are 32-bit: a larger file is none of them.
    if (size > qint64(0xFFFFFFFFll)) {
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    uint8_t* data = bytes.Resize(static_cast<uint64_t>(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 n = f.read(reinterpret_cast<char*>(data) + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool SaveBytesToFile(const QString& fileName, const std::vector<uint8_t>& bytes, std::string* error)
{
    return SaveBytesToFile(fileName, bytes.data(), bytes.size(), error);
}

bool SaveBytesToFile(const QString& fileName, const uint8_t* data, uint64_t size,
                     std::string* error)
{
    TSafeFile file;
    const bool saved = file.Open(fileName) && file.WriteAt(0, data, size) && file.Commit();
    if (error)
        *error = file.Error();
    return saved;
}
