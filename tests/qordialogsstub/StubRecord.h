#pragma once
// What the stub dialog library saw of its last call and what it answers. A
// test program that loads the stub defines one record named QorStubRecord and
// exports it: the stub looks it up by name at every call, since it is loaded
// and released for each call and can keep nothing itself.

#include <cstddef>
#include <cstdint>

struct TStubRecord {
    int Calls;
    char Entry[32];
    // The text arguments in order, each cut at 1023 bytes; null ones are
    // counted and kept as empty texts.
    int TextCount;
    int NullTexts;
    char Texts[5][1024];
    uint32_t Colors[2];
    int Width;
    int Height;
    // The data record or the buffer passed.
    const void* Pointer;
    // What the int entries return.
    int Result;
    // What the buffer entries write: the first ReplySize bytes, as they are
    // (no zero added), at most the buffer's documented size.
    char Reply[2048];
    size_t ReplySize;
    // _ParamDialog, when RecordSize is set: the first RecordSize bytes of the
    // data record (at most 1024) as the call got them, kept in RecordSeen, and
    // then, when ReplySize is set, the first ReplySize bytes of Reply (at most
    // RecordSize) written over the record, as a user's edits.
    size_t RecordSize;
    char RecordSeen[1024];
};

extern "C" TStubRecord QorStubRecord;
