#pragma once
// Failing the system calls of saves, one at a time: while a TFileFaults
// lives, every TSafeFile calls through it, and the call numbered FailAt fails
// as the system would fail it. FailEachCall runs a save once for every call it
// makes, failing that call, and once more without a fault.

#include "platform/Cp1251.h"
#include "platform/SafeFile.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

enum class TFileCall { Open, WriteAt, DataSync, Close, Rename, SyncFolder };

enum class TFaultMode {
    Error,       // the call fails with the error of its kind (below)
    ShortWrite,  // counting writes only: half the bytes go and the next write fails
                 // with ENOSPC, as when the disk fills up
};

class TFileFaults {
public:
    int FailAt = -1;  // the call to fail, counted from 0; -1 none
    TFaultMode Mode = TFaultMode::Error;
    int Calls = 0;  // calls counted so far
    // Every call made, in order: "open <path>", "datasync", "rename <target>",
    // "syncfs <folder>", "fsync <folder>"; other calls are not logged.
    std::vector<std::string> Log;
    bool Failed = false;  // the call FailAt was met
    TFileCall FailedCall = TFileCall::Open;

    TFileFaults() : FSaved(SafeFileCalls())
    {
        Active() = this;
        SafeFileCalls() = {Open,      WriteAt, DataSync, Close, Rename, SystemFileCalls().Remove,
                           SyncFolder};
    }
    ~TFileFaults()
    {
        SafeFileCalls() = FSaved;
        Active() = nullptr;
    }
    TFileFaults(const TFileFaults&) = delete;
    TFileFaults& operator=(const TFileFaults&) = delete;

    // The error each kind of call fails with.
    static int ErrorOf(TFileCall call)
    {
        switch (call) {
        case TFileCall::Open: return EACCES;
        case TFileCall::WriteAt: return ENOSPC;
        case TFileCall::DataSync: return EIO;
        case TFileCall::Close: return EDQUOT;
        case TFileCall::Rename: return EPERM;
        case TFileCall::SyncFolder: return EIO;
        }
        return 0;
    }
    // How a save's reason begins when the call fails.
    static const char8_t* LeadOf(TFileCall call)
    {
        switch (call) {
        case TFileCall::Open: return u8"Не удалось создать файл ";
        case TFileCall::WriteAt: return u8"Ошибка записи файла ";
        case TFileCall::DataSync: return u8"Ошибка сброса на диск файла ";
        case TFileCall::Close: return u8"Ошибка закрытия файла ";
        case TFileCall::Rename: return u8"Не удалось заменить файл ";
        case TFileCall::SyncFolder: return u8"Ошибка сброса на диск ";
        }
        return u8"";
    }
    // The reason a save gives for the failed call on the file: what failed,
    // the file and the system's text, e.g. "No space left on device".
    std::string ExpectedReason(const QString& path) const
    {
        return Cp1251(LeadOf(FailedCall)) + ToCp1251(path) + ": " +
               std::generic_category().message(ErrorOf(FailedCall));
    }

private:
    static TFileFaults*& Active()
    {
        static TFileFaults* active = nullptr;
        return active;
    }
    // Whether this call is the one to fail.
    static bool Take(TFileCall call)
    {
        TFileFaults& f = *Active();
        if (f.Mode == TFaultMode::ShortWrite && call != TFileCall::WriteAt)
            return false;
        if (f.Calls++ != f.FailAt)
            return false;
        f.Failed = true;
        f.FailedCall = call;
        return true;
    }
    static int Refuse(TFileCall call)
    {
        errno = ErrorOf(call);
        return -1;
    }
    static int Open(const char* path, int flags, mode_t mode)
    {
        Active()->Log.push_back(std::string("open ") + path);
        return Take(TFileCall::Open) ? Refuse(TFileCall::Open)
                                     : SystemFileCalls().Open(path, flags, mode);
    }
    static ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset)
    {
        TFileFaults& f = *Active();
        if (f.FDiskFull) {
            f.FDiskFull = false;
            return Refuse(TFileCall::WriteAt);
        }
        if (!Take(TFileCall::WriteAt))
            return SystemFileCalls().WriteAt(fd, data, size, offset);
        if (f.Mode == TFaultMode::ShortWrite && size > 1) {
            f.FDiskFull = true;
            return SystemFileCalls().WriteAt(fd, data, size / 2, offset);
        }
        return Refuse(TFileCall::WriteAt);
    }
    // A sync that does not fail does nothing: the tests need no disk flush,
    // and hundreds of them would make the tests slow.
    static int DataSync(int fd)
    {
        Active()->Log.push_back("datasync");
        return Take(TFileCall::DataSync) ? Refuse(TFileCall::DataSync) : 0;
    }
    static int Close(int fd)
    {
        // A failed close still releases the handle, as the system's does.
        const int result = SystemFileCalls().Close(fd);
        return Take(TFileCall::Close) ? Refuse(TFileCall::Close) : result;
    }
    static int Rename(const char* from, const char* to)
    {
        Active()->Log.push_back(std::string("rename ") + to);
        return Take(TFileCall::Rename) ? Refuse(TFileCall::Rename)
                                       : SystemFileCalls().Rename(from, to);
    }
    // A sync that does not fail does nothing, as DataSync.
    static int SyncFolder(const char* path, bool wholeFileSystem)
    {
        Active()->Log.push_back(std::string(wholeFileSystem ? "syncfs " : "fsync ") + path);
        return Take(TFileCall::SyncFolder) ? Refuse(TFileCall::SyncFolder) : 0;
    }

    TSafeFileCalls FSaved;
    bool FDiskFull = false;
};

// Runs run(faults) with call n failing, for n = 0, 1, ... until a run meets no
// fault, so that every call the save makes fails once; the last run is the
// sound save. Returns the kinds of call that were failed.
inline std::set<TFileCall> FailEachCall(TFaultMode mode,
                                        const std::function<void(const TFileFaults&)>& run)
{
    std::set<TFileCall> failed;
    for (int n = 0;; ++n) {
        TFileFaults faults;
        faults.Mode = mode;
        faults.FailAt = n;
        run(faults);
        if (!faults.Failed)
            break;
        failed.insert(faults.FailedCall);
        if (n > 10000) {
            ADD_FAILURE() << "the save does not end";
            break;
        }
    }
    return failed;
}

// Code page 1251 text as UTF-8, for readable test output.
inline std::string Utf8(const std::string& cp1251) { return FromCp1251(cp1251).toStdString(); }

// The names in a folder, hidden ones included.
inline QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// The checks every save of one file must pass: save(reason) writes path and
// returns whether it went through. With an old file there and without one,
// every call the save makes fails once in each mode: the save returns false
// with the reason of that call and leaves the old file byte for byte (or no
// file), with nothing left beside it. Without a fault it writes expected and
// gives no reason.
inline void CheckSaveFailsCleanly(const QString& path,
                                  const std::function<bool(std::string& reason)>& save,
                                  const std::vector<uint8_t>& expected)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 0xFF};
    for (const bool withOld : {true, false}) {
        for (const TFaultMode mode : {TFaultMode::Error, TFaultMode::ShortWrite}) {
            SCOPED_TRACE(testing::Message()
                         << (withOld ? "over an old file" : "a new file")
                         << (mode == TFaultMode::Error ? ", a call fails" : ", a short write"));
            const auto restore = [&] {
                QFile::remove(path);
                if (withOld) {
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(reinterpret_cast<const char*>(old.data()), qint64(old.size()));
                }
            };
            restore();
            const std::set<TFileCall> failed = FailEachCall(mode, [&](const TFileFaults& f) {
                std::string reason;
                const bool ok = save(reason);
                if (!f.Failed) {
                    EXPECT_TRUE(ok) << Utf8(reason);
                    EXPECT_EQ(reason, "");
                    EXPECT_EQ(FileBytes(path), expected);
                    EXPECT_EQ(FolderEntries(folder), QStringList{name});
                    return;
                }
                SCOPED_TRACE(testing::Message() << "call " << f.FailAt);
                EXPECT_FALSE(ok);
                EXPECT_EQ(Utf8(reason), Utf8(f.ExpectedReason(path)));
                EXPECT_EQ(FileBytes(path), withOld ? old : std::vector<uint8_t>{});
                EXPECT_EQ(FolderEntries(folder), withOld ? QStringList{name} : QStringList{});
                restore();
            });
            if (mode == TFaultMode::Error)
                EXPECT_EQ(failed, (std::set<TFileCall>{TFileCall::Open, TFileCall::WriteAt,
                                                       TFileCall::DataSync, TFileCall::Close,
                                                       TFileCall::Rename}));
            else
                EXPECT_EQ(failed, std::set<TFileCall>{TFileCall::WriteAt});
        }
    }
}
