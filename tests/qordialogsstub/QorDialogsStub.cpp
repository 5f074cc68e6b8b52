// A stand-in for the dialog library with the same six entries: each records
// its arguments in the test program's QorStubRecord and answers with what the
// record holds. It shows nothing.

#include "StubRecord.h"

#include "platform/DialogLibrary.h"

#include <algorithm>
#include <cstring>

#include <dlfcn.h>

namespace {

// Finds the record among the symbols the running program exports and prepares it for a new call.
// Only the name and the two text counters are reset: colours, sizes, Pointer and old Texts keep
// what earlier calls left. The result is null when the program exports no such record, and callers
// must allow for that.
TStubRecord* Start(const char* entry)
{
    auto* record = static_cast<TStubRecord*>(::dlsym(RTLD_DEFAULT, "QorStubRecord"));
    if (record == nullptr)
        return nullptr;
    ++record->Calls;
    std::strncpy(record->Entry, entry, sizeof record->Entry - 1);
    // strncpy adds no zero when the name fills the space it is given, so the last byte is set by
    // hand.
    record->Entry[sizeof record->Entry - 1] = '\0';
    record->TextCount = 0;
    record->NullTexts = 0;
    return record;
}

// Appends one argument to Texts. It accepts a null record, so the entries can pass on what Start
// returned before testing it themselves.
void Text(TStubRecord* record, const char* text)
{
    // Texts has five slots; a sixth text would be written past them.
    if (record == nullptr || record->TextCount >= 5)
        return;
    char* kept = record->Texts[record->TextCount++];
    if (text == nullptr)
        ++record->NullTexts;
    // strncpy fills the rest of the slot with zeros, so a short text leaves nothing of a longer
    // one kept there before.
    std::strncpy(kept, text != nullptr ? text : "", 1023);
    kept[1023] = '\0';
}

void Reply(const TStubRecord* record, char* buffer, size_t size)
{
    // The smallest of three sizes wins. With ReplySize 600 and a 512-byte buffer, 512 bytes are
    // copied, none of them an added zero.
    if (record != nullptr && buffer != nullptr)
        std::memcpy(buffer, record->Reply,
                    std::min({record->ReplySize, size, sizeof record->Reply}));
}

}  // namespace

#define QOR_ENTRY __attribute__((visibility("default")))

extern "C" {
// The asm label sets the exported symbol name, while the C++ name stays usable below. The
// definitions further down take label, linkage and visibility from these declarations, so the
// signatures must stay the same in both places.
QOR_ENTRY int StubParamDialog(const char*, const char*, void*, int, int) __asm__("_ParamDialog");
QOR_ENTRY int StubDlgBox1(const char*, const char*, const char*, const char*, uint32_t, uint32_t,
                          const char*) __asm__("_QorDlgBox1");
QOR_ENTRY int StubDlgInBox1(const char*, const char*, const char*, const char*, uint32_t, uint32_t,
                            const char*, char*) __asm__("_QorDlgInBox1");
QOR_ENTRY void StubSetSetting(const char*, const char*,
                              const char*) __asm__("_SetSettingParamValue");
QOR_ENTRY void StubGetSetting(const char*, const char*, char*) __asm__("_GetSettingParamValue");
QOR_ENTRY void StubDllInfo(char*) __asm__("_qordialogsdllinfo");
}

int StubParamDialog(const char* caption, const char* dialogTemplate, void* data, int width,
                    int height)
{
    TStubRecord* record = Start("_ParamDialog");
    Text(record, caption);
    Text(record, dialogTemplate);
    if (record == nullptr)
        return 0;
    record->Pointer = data;
    record->Width = width;
    record->Height = height;
    // A RecordSize of 0 leaves the caller's data unread and unwritten, even when ReplySize is set.
    const size_t size = std::min(record->RecordSize, sizeof record->RecordSeen);
    if (data != nullptr && size > 0) {
        // The copy is taken before the reply goes over the same bytes; in the other order
        // RecordSeen would show the reply.
        std::memcpy(record->RecordSeen, data, size);
        std::memcpy(data, record->Reply, std::min({record->ReplySize, size, sizeof record->Reply}));
    }
    return record->Result;
}

int StubDlgBox1(const char* caption, const char* text, const char* button1, const char* button2,
                uint32_t textColor, uint32_t backColor, const char* icon)
{
    TStubRecord* record = Start("_QorDlgBox1");
    // These five texts fill Texts exactly, in argument order with the icon last at index 4.
    for (const char* t : {caption, text, button1, button2, icon})
        Text(record, t);
    if (record == nullptr)
        return 0;
    record->Colors[0] = textColor;
    record->Colors[1] = backColor;
    return record->Result;
}

int StubDlgInBox1(const char* caption, const char* prompt, const char* button1, const char* button2,
                  uint32_t textColor, uint32_t backColor, const char* icon, char* answer)
{
    TStubRecord* record = Start("_QorDlgInBox1");
    for (const char* t : {caption, prompt, button1, button2, icon})
        Text(record, t);
    if (record == nullptr)
        return 0;
    record->Colors[0] = textColor;
    record->Colors[1] = backColor;
    record->Pointer = answer;
    // Runs after Pointer is kept, and does nothing for a null answer buffer, so such a call still
    // returns Result.
    Reply(record, answer, DialogAnswerSize);
    return record->Result;
}

void StubSetSetting(const char* setting, const char* parameter, const char* value)
{
    TStubRecord* record = Start("_SetSettingParamValue");
    // With no buffer and no return value, the three recorded texts are the whole effect of this
    // entry.
    for (const char* t : {setting, parameter, value})
        Text(record, t);
}

void StubGetSetting(const char* setting, const char* parameter, char* value)
{
    TStubRecord* record = Start("_GetSettingParamValue");
    Text(record, setting);
    Text(record, parameter);
    Reply(record, value, DialogSettingSize);
}

void StubDllInfo(char* version)
{
    TStubRecord* record = Start("_qordialogsdllinfo");
    Reply(record, version, DialogVersionSize);
}
