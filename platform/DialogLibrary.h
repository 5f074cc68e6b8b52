#pragma once
// The dialog library: a shared library in the program folder that shows the
// system's message boxes, input boxes and template dialogs. Its callers load it
// by its full path for each call, look up one entry, call it and release it,
// and go on without it when the file or the entry is missing.
//
// The entries are plain C functions. Texts are zero-terminated code page 1251
// bytes; colours are 0x00BBGGRR, or a system colour with the top bit set
// (0x80000000 + the system colour index; 0x8000000F is the button face).
// Results are 1 for the first or accepting button and the button's number for
// template dialogs; every entry that returns an int returns -1 when it shows
// nothing (no application to show it in, a template that does not parse).

#include <cstddef>
#include <cstdint>

#include <QString>

// The library's file in the program folder.
constexpr char DialogLibraryFileName[] = "libqordialogs.so";

// Sizes of the buffers the entries write into, each including the terminating
// zero: what a caller must provide.
constexpr size_t DialogAnswerSize = 256;    // the answer of the input box
constexpr size_t DialogSettingSize = 512;   // a value read from the settings store
constexpr size_t DialogVersionSize = 1024;  // the library's version text
// A template's EDIT field in the data record: at most 255 bytes and a zero.
constexpr size_t DialogEditFieldSize = 256;
// The longest template the library parses; a longer one shows nothing.
constexpr size_t DialogTemplateMaxSize = size_t(16) << 20;

// A modal dialog of width x height pixels built from the template over the data
// record. Returns the first number of the button that closed it; Esc and the
// close box give the number of the template's first CANCELBUTTON, or 0 without
// one. The record is written back only when the button numbered 1 closed it.
using TParamDialogEntry = int(const char* caption, const char* dialogTemplate, void* record,
                              int width, int height);
// A modal message box with two buttons: 1 for the first, 2 for the second, 0
// for Esc or the close box. The icon is "ICONWARNING" or "ICONQUESTION"; any
// other name shows none. A button with an empty caption is not shown.
using TQorDlgBox1Entry = int(const char* caption, const char* text, const char* button1,
                             const char* button2, uint32_t textColor, uint32_t backColor,
                             const char* icon);
// The message box with an input line. When the first button closed it, the
// entered text is written into the answer buffer (DialogAnswerSize bytes or
// more): at most 255 bytes and a zero; otherwise the buffer is left as it was.
using TQorDlgInBox1Entry = int(const char* caption, const char* prompt, const char* button1,
                               const char* button2, uint32_t textColor, uint32_t backColor,
                               const char* icon, char* answer);
// The settings store: a text under a setting and a parameter name. A read
// writes at most DialogSettingSize - 1 bytes and a zero (an empty text when
// nothing is stored).
using TSetSettingParamValueEntry = void(const char* setting, const char* parameter,
                                        const char* value);
using TGetSettingParamValueEntry = void(const char* setting, const char* parameter, char* value);
// Writes the library's version text: at most DialogVersionSize - 1 bytes and a zero.
using TQorDialogsDllInfoEntry = void(char* version);

// The entries' names in the library.
constexpr char ParamDialogEntryName[] = "_ParamDialog";
constexpr char QorDlgBox1EntryName[] = "_QorDlgBox1";
constexpr char QorDlgInBox1EntryName[] = "_QorDlgInBox1";
constexpr char SetSettingParamValueEntryName[] = "_SetSettingParamValue";
constexpr char GetSettingParamValueEntryName[] = "_GetSettingParamValue";
constexpr char QorDialogsDllInfoEntryName[] = "_qordialogsdllinfo";

// The full path of the library in the program folder (platform/ProgramFolder.h).
QString DialogLibraryPath();

// One use of the library: the constructor loads it and looks up one entry, the
// destructor releases it, so nothing of the library is mapped outside the
// object's life. A library file that is not in the program folder counts as
// missing, even when the process still holds an earlier copy of it.
class TDialogLibrary {
public:
    enum class TState { Ready, NoLibrary, NoEntry };

    explicit TDialogLibrary(const char* entryName);
    ~TDialogLibrary();
    TDialogLibrary(const TDialogLibrary&) = delete;
    TDialogLibrary& operator=(const TDialogLibrary&) = delete;

    TState State() const { return FState; }
    // The entry as a function of the given type; null unless Ready.
    template <class TEntry>
    TEntry* Entry() const
    {
        return reinterpret_cast<TEntry*>(FEntry);
    }

private:
    void* FHandle = nullptr;
    void* FEntry = nullptr;
    TState FState = TState::NoLibrary;
};
