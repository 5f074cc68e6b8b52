// The files of the program folder as the converter reads them at start and
// writes them at the end: the settings file and the element library.
#include "converter/ConversionSettings.h"
#include "converter/LibraryStart.h"
#include "converter/SettingsFile.h"
#include "map/MapDocument.h"
#include "platform/Cp1251.h"

#include "LeBytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Finds the library relative to the running test executable through /proc, so the result does not
// depend on the current folder. This ties the helper to Linux.
QString BuiltLibrary()
{
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path() / ".." / "bin";
    return QString::fromStdString((bin / ElementLibraryFileName).string());
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A failed ASSERT leaves this helper but not the calling test, which goes on with the failure
// recorded. The file is closed, and its data flushed, when f goes out of scope.
void WriteFile(const QString& name, const std::vector<uint8_t>& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// The format is two texts, library first, each behind a 32-bit length: 4 + 12 + 4 + 12 = 32 bytes.
TEST(SettingsFileTest, DefaultsWriteThirtyTwoBytes)
{
    TConversionSettings settings;
    EXPECT_EQ(settings.LibraryFileName, "defaultc.mrk");
    EXPECT_EQ(settings.TableFileName, "default.ovtb");
    QTemporaryDir dir;
    const QString name = dir.filePath(SettingsFileName);
    EXPECT_FALSE(LoadSettingsFile(name, settings));  // none yet: the defaults stand
    ASSERT_TRUE(SaveSettingsFile(name, settings));
    EXPECT_EQ(FileBytes(name),
              TLeBytes().U32(12).Raw("defaultc.mrk").U32(12).Raw("default.ovtb").Bytes());
}

TEST(SettingsFileTest, RoundTripOfOtherNames)
{
    TConversionSettings settings;
    settings.LibraryFileName = Cp1251(u8"библиотека.mrk");
    // An empty name is a real value. It is stored as length 0 and must replace the default that
    // the receiving settings start with.
    settings.TableFileName = "";
    TFileBuffer file(SettingsFileBytes(settings));
    TConversionSettings back;
    ReadSettingsFile(file, back);
    EXPECT_EQ(back.LibraryFileName, settings.LibraryFileName);
    EXPECT_EQ(back.TableFileName, "");
}

// Files that are short, lie about a length or hold a zero: what the file holds
// whole is taken, the rest keeps its default, nothing is read past the end.
TEST(SettingsFileTest, BadFilesKeepTheDefaultsTheyDoNotHold)
{
    // Library and Table are the names expected after reading, whether they come from the bytes or
    // from the defaults.
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Library;
        const char* Table;
    };
    // The two names are taken one after the other, and a bad first one ends the reading. In the
    // case with zeros the first text is cut to "ab", but its length still covers all 4 bytes, so
    // the second length is found after the "c". The second text starts with a zero and becomes
    // empty, which differs from falling back to the default.
    const TCase cases[] = {
        {"empty", {}, "defaultc.mrk", "default.ovtb"},
        {"short first length", {3, 0}, "defaultc.mrk", "default.ovtb"},
        {"short first text", TLeBytes().U32(5).Raw("ab").Bytes(), "defaultc.mrk", "default.ovtb"},
        {"length beyond the file", TLeBytes().U32(0xFFFFFFF0).Raw("abc").Bytes(), "defaultc.mrk",
         "default.ovtb"},
        {"no second length", TLeBytes().U32(1).Raw("a").Bytes(), "a", "default.ovtb"},
        {"short second text", TLeBytes().U32(1).Raw("a").U32(9).Raw("xy").Bytes(), "a",
         "default.ovtb"},
        {"zero ends a text",
         TLeBytes().U32(4).Raw(std::string("ab\0c", 4)).U32(3).Raw(std::string("\0zz", 3)).Bytes(),
         "ab", ""},
        {"bytes after both texts", TLeBytes().U32(1).Raw("a").U32(1).Raw("b").Raw("tail").Bytes(),
         "a", "b"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh settings for each case, otherwise a name read earlier would pass for a kept
        // default.
        TConversionSettings settings;
        TFileBuffer file(c.Bytes);
        ReadSettingsFile(file, settings);
        EXPECT_EQ(settings.LibraryFileName, c.Library);
        EXPECT_EQ(settings.TableFileName, c.Table);
    }
}

TEST(SettingsFileTest, AFolderOfThatNameIsNoSettingsFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(SettingsFileName);
    // A folder in the file's place makes opening fail for every user, even one whom file
    // permissions would not stop.
    ASSERT_TRUE(QDir(dir.path()).mkdir(SettingsFileName));
    TConversionSettings settings;
    EXPECT_FALSE(LoadSettingsFile(name, settings));
    EXPECT_EQ(settings.TableFileName, "default.ovtb");
    // Nor can it be written over: the failure is reported with its reason.
    std::string why;
    EXPECT_FALSE(SaveSettingsFile(name, settings, &why));
    EXPECT_FALSE(why.empty());
}

// Each test gets its own document, settings and temporary folder. Settings receives a plain
// pointer to the library that Document owns; being declared later, it is also destroyed first.
class LibraryStartTest : public testing::Test {
protected:
    // Returns the message for the user; an empty text means there is nothing to report.
    std::string Start(const QString& file) { return StartElementLibrary(Document, Settings, file); }
    int LevelCount() const { return Document.ElementLibrary->Count(); }

    QTemporaryDir Dir;
    TMapDocument Document;
    TConversionSettings Settings;
};

TEST_F(LibraryStartTest, TheGeneratedLibraryIsGiven)
{
    EXPECT_EQ(Start(BuiltLibrary()), "");
    EXPECT_EQ(Settings.ElementLibrary, Document.ElementLibrary.get());
    // Stops the test here when there are no levels, because the next line uses the first one.
    ASSERT_GT(LevelCount(), 0);
    EXPECT_GT(Document.ElementLibrary->Get(0)->Count(), 0);
    EXPECT_GT(Document.Marks->Count(), 0);
}

TEST_F(LibraryStartTest, AMissingLibraryAddsBaseLibraryAndGivesNone)
{
    EXPECT_EQ(Start(Dir.filePath(ElementLibraryFileName)),
              Cp1251(u8"Ошибка загрузки библиотеки элементов."));
    // The document still gets a library with one level to work with, but the settings get no
    // pointer, so the two must not be assumed to go together.
    EXPECT_EQ(Settings.ElementLibrary, nullptr);
    ASSERT_EQ(LevelCount(), 1);
    EXPECT_EQ(Document.ElementLibrary->Get(0)->Values.GetValue(LevelNameID), "Base Library");
}

TEST_F(LibraryStartTest, AnotherFirstWordReadsNothingSilently)
{
    const QString name = Dir.filePath(ElementLibraryFileName);
    // A version-1 marks chunk.
    WriteFile(name, TLeBytes().U32(0x00130001).U32(0).Bytes());
    // Unlike a missing file, a file that opens but starts with another word gives no message. The
    // settings do get the library, which stays without levels.
    EXPECT_EQ(Start(name), "");
    EXPECT_EQ(Settings.ElementLibrary, Document.ElementLibrary.get());
    EXPECT_EQ(LevelCount(), 0);
}

TEST_F(LibraryStartTest, ADamagedLibraryKeepsWhatWasReadAndSaysSo)
{
    std::vector<uint8_t> bytes = FileBytes(BuiltLibrary());
    // Keeps the subtraction below from wrapping around, the size being unsigned, and leaves a good
    // part of the file in place.
    ASSERT_GT(bytes.size(), 200u);
    // Only the tail is lost, so the marks that were read before the cut are expected to survive in
    // the document.
    bytes.resize(bytes.size() - 100);
    const QString name = Dir.filePath(ElementLibraryFileName);
    WriteFile(name, bytes);
    const std::string message = Start(name);
    // A result of 0 from rfind with position 0 means the message begins with this text; whatever
    // follows it is left open.
    EXPECT_EQ(message.rfind(Cp1251(u8"Библиотека элементов повреждена"), 0), 0u) << message;
    EXPECT_EQ(Settings.ElementLibrary, Document.ElementLibrary.get());
    EXPECT_GT(Document.Marks->Count(), 0);
}

}  // namespace
