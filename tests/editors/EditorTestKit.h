#pragma once
// What the editor tests share: the program folder pointed at the stub dialog
// library (or the real one, or a folder without a library), the events an
// editor fired, and the map messages shown meanwhile.

#include "map/MapWindow.h"
#include "platform/ProgramFolder.h"

#include "LibraryCalls.h"
#include "StubRecord.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

inline QString W(const char* utf8) { return QString::fromUtf8(utf8); }

enum class TDialogs { Stub, Real, Missing };

// Points the program folder at a dialog library for the life of the object
// and catches the map messages (the error box of the commands).
class TDialogFolder {
public:
    explicit TDialogFolder(TDialogs dialogs = TDialogs::Stub)
    {
        QorStubRecord = TStubRecord{};
        switch (dialogs) {
        case TDialogs::Stub: SetProgramFolder(QString::fromUtf8(QORSTUB_DIR)); break;
        case TDialogs::Real: SetProgramFolder(QString::fromUtf8(QORDIALOGS_BUILD_DIR)); break;
        case TDialogs::Missing: SetProgramFolder(FEmpty.path()); break;
        }
        SetMapMessageSink([this](const std::string& text) { Messages.push_back(text); });
    }
    ~TDialogFolder()
    {
        SetMapMessageSink(nullptr);
        SetProgramFolder(QString());
    }
    TDialogFolder(const TDialogFolder&) = delete;
    TDialogFolder& operator=(const TDialogFolder&) = delete;

    std::vector<std::string> Messages;

private:
    QTemporaryDir FEmpty;
};

// Every event fired: its name and its Sender.
struct TFired {
    std::string Event;
    QObject* Sender;
    friend bool operator==(const TFired&, const TFired&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const TFired& f)
{
    return os << f.Event << "(" << static_cast<const void*>(f.Sender) << ")";
}

// The stub's scripted edit of the data record: the bytes written over it.
inline void StubRecordReply(const std::string& bytes, size_t recordSize)
{
    ASSERT_LE(bytes.size(), sizeof QorStubRecord.Reply);
    std::memcpy(QorStubRecord.Reply, bytes.data(), bytes.size());
    QorStubRecord.ReplySize = bytes.size();
    QorStubRecord.RecordSize = recordSize;
}
