/*
 * Checks TQorDialogs against a stub library that notes each call in the shared QorStubRecord: the
 * entry used, its texts, colours, pointer and sizes. A test first sets the result and the reply
 * bytes, then makes the call and compares both what reached the library and what came back. The
 * fixture clears the record and points the program folder at the stub before each test. Within a
 * test nothing is cleared, so a result stays in force until it is replaced and the call count adds
 * up.
 */
#include "converter/windows/QorDialogs.h"

#include "platform/Cp1251.h"
#include "platform/DialogLibrary.h"
#include "platform/ProgramFolder.h"

#include "StubRecord.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

// The stub library finds this by name (the program exports its symbols).
extern "C" {
// C linkage keeps the name unmangled and default visibility keeps it in the dynamic symbol table.
// Both are needed for the lookup, through which the stub and the tests share this one object.
__attribute__((visibility("default"))) TStubRecord QorStubRecord = {};
}

namespace {

class QorDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The record is global and outlives the fixture, so traces of the previous test have to be
        // wiped here.
        QorStubRecord = TStubRecord{};
        SetProgramFolder(QString::fromUtf8(QORSTUB_DIR));
    }
    // Resets the folder so that later tests in the same process do not find the stub by accident.
    void TearDown() override { SetProgramFolder(QString()); }

    TQorDialogs Dialogs;
};

// Takes just the first TextCount entries, so a missing or extra argument changes the length of the
// list and fails the comparison.
std::vector<std::string> Texts()
{
    std::vector<std::string> texts;
    for (int k = 0; k < QorStubRecord.TextCount; ++k)
        texts.emplace_back(QorStubRecord.Texts[k]);
    return texts;
}

// The text colour comes first and the background second, as the library receives them.
std::vector<uint32_t> Colors() { return {QorStubRecord.Colors[0], QorStubRecord.Colors[1]}; }

// Sets the bytes the stub will write into the caller's buffer. No zero is added: a test that wants
// a terminated text appends it itself, and one that leaves it out checks the handling of an
// unterminated buffer.
void SetReply(const std::string& bytes)
{
    ASSERT_LE(bytes.size(), sizeof QorStubRecord.Reply);
    std::memcpy(QorStubRecord.Reply, bytes.data(), bytes.size());
    QorStubRecord.ReplySize = bytes.size();
}

TEST_F(QorDialogsTest, PropertiesAndTheirDefaults)
{
    const QMetaObject* meta = Dialogs.metaObject();
    std::vector<std::string> names;
    // Starts behind the inherited properties, so QObject's own objectName is not listed. The
    // comparison also fixes the order of declaration.
    for (int k = meta->propertyOffset(); k < meta->propertyCount(); ++k)
        names.emplace_back(meta->property(k).name());
    EXPECT_EQ(names, (std::vector<std::string>{"Button1", "Button2", "DllVersion", "FonColor",
                                               "TextColor"}));
    EXPECT_EQ(Dialogs.property("Button1").toString(), QStringLiteral("Ok"));
    EXPECT_EQ(Dialogs.property("Button2").toString(), QStringLiteral("Cancel"));
    // The top bit is set, so the value is read as unsigned; it does not fit a signed 32-bit
    // integer.
    EXPECT_EQ(Dialogs.property("FonColor").toUInt(), 0x8000000Fu);
    EXPECT_EQ(Dialogs.property("TextColor").toUInt(), 0u);
}

// The short forms fill in buttons and colours from the component's properties. The icon is the
// third argument of the call but reaches the library last, behind both buttons.
TEST_F(QorDialogsTest, ShortFormsPassTheComponentsButtonsAndColours)
{
    QorStubRecord.Result = 7;
    EXPECT_EQ(Dialogs.MsgBox(Cp1251("Предупреждение"), Cp1251("Формат файла"), "ICONWARNING"), 7);
    EXPECT_STREQ(QorStubRecord.Entry, "_QorDlgBox1");
    EXPECT_EQ(Texts(), (std::vector<std::string>{Cp1251("Предупреждение"), Cp1251("Формат файла"),
                                                 "Ok", "Cancel", "ICONWARNING"}));
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{0, 0x8000000F}));

    // Set as a window's description sets them.
    EXPECT_TRUE(Dialogs.setProperty("Button1", QString::fromUtf8("Да")));
    EXPECT_TRUE(Dialogs.setProperty("Button2", QString::fromUtf8("Нет")));
    EXPECT_TRUE(Dialogs.setProperty("TextColor", 255u));
    EXPECT_TRUE(Dialogs.setProperty("FonColor", 0xFFFFFFu));
    char answer[DialogAnswerSize] = {};
    SetReply(std::string("typed") + '\0');
    QorStubRecord.Result = 1;
    EXPECT_EQ(Dialogs.InputBox("Caption", "Prompt", "ICONQUESTION", answer), 1);
    EXPECT_STREQ(QorStubRecord.Entry, "_QorDlgInBox1");
    // Button texts are held as QString and must arrive in Windows-1251, like the texts passed
    // directly.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Caption", "Prompt", Cp1251("Да"), Cp1251("Нет"),
                                                 "ICONQUESTION"}));
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{255, 0xFFFFFF}));
    // The library gets the caller's own array and writes into it, so the array has to be
    // DialogAnswerSize bytes long.
    EXPECT_EQ(QorStubRecord.Pointer, answer);
    EXPECT_STREQ(answer, "typed");
}

// Every argument has a value of its own, so two that were swapped would show. The explicit buttons
// and colours must win over the properties.
TEST_F(QorDialogsTest, LongFormsPassEveryArgumentInOrder)
{
    QorStubRecord.Result = 2;
    EXPECT_EQ(Dialogs.MsgBox("c", "t", "b1", "b2", 0x123456, 0x80000005, "icon"), 2);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"c", "t", "b1", "b2", "icon"}));
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{0x123456, 0x80000005}));

    char answer[DialogAnswerSize] = {};
    EXPECT_EQ(Dialogs.InputBox("c", "p", "b1", "b2", 1, 2, "i", answer), 2);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"c", "p", "b1", "b2", "i"}));
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(QorStubRecord.Pointer, answer);

    // The record is handed on by address, without a copy or a look inside.
    int record[2] = {15, -7};
    QorStubRecord.Result = 1;
    EXPECT_EQ(Dialogs.FreeDialog(Cp1251("Параметры"), "{LABEL(0,0,0,0,0,x)}", record, 325, 120), 1);
    EXPECT_STREQ(QorStubRecord.Entry, "_ParamDialog");
    EXPECT_EQ(Texts(), (std::vector<std::string>{Cp1251("Параметры"), "{LABEL(0,0,0,0,0,x)}"}));
    EXPECT_EQ(QorStubRecord.Pointer, record);
    EXPECT_EQ(QorStubRecord.Width, 325);
    EXPECT_EQ(QorStubRecord.Height, 120);

    Dialogs.SaveSettingToReg("setting", "parameter", "value");
    EXPECT_STREQ(QorStubRecord.Entry, "_SetSettingParamValue");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"setting", "parameter", "value"}));

    SetReply(std::string("stored") + '\0');
    // The reply's closing zero marks the end of the text and is not part of the returned string.
    EXPECT_EQ(Dialogs.LoadSettingFromReg("setting", "parameter"), "stored");
    EXPECT_STREQ(QorStubRecord.Entry, "_GetSettingParamValue");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"setting", "parameter"}));
}

TEST_F(QorDialogsTest, EmptyTextsGoAsEmptyTextsNeverNull)
{
    const std::string e;
    char answer[DialogAnswerSize] = {};
    // A null QString must also reach the library as an empty text; the short forms below take
    // their buttons from here.
    Dialogs.set_Button1(QString());
    Dialogs.set_Button2(QString());
    Dialogs.MsgBox(e, e, e);
    Dialogs.MsgBox(e, e, e, e, 0, 0, e);
    Dialogs.InputBox(e, e, e, answer);
    Dialogs.FreeDialog(e, e, nullptr, 0, 0);
    Dialogs.SaveSettingToReg(e, e, e);
    Dialogs.LoadSettingFromReg(e, e);
    // Proves that all six calls arrived. Without it the zero count of null texts would also hold
    // if nothing had been called.
    EXPECT_EQ(QorStubRecord.Calls, 6);
    EXPECT_EQ(QorStubRecord.NullTexts, 0);
}

TEST_F(QorDialogsTest, BufferTextsComeBackWholeAndNeverBeyondTheirBuffer)
{
    // A single byte above 0x7F, so the long text also shows that such bytes pass unchanged.
    const std::string zh = Cp1251("ж");
    // With the closing zero this makes 512 bytes, and all 511 characters must come back.
    SetReply(std::string(511, zh[0]) + '\0');
    EXPECT_EQ(Dialogs.LoadSettingFromReg("s", "p"), std::string(511, zh[0]));
    // A library that fills the buffer without a zero: the text ends with the buffer.
    SetReply(std::string(600, 'q'));
    EXPECT_EQ(Dialogs.LoadSettingFromReg("s", "p"), std::string(DialogSettingSize, 'q'));
    // One that writes nothing: the buffer's first byte is 0.
    SetReply("");
    EXPECT_EQ(Dialogs.LoadSettingFromReg("s", "p"), "");

    SetReply(std::string(1500, 'v'));
    // The version has a buffer of its own size, and an unterminated reply ends with that one.
    EXPECT_EQ(Dialogs.get_DllVersion(), QString(int(DialogVersionSize), QLatin1Char('v')));
}

TEST_F(QorDialogsTest, DllVersionAsksTheLibraryAndIgnoresWrites)
{
    SetReply(std::string("stub 2.5") + '\0');
    EXPECT_EQ(Dialogs.property("DllVersion").toString(), QStringLiteral("stub 2.5"));
    EXPECT_EQ(QorStubRecord.Calls, 1);
    // A stored value has no effect: reading asks the library again.
    Dialogs.setProperty("DllVersion", QStringLiteral("stored in a form"));
    SetReply(std::string("stub 2.6") + '\0');
    EXPECT_EQ(Dialogs.property("DllVersion").toString(), QStringLiteral("stub 2.6"));
    // Two reads make two calls; the write in between made none.
    EXPECT_EQ(QorStubRecord.Calls, 2);
    EXPECT_STREQ(QorStubRecord.Entry, "_qordialogsdllinfo");
}

TEST_F(QorDialogsTest, WithoutTheLibraryOrItsEntriesNothingHappens)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // The first folder has no library, the second has one that lacks the wanted entries. Dialog
    // calls fail alike in both, and the version text alone tells the two apart.
    const struct {
        QString Folder;
        QString Version;
    } cases[] = {
        {empty.path(), QStringLiteral("Library qordialogs.dll inaccessible")},
        {QString::fromUtf8(QORSTUB_EMPTY_DIR),
         QStringLiteral("Function qordialogsdllinfo not found")},
    };
    for (const auto& c : cases) {
        // The same Dialogs object goes through both folders, so it has to follow a change of the
        // program folder.
        SetProgramFolder(c.Folder);
        // This text and the record below must come through unchanged, since a failed call writes
        // nothing to the caller's memory.
        char answer[DialogAnswerSize] = "kept";
        int record = 3;
        // When no dialog could be shown the answer is -1, which a caller has to tell from a
        // button.
        EXPECT_EQ(Dialogs.MsgBox("c", "t", "ICONWARNING"), -1);
        EXPECT_EQ(Dialogs.MsgBox("c", "t", "b1", "b2", 0, 0, "i"), -1);
        EXPECT_EQ(Dialogs.InputBox("c", "p", "i", answer), -1);
        EXPECT_EQ(Dialogs.InputBox("c", "p", "b1", "b2", 0, 0, "i", answer), -1);
        EXPECT_EQ(Dialogs.FreeDialog("c", "{}", &record, 10, 10), -1);
        Dialogs.SaveSettingToReg("s", "p", "v");
        EXPECT_EQ(Dialogs.LoadSettingFromReg("s", "p"), "");
        EXPECT_EQ(Dialogs.get_DllVersion(), c.Version);
        EXPECT_STREQ(answer, "kept");
        EXPECT_EQ(record, 3);
        EXPECT_EQ(QorStubRecord.Calls, 0);
    }
}

}  // namespace
