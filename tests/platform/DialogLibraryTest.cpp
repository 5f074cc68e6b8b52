#include "platform/DialogLibrary.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <filesystem>

namespace {

class DialogLibraryTest : public testing::Test {
protected:
    void TearDown() override { SetProgramFolder(QString()); }
};

bool Loaded(const QString& path)
{
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}

TEST_F(DialogLibraryTest, ProgramFolderIsTheExecutablesUnlessPointedElsewhere)
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ProgramFolder().toStdString(), exe.parent_path().string());
    SetProgramFolder(QStringLiteral("/some/where/"));
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/some/where"));
    EXPECT_EQ(DialogLibraryPath(), QStringLiteral("/some/where/libqordialogs.so"));
    SetProgramFolder(QString());
    EXPECT_EQ(ProgramFolder().toStdString(), exe.parent_path().string());
}

TEST_F(DialogLibraryTest, StatesOfTheLibraryAndItsEntries)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A folder in the library's place, and a text file in its place.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("directory/libqordialogs.so")));
    const QString notALibrary = folder.filePath(QStringLiteral("text"));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("text")));
    QFile text(notALibrary + QStringLiteral("/libqordialogs.so"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();

    using TState = TDialogLibrary::TState;
    const struct {
        QString Folder;
        const char* Entry;
        TState State;
    } cases[] = {
        {QString::fromUtf8(QORSTUB_DIR), ParamDialogEntryName, TState::Ready},
        {QString::fromUtf8(QORSTUB_DIR), QorDlgBox1EntryName, TState::Ready},
        {QString::fromUtf8(QORSTUB_DIR), QorDlgInBox1EntryName, TState::Ready},
        {QString::fromUtf8(QORSTUB_DIR), SetSettingParamValueEntryName, TState::Ready},
        {QString::fromUtf8(QORSTUB_DIR), GetSettingParamValueEntryName, TState::Ready},
        {QString::fromUtf8(QORSTUB_DIR), QorDialogsDllInfoEntryName, TState::Ready},
        {QString::fromUtf8(QORSTUB_DIR), "ParamDialog", TState::NoEntry},
        {QString::fromUtf8(QORSTUB_EMPTY_DIR), ParamDialogEntryName, TState::NoEntry},
        {folder.path(), ParamDialogEntryName, TState::NoLibrary},
        {folder.filePath(QStringLiteral("directory")), ParamDialogEntryName, TState::NoLibrary},
        {notALibrary, ParamDialogEntryName, TState::NoLibrary},
    };
    for (const auto& c : cases) {
        SetProgramFolder(c.Folder);
        {
            TDialogLibrary library(c.Entry);
            EXPECT_EQ(library.State(), c.State) << c.Folder.toStdString() << " " << c.Entry;
            EXPECT_EQ(library.Entry<void()>() != nullptr, c.State == TState::Ready);
        }
        // Released with the object.
        EXPECT_FALSE(Loaded(DialogLibraryPath())) << c.Folder.toStdString();
    }
}

TEST_F(DialogLibraryTest, AFileThatIsGoneIsMissingThoughAnEarlierCopyIsLoaded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("libqordialogs.so"));
    ASSERT_TRUE(
        QFile::copy(QString::fromUtf8(QORSTUB_DIR) + QStringLiteral("/libqordialogs.so"), path));
    SetProgramFolder(folder.path());
    EXPECT_EQ(TDialogLibrary(ParamDialogEntryName).State(), TDialogLibrary::TState::Ready);

    void* held = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(TDialogLibrary(ParamDialogEntryName).State(), TDialogLibrary::TState::NoLibrary);
    ::dlclose(held);
}

}  // namespace
