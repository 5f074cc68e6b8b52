// The dialog library called by a program without a QApplication: no window can
// be shown, so every entry that shows one returns -1 at once. (This program
// creates no application of its own; each test runs in a process of its own.)
#include "platform/DialogLibrary.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

void ExpectNothingShown()
{
    SetProgramFolder(QString::fromUtf8(QORDIALOGS_BUILD_DIR));
    char record[512] = "untouched";
    {
        TDialogLibrary library(ParamDialogEntryName);
        ASSERT_EQ(library.State(), TDialogLibrary::TState::Ready);
        EXPECT_EQ(library.Entry<TParamDialogEntry>()(
                      "", "{OKBUTTON(1,0,0,50,20,0,Ok) EDIT(0,0,30,100,0,0,0)}", record, 100, 80),
                  -1);
    }
    {
        TDialogLibrary library(QorDlgBox1EntryName);
        EXPECT_EQ(library.Entry<TQorDlgBox1Entry>()("", "text", "OK", "", 0, 0, "ICONWARNING"), -1);
    }
    {
        TDialogLibrary library(QorDlgInBox1EntryName);
        EXPECT_EQ(library.Entry<TQorDlgInBox1Entry>()("", "text", "OK", "", 0, 0, "", record), -1);
    }
    EXPECT_STREQ(record, "untouched");
    SetProgramFolder(QString());
}

TEST(DialogLibraryWithoutApplication, ShowsNothing)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    ExpectNothingShown();
}

TEST(DialogLibraryWithoutApplication, AGuiApplicationIsNotEnough)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    ExpectNothingShown();
}

}  // namespace
