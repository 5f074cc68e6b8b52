#pragma once
// Whole files: read into a buffer at once, or written whole or not at all
// through TSafeFile.

#include "platform/FileBuffer.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// A file opened for reading, read piece by piece at offsets.
class TReadFile : public TFileSource {
public:
    // False when the file cannot be opened, and also for a file of 4 GiB or
    // more, which no format of the system can hold (tooLarge then says so);
    // why receives the reason (the system's error text) in code page 1251.
    bool Open(const QString& fileName, bool* tooLarge, std::string* why);
    // The size the file had when it was opened.
    uint64_t Size() const { return FSize; }
    bool ReadAt(uint64_t offset, uint8_t* data, uint64_t size, std::string& why) override;

private:
    QFile FFile;
    uint64_t FSize = 0;
};

// Reads a whole file into the buffer; false when it cannot be read, and also
// for a file of 4 GiB or more, which no format of the system can hold
// (tooLarge then says so). why, when given, receives the reason of a failure
// (the system's error text) in code page 1251.
bool LoadBytesFromFile(const QString& fileName, TFileBuffer& bytes, bool* tooLarge = nullptr,
                       std::string* why = nullptr);
// Writes bytes to a file whole or not at all; false when that fails, the old
// file then left as it was and error (when given) set to the reason (code
// page 1251, see TSafeFile::Error). Without sync the data reaches the disk
// with a later SyncFileSystem (TSafeFile::Commit).
bool SaveBytesToFile(const QString& fileName, const uint8_t* data, uint64_t size,
                     std::string* error = nullptr, bool sync = true);
bool SaveBytesToFile(const QString& fileName, const std::vector<uint8_t>& bytes,
                     std::string* error = nullptr);
