/*
 * Checks that a save either replaces the whole file or leaves the old one as it was, with no extra
 * entry left in its folder. Pattern makes the bytes and PutFile an old file; SaveBytesToFile or a
 * TSafeFile then writes, and the results are read back from the disk. One test swaps an entry in
 * the shared table behind SafeFileCalls and has to put it back.
 */
#include "platform/SafeFile.h"
#include "platform/Cp1251.h"
#include "platform/WholeFile.h"

#include "FileFaults.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // i * 7 alone repeats every 256 bytes; i / 251 breaks the period, so a block written at a
    // wrong offset shows. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 in eight bits.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

void PutFile(const QString& name, const std::vector<uint8_t>& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

}  // namespace

TEST(SafeFile, EveryFailedCallLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    const std::vector<uint8_t> bytes = Pattern(100000);
    CheckSaveFailsCleanly(
        path, [&](std::string& reason) { return SaveBytesToFile(path, bytes, &reason); }, bytes);
}

namespace {
// Every write is cut short or interrupted before it goes through.
int WriteCalls = 0;
// Calls with an even count fail with EINTR and the others pass on at most 7 bytes. It must write
// through SystemFileCalls: the WriteAt in SafeFileCalls is this function while the test runs, and
// would call itself.
ssize_t StingyWrite(int fd, const void* data, size_t size, off_t offset)
{
    if (WriteCalls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return SystemFileCalls().WriteAt(fd, data, std::min<size_t>(size, 7), offset);
}
}  // namespace

TEST(SafeFile, ShortAndInterruptedWritesGoOnToTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    const std::vector<uint8_t> bytes = Pattern(1000);
    const TSafeFileCalls saved = SafeFileCalls();
    SafeFileCalls().WriteAt = StingyWrite;
    std::string reason;
    const bool ok = SaveBytesToFile(path, bytes, &reason);
    // Put back before the checks, as later saves in the same process use this table.
    SafeFileCalls() = saved;
    EXPECT_TRUE(ok);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(FileBytes(path), bytes);
    // 1000 bytes in pieces of 7 take 143 writes (142 * 7 = 994, then 6), each after one
    // interrupted call, so 286 calls show that no piece was written twice.
    EXPECT_EQ(WriteCalls, 2 * 143);
}

// A save through a link replaces the file it names and keeps the link; the new
// file has the permissions of the old one; a folder is never replaced.
TEST(SafeFile, LinksPermissionsAndWhatIsNoFile)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.bin");
    const QString link = dir.filePath("link.bin");
    PutFile(real, {1, 2, 3});
    ASSERT_EQ(::chmod(real.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(real, link));
    const std::vector<uint8_t> bytes = Pattern(10);
    ASSERT_TRUE(SaveBytesToFile(link, bytes));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FileBytes(real), bytes);
    struct stat st;
    ASSERT_EQ(::stat(real.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList{"link.bin", "real.bin"}));

    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    std::string reason;
    EXPECT_FALSE(SaveBytesToFile(folder, bytes, &reason));
    EXPECT_EQ(Utf8(reason),
              "Файл " + folder.toStdString() + " нельзя заменить: это не обычный файл");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList{"folder", "link.bin", "real.bin"}));
}

// A save given up, or dropped without a commit, leaves the old file alone.
TEST(SafeFile, AnAbandonedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    const std::vector<uint8_t> old = {9, 8, 7};
    PutFile(path, old);
    {
        TSafeFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.WriteAt(0, Pattern(50).data(), 50));
        // The old file and the one being written: the new bytes gather beside the old file, not in
        // it.
        EXPECT_EQ(FolderEntries(dir.path()).size(), 2);
    }
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"data.bin"});

    TSafeFile file;
    ASSERT_TRUE(file.Open(path));
    file.Cancel();
    EXPECT_TRUE(file.Failed());
    // After Cancel a Commit must refuse, and the error tells of the cancelling.
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Utf8(file.Error()), "Запись файла " + path.toStdString() + " отменена");
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"data.bin"});
}
