#include "platform/SafeFile.h"

#include "platform/Cp1251.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemWriteAt(int fd, const void* data, size_t size, off_t offset)
{
    return ::pwrite(fd, data, size, offset);
}
int SystemDataSync(int fd) { return ::fdatasync(fd); }
int SystemClose(int fd) { return ::close(fd); }
int SystemRename(const char* from, const char* to) { return ::rename(from, to); }
int SystemRemove(const char* path) { return ::unlink(path); }
int SystemSyncFolder(const char* path, bool wholeFileSystem)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int result;
    while ((result = wholeFileSystem ? ::syncfs(fd) : ::fsync(fd)) != 0 && errno == EINTR) {
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

constexpr TSafeFileCalls SystemCalls = {SystemOpen,   SystemWriteAt, SystemDataSync,  SystemClose,
                                        SystemRename, SystemRemove,  SystemSyncFolder};

// The most one write hands the system; Linux moves no more than about 2 GiB a call.
constexpr uint64_t MaxWrite = 1u << 30;

// A link is followed to the file it names, so that saving through it replaces
// that file and keeps the link; a chain of links that does not end is left as
// it is, and the rename then replaces the last link reached.
QString ResolveLinks(const QString& fileName)
{
    QString path = fileName;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    return path;
}

}  // namespace

// Syncs the new file whenever windows were written since its last sync, until
// it is stopped. The disk may take as long to sync a file as to receive its
// bytes, so syncing as the writing goes on leaves the commit little to wait
// for. It syncs the file's own handle, which is closed only after the thread
// has ended; the system reports a write-back error to one sync only, so an
// error the thread meets is kept and fails the commit as well, whatever the
// commit's own sync is told.
struct TSafeFile::TSyncThread {
    explicit TSyncThread(int handle) : Handle(handle)
    {
        Thread = std::thread([this] { Run(); });
    }
    ~TSyncThread() { Join(); }
    // Ends the thread; returns the error of the first sync that failed, or 0.
    int Join()
    {
        Stop();
        if (Thread.joinable())
            Thread.join();
        return Error;
    }
    void Written()
    {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            ++Writes;
        }
        Changed.notify_all();
    }
    // No sync starts after this; one under way ends.
    void Stop()
    {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            Stopping = true;
        }
        Changed.notify_all();
    }
    void Run()
    {
        std::unique_lock<std::mutex> hold(Lock);
        uint64_t synced = 0;
        for (;;) {
            Changed.wait(hold, [&] { return Stopping || Writes != synced; });
            if (Stopping)
                return;
            const uint64_t upTo = Writes;
            hold.unlock();
            int result;
            while ((result = ::fdatasync(Handle)) != 0 && errno == EINTR) {
            }
            const int error = result != 0 ? errno : 0;
            hold.lock();
            if (Error == 0)
                Error = error;
            synced = upTo;
        }
    }

    const int Handle;  // not owned
    std::mutex Lock;
    std::condition_variable Changed;
    uint64_t Writes = 0;
    bool Stopping = false;
    int Error = 0;
    std::thread Thread;
};

void TSafeFile::TStopSync::operator()(TSyncThread* thread) const noexcept { delete thread; }

TSafeFileCalls& SafeFileCalls()
{
    static TSafeFileCalls calls = SystemCalls;
    return calls;
}

const TSafeFileCalls& SystemFileCalls() { return SystemCalls; }

TSafeFile::~TSafeFile() { Abandon(); }

bool TSafeFile::Fail(const char8_t* what, int error)
{
    if (!FError.empty())
        return false;
    // The system's own words, e.g. "No space left on device".
    const std::string reason =
        error != 0 ? ToCp1251(QString::fromLocal8Bit(std::generic_category().message(error)))
                   : Cp1251(u8"ничего не записано");
    FError = Cp1251(what) + " " + ToCp1251(FTarget) + ": " + reason;
    Abandon();
    return false;
}

void TSafeFile::Abandon()
{
    FSyncThread.reset();
    const TSafeFileCalls& calls = SafeFileCalls();
    if (FHandle >= 0) {
        calls.Close(FHandle);
        FHandle = -1;
    }
    if (FCreated) {
        calls.Remove(FNewName.toLocal8Bit().constData());
        FCreated = false;
    }
}

void TSafeFile::Cancel()
{
    const bool open = FCreated;
    Abandon();
    if (open && FError.empty())
        FError = Cp1251(u8"Запись файла ") + ToCp1251(FTarget) + Cp1251(u8" отменена");
}

bool TSafeFile::Open(const QString& fileName)
{
    Abandon();
    FError.clear();
    FTarget = ResolveLinks(fileName);
    const QByteArray target = FTarget.toLocal8Bit();

    // The new file takes the permissions of the one it replaces (the process's
    // umask may only narrow them), so a private file never becomes readable
    // to others by a save.
    mode_t mode = 0666;
    struct stat old;
    if (::stat(target.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            FError = Cp1251(u8"Файл ") + ToCp1251(FTarget) +
                     Cp1251(u8" нельзя заменить: это не обычный файл");
            return false;
        }
        mode = old.st_mode & 0777;
    }

    const TSafeFileCalls& calls = SafeFileCalls();
    for (int attempt = 0; attempt < 100; ++attempt) {
        FNewName = FTarget + ".new-" +
                   QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36);
        FHandle = calls.Open(FNewName.toLocal8Bit().constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (FHandle >= 0) {
            FCreated = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail(u8"Не удалось создать файл", errno);
}

bool TSafeFile::WriteAt(uint64_t offset, const uint8_t* data, uint64_t size)
{
    if (FHandle < 0)
        return false;
    const TSafeFileCalls& calls = SafeFileCalls();
    uint64_t done = 0;
    while (done < size) {
        const size_t part = static_cast<size_t>(std::min(size - done, MaxWrite));
        const ssize_t n = calls.WriteAt(FHandle, data + done, part, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(u8"Ошибка записи файла", n < 0 ? errno : 0);
        // A short write (the disk filling up, a size limit): the rest goes
        // in the next call, which then reports the cause.
        done += uint64_t(n);
    }
#ifdef __linux__
    // A large file comes in windows of megabytes: the disk starts on each
    // window while the next is formed, so the sync of the commit waits only
    // for the last ones. Only a hint; the sync reports any failure.
    if (size >= (1u << 20))
        (void)::sync_file_range(FHandle, off_t(offset), off_t(size), SYNC_FILE_RANGE_WRITE);
#endif
    if (FSyncAhead && size >= (1u << 20)) {
        if (!FSyncThread)
            StartSyncAhead();
        if (FSyncThread)
            FSyncThread->Written();
    }
    return true;
}

void TSafeFile::StartSyncAhead()
{
    // A test that counts or fails the syncs gets none but the commit's.
    FSyncAhead = SafeFileCalls().DataSync == SystemFileCalls().DataSync;
    if (!FSyncAhead)
        return;
    try {
        FSyncThread.reset(new TSyncThread(FHandle));
    } catch (...) {
        FSyncAhead = false;  // no thread: the commit syncs it all
    }
}

bool TSafeFile::Commit(bool sync)
{
    if (FHandle < 0)
        return false;
    const TSafeFileCalls& calls = SafeFileCalls();
    // A sync ahead under way goes on beside this one; none starts after it.
    if (FSyncThread)
        FSyncThread->Stop();
    int result = 0;
    while (sync && (result = calls.DataSync(FHandle)) != 0 && errno == EINTR) {
    }
    if (result != 0)
        return Fail(u8"Ошибка сброса на диск файла", errno);
    if (FSyncThread) {
        const int early = FSyncThread->Join();
        FSyncThread.reset();
        if (early != 0)
            return Fail(u8"Ошибка сброса на диск файла", early);
    }
    // The handle is gone after close whatever it returns; an error there may
    // mean the data never reached the disk (a network file system, a quota).
    const int handle = FHandle;
    FHandle = -1;
    if (calls.Close(handle) != 0)
        return Fail(u8"Ошибка закрытия файла", errno);
    if (calls.Rename(FNewName.toLocal8Bit().constData(), FTarget.toLocal8Bit().constData()) != 0)
        return Fail(u8"Не удалось заменить файл", errno);
    FCreated = false;
    return true;
}

static bool SyncFolderOf(const QString& folder, bool wholeFileSystem, std::string* error)
{
    if (SafeFileCalls().SyncFolder(folder.toLocal8Bit().constData(), wholeFileSystem) == 0)
        return true;
    if (error)
        *error = Cp1251(wholeFileSystem ? u8"Ошибка сброса на диск файловой системы папки"
                                        : u8"Ошибка сброса на диск папки") +
                 " " + ToCp1251(folder) + ": " +
                 ToCp1251(QString::fromLocal8Bit(std::generic_category().message(errno)));
    return false;
}

bool SyncFileSystem(const QString& folder, std::string* error)
{
    return SyncFolderOf(folder, true, error);
}

bool SyncFolder(const QString& folder, std::string* error)
{
    return SyncFolderOf(folder, false, error);
}
