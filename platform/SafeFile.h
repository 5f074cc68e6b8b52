#pragma once
// A file written whole or not at all. The bytes go to a new file beside the
// target; only when every write, the data sync and the close went through is
// the new file renamed over the target. Any failure removes the new file and
// leaves the target byte for byte as it was, with the reason kept for the
// caller.
//
// The directory is not synced after the rename: a crash before the directory
// reaches the disk leaves the old file whole (its data was never touched),
// never a mix of the two.

#include "platform/FileBuffer.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

// The system calls a save makes, held in one table so that a test can fail
// any one of them. Each returns what the system call returns and sets errno.
struct TSafeFileCalls {
    int (*Open)(const char* path, int flags, mode_t mode);
    ssize_t (*WriteAt)(int fd, const void* data, size_t size, off_t offset);
    int (*DataSync)(int fd);
    int (*Close)(int fd);
    int (*Rename)(const char* from, const char* to);
    // Removes the new file after a failure; its own failure is not reported.
    int (*Remove)(const char* path);
    // Syncs a folder: with wholeFileSystem every file written on the folder's
    // file system (syncfs), otherwise the folder's own entries (fsync).
    int (*SyncFolder)(const char* path, bool wholeFileSystem);
};
// The table every TSafeFile calls through; the system's calls unless a test
// replaced entries.
TSafeFileCalls& SafeFileCalls();
// The system's own calls.
const TSafeFileCalls& SystemFileCalls();

// Every file written on the file system that holds the folder reaches the
// disk (syncfs); false, with the reason in code page 1251 in error, when the
// sync fails.
bool SyncFileSystem(const QString& folder, std::string* error = nullptr);
// The folder's entries (the files renamed into it) reach the disk (fsync of
// the folder).
bool SyncFolder(const QString& folder, std::string* error = nullptr);

class TSafeFile : public TFileSink {
public:
    TSafeFile() = default;
    // A save that was opened and not committed is abandoned: the new file is
    // removed and the target stays.
    ~TSafeFile() override;
    TSafeFile(const TSafeFile&) = delete;
    TSafeFile& operator=(const TSafeFile&) = delete;

    // Creates the new file beside fileName. A target that is a link is saved
    // through it (the link stays, the file it names is replaced). False when
    // the target exists and is no regular file (a device or a folder is never
    // replaced), or when the new file cannot be created.
    bool Open(const QString& fileName);
    // Writes the bytes at the offset, going on after a short write; false
    // when a write fails. After a failure every later write and the commit fail.
    bool WriteAt(uint64_t offset, const uint8_t* data, uint64_t size) override;
    // Syncs the data to the disk, closes the file and renames it over the
    // target. False when any of them, or an earlier write, failed; the target
    // is then as it was. Without sync the data is not synced here: it is on
    // the disk only after a later SyncFileSystem of the folder, so that many
    // files wait for the disk once, not once each.
    bool Commit(bool sync = true);
    // For a file written in windows of megabytes: each window written is
    // synced to the disk on a thread of the file's own while the next ones
    // come, so that the sync of the commit waits for the last window only.
    // A sync of that thread that fails fails the commit as the commit's own
    // sync would. Left out while a test replaced the system's data sync.
    void SyncAhead() { FSyncAhead = true; }
    // Gives an open save up: the new file is removed, the target stays, and
    // Error() says the save was given up unless it already holds a reason.
    // Nothing after a commit.
    void Cancel();

    bool Failed() const { return !FError.empty(); }
    // Why the save failed, in code page 1251, naming the file, the step that
    // failed and the system's error text; empty while nothing failed.
    const std::string& Error() const { return FError; }

private:
    bool Fail(const char8_t* what, int error);
    void Abandon();
    void StartSyncAhead();

    struct TSyncThread;
    struct TStopSync {
        void operator()(TSyncThread* thread) const noexcept;
    };
    std::unique_ptr<TSyncThread, TStopSync> FSyncThread;
    bool FSyncAhead = false;

    QString FTarget;   // the file replaced (the one a link names)
    QString FNewName;  // the new file beside it
    int FHandle = -1;
    bool FCreated = false;  // the new file exists and is not yet renamed
    std::string FError;
};
