/*
 * Reads files at offsets through an unbuffered QFile and builds whole-file loading and saving on
 * top. Loading sizes the caller's buffer from the size noted at opening, then fills it with one
 * ReadAt; both save overloads end in a single TSafeFile sequence.
 */
#include "platform/WholeFile.h"

#include "platform/Cp1251.h"
#include "platform/SafeFile.h"

#include <QFile>

bool TReadFile::Open(const QString& fileName, bool* tooLarge, std::string* why)
{
    if (tooLarge)
        *tooLarge = false;
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = ToCp1251(reason);
        return false;
    };
    // QFile takes a new name only while closed, so closing first lets one object open several
    // files in turn.
    FFile.close();
    FFile.setFileName(fileName);
    // Unbuffered: every read goes straight into the caller's memory.
    if (!FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(FFile.errorString());
    const qint64 size = FFile.size();
    if (size < 0)
        return fail(FFile.errorString());
    // Offsets of the formats are 32-bit: a larger file is none of them.
    if (size > qint64(0xFFFFFFFFll)) {
        if (tooLarge)
            *tooLarge = true;
        return fail(QString::fromUtf8(u8"файл больше 4 ГиБ"));
    }
    FSize = static_cast<uint64_t>(size);
    return true;
}

bool TReadFile::ReadAt(uint64_t offset, uint8_t* data, uint64_t size, std::string& why)
{
    if (size == 0)
        return true;
    if (!FFile.seek(static_cast<qint64>(offset))) {
        why = ToCp1251(FFile.errorString());
        return false;
    }
    uint64_t done = 0;
    // A read may return less than asked: with 10 bytes wanted and 6 read, the next pass asks for 4
    // at data + 6. Zero means the file ended early, which sets no system error, hence the own
    // text.
    while (done < size) {
        const qint64 n = FFile.read(reinterpret_cast<char*>(data) + done, qint64(size - done));
        if (n <= 0) {
            why = ToCp1251(n < 0 ? FFile.errorString() : QString::fromUtf8(u8"файл стал короче"));
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool LoadBytesFromFile(const QString& fileName, TFileBuffer& bytes, bool* tooLarge,
                       std::string* why)
{
    TReadFile file;
    if (!file.Open(fileName, tooLarge, why))
        return false;
    std::string reason;
    // On failure the buffer stays resized and perhaps partly filled, so its contents count only
    // after true.
    if (!file.ReadAt(0, bytes.Resize(file.Size()), file.Size(), reason)) {
        if (why)
            *why = reason;
        return false;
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
    // The && chain commits only after a successful write.
    const bool saved = file.Open(fileName) && file.WriteAt(0, data, size) && file.Commit(sync);
    if (error)
        *error = file.Error();
    return saved;
}
