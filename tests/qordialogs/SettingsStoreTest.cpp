/*
 * Drives the dialog library's setting and version entries through CallEntry and checks what
 * reaches the caller's buffers. kConfig is built during static initialisation and points
 * XDG_CONFIG_HOME at a fresh folder, so it has to exist before the first entry runs. Store then
 * writes a text under a setting and parameter name, and Read fetches it into a guarded buffer and
 * returns it. The tests share that one store, so a name written earlier in the program can still
 * be found later.
 */
#include "LibraryCalls.h"

#include "platform/Cp1251.h"

#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The store writes under $XDG_CONFIG_HOME: a folder of this test program's own,
// set before the application starts and removed when the program ends.
struct TConfigFolder {
    std::string Path;
    TConfigFolder()
    {
        char folder[] = "/tmp/qordialogs-config-XXXXXX";
        if (::mkdtemp(folder) != nullptr) {
            // Stays empty when mkdtemp fails, and the environment is then left alone. The first
            // assertion of the settings test stops on an empty Path, before a value is written
            // elsewhere.
            Path = folder;
            ::setenv("XDG_CONFIG_HOME", folder, 1);
        }
    }
    ~TConfigFolder()
    {
        // The overload taking an error_code reports a failed removal here instead of throwing out
        // of a destructor.
        std::error_code ignored;
        if (!Path.empty())
            std::filesystem::remove_all(Path, ignored);
    }
};
const TConfigFolder kConfig;

class SettingsStoreTest : public TLibraryFolder {};

void Store(const std::string& setting, const std::string& parameter, const std::string& value)
{
    CallEntry<TSetSettingParamValueEntry>(SetSettingParamValueEntryName, setting.c_str(),
                                          parameter.c_str(), value.c_str());
}

// The read into a 512-byte buffer followed by a sentinel.
std::string Read(const std::string& setting, const std::string& parameter)
{
    // Two char arrays need no padding between them, so a byte written past Value lands in After
    // and changes an 'S'.
    struct {
        char Value[DialogSettingSize];
        char After[8];
    } buffer;
    std::memset(&buffer, 'S', sizeof buffer);
    CallEntry<TGetSettingParamValueEntry>(GetSettingParamValueEntryName, setting.c_str(),
                                          parameter.c_str(), buffer.Value);
    EXPECT_EQ(std::string(buffer.After, 8), std::string(8, 'S'));
    // The scan is bounded by the array, so a value without a zero gives n equal to its size and
    // fails the check below instead of running on into After.
    const size_t n = strnlen(buffer.Value, sizeof buffer.Value);
    EXPECT_LT(n, sizeof buffer.Value) << "no zero in the value";
    return std::string(buffer.Value, n);
}

TEST_F(SettingsStoreTest, TextsComeBackUnderTheirNames)
{
    ASSERT_FALSE(kConfig.Path.empty());
    const std::string russian = Cp1251("Значение: \"текст\" = 1; [x]");
    Store("Window", "Caption", russian);
    Store("Window", "Empty", "");
    // Names that would nest groups or collide if taken as key paths.
    Store("a/b", "c", "first");
    // Joined with a slash, this pair and the one before would both become a/b/c, and so would the
    // next if a backslash counted as a slash. Three different texts show whether the names are
    // kept apart.
    Store("a", "b/c", "second");
    Store("a\\b", "c", "third");
    Store("", "", "nameless");
    Store("100%", "%2F", "percent");

    EXPECT_EQ(Read("Window", "Caption"), russian);
    EXPECT_EQ(Read("Window", "Empty"), "");
    EXPECT_EQ(Read("Window", "Missing"), "");
    EXPECT_EQ(Read("Nothing", "Caption"), "");
    EXPECT_EQ(Read("a/b", "c"), "first");
    EXPECT_EQ(Read("a", "b/c"), "second");
    EXPECT_EQ(Read("a\\b", "c"), "third");
    EXPECT_EQ(Read("", ""), "nameless");
    EXPECT_EQ(Read("100%", "%2F"), "percent");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(kConfig.Path) +
                                  QStringLiteral("/qordialogs/settings.ini")));

    // A value is read back as at most 511 bytes and a zero.
    Store("Window", "Long", std::string(511, 'y'));
    EXPECT_EQ(Read("Window", "Long"), std::string(511, 'y'));
    Store("Window", "Longer", std::string(2000, 'z'));
    EXPECT_EQ(Read("Window", "Longer"), std::string(511, 'z'));
}

TEST_F(SettingsStoreTest, VersionText)
{
    struct {
        char Text[DialogVersionSize];
        char After[8];
    } buffer;
    std::memset(&buffer, 'S', sizeof buffer);
    CallEntry<TQorDialogsDllInfoEntry>(QorDialogsDllInfoEntryName, buffer.Text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the version text is free.
    EXPECT_EQ(std::string(buffer.Text).rfind("qordialogs 1.0", 0), 0u) << buffer.Text;
    EXPECT_EQ(std::string(buffer.After, 8), std::string(8, 'S'));
}

}  // namespace
