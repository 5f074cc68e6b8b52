#pragma once
// Whole files: read into a buffer at once, or written whole or not at all
// through TSafeFile.

#include "platform/FileBuffer.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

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
