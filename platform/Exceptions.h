#pragma once
// The exception classes of the system. Every failure that a command can report
// is one of these; the message is 8-bit text in code page 1251, as the user sees it.

#include <cstdint>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A list accessor was given an index outside 0..Count-1.
class EListError : public Exception {
public:
    using Exception::Exception;
    // "List index out of bounds (%d)"
    static EListError IndexOutOfBounds(long long index);
};

// A text that is not a number: "'%s' is not a valid integer value" and its kin.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A read past the bytes that a buffer or a chunk holds, or a count that the
// remaining bytes cannot hold, at a byte offset of the file. Chunk readers turn
// it into their result 0 and the file's damage at that offset.
class EReadError : public Exception {
public:
    // UnknownOffset: the reader's position stands in for it.
    static constexpr uint64_t UnknownOffset = UINT64_MAX;
    explicit EReadError(std::string message) : Exception(std::move(message)) {}
    EReadError(uint64_t offset, std::string message)
        : Exception(std::move(message))
        , FOffset(offset)
    {
    }
    uint64_t Offset() const noexcept { return FOffset; }

private:
    uint64_t FOffset = UnknownOffset;
};

// A write that cannot be made (an offset past the 32-bit range of the formats).
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// Throws EListError unless 0 <= index < count.
inline void CheckListIndex(long long index, long long count)
{
    if (index < 0 || index >= count)
        throw EListError::IndexOutOfBounds(index);
}
