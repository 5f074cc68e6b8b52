/*
 * Calls the library's message box and input box entries, then checks the result number, the look
 * of the box and the answer buffer. A test first creates a TModalDriver with a lambda that acts on
 * the open box, then makes the call, which returns once the lambda has closed it. The driver
 * therefore has to exist before the call; checks on widgets belong in the lambda, and checks on
 * results and buffers follow the call. Russian texts go to the library as CP1251 bytes and are
 * compared with widget texts as QString.
 */
#include "LibraryCalls.h"

#include "platform/ControlColor.h"
#include "platform/Cp1251.h"

#include "ModalDriver.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>

#include <cstring>
#include <string>
#include <vector>

namespace {

QString W(const char* utf8) { return QString::fromUtf8(utf8); }

class MessageBoxTest : public TLibraryFolder {};

// Returns the entry's own result, or -2 from CallEntry when the entry is not found, a value no
// test here expects. The temporary string behind the caption lives until the call has returned, so
// its pointer stays valid while the box is open.
int Box(const std::string& text, const char* button1, const char* button2, uint32_t textColor,
        uint32_t backColor, const char* icon)
{
    return CallEntry<TQorDlgBox1Entry>(QorDlgBox1EntryName, Cp1251("Удаление слоя").c_str(),
                                       text.c_str(), button1, button2, textColor, backColor, icon);
}

// The answer must point to DialogAnswerSize bytes or be null; null is itself a tested case.
int InputBox(const char* button1, const char* button2, char* answer)
{
    return CallEntry<TQorDlgInBox1Entry>(QorDlgInBox1EntryName, "Input", "Your answer:", button1,
                                         button2, uint32_t(0), ButtonFaceColor, "", answer);
}

// The box's labels: the icon's (with a picture) and the text's.
QLabel* IconLabel(QWidget* box)
{
    // A null result means that the box shows no icon, and the icon test relies on that.
    for (QLabel* label : box->findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            return label;
    return nullptr;
}

// The callers use the result at once, so the box must have a text label, even if its text is
// empty.
QLabel* TextLabel(QWidget* box)
{
    for (QLabel* label : box->findChildren<QLabel*>())
        if (label->pixmap().isNull())
            return label;
    return nullptr;
}

TEST_F(MessageBoxTest, ResultTellsWhichButtonClosedTheBox)
{
    // Esc and the close box share 0, which keeps them apart from both buttons.
    const struct {
        const char* Closer;
        int Result;
    } cases[] = {{"first", 1}, {"second", 2}, {"Esc", 0}, {"close box", 0}};
    for (const auto& c : cases) {
        TModalDriver driver([&](QWidget* box) {
            const std::string closer = c.Closer;
            if (closer == "first")
                Click(Button(box, W("Да")));
            else if (closer == "second")
                Click(Button(box, W("Нет")));
            else if (closer == "Esc")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        EXPECT_EQ(Box(Cp1251("Удаляется слой, содержащий объекты! Продолжить?"),
                      Cp1251("Да").c_str(), Cp1251("Нет").c_str(), 255, ButtonFaceColor,
                      "ICONQUESTION"),
                  c.Result)
            << c.Closer;
        // The result alone is not enough: it says nothing about whether the lambda had a box to
        // act on.
        EXPECT_TRUE(driver.Ran());
    }
}

TEST_F(MessageBoxTest, IconsColoursAndButtons)
{
    // Names are matched with their case, so "iconwarning" shows no icon. An unlisted name, an
    // empty one and null still show the box, just without a picture.
    const struct {
        const char* Icon;
        bool Shown;
    } icons[] = {{"ICONWARNING", true}, {"ICONQUESTION", true},
                 {"ICONERROR", false},  {"iconwarning", false},
                 {"", false},           {nullptr, false}};
    for (const auto& c : icons) {
        TModalDriver driver([&](QWidget* box) {
            EXPECT_EQ(IconLabel(box) != nullptr, c.Shown) << (c.Icon ? c.Icon : "null");
            box->close();
        });
        Box("text", "OK", "", 0, ButtonFaceColor, c.Icon);
    }

    // The background and text colours as given (0x00BBGGRR or system colours);
    // a button without a caption is not shown.
    TModalDriver driver([](QWidget* box) {
        // 0x102030 holds blue 0x10, green 0x20 and red 0x30, so the QColor, which takes red first,
        // has the bytes in reverse. The text colour 255 is 0x0000FF, pure red.
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(0x30, 0x20, 0x10));
        EXPECT_EQ(TextLabel(box)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(TextLabel(box)->text(), W("Невозможно удалить единственный слой!"));
        EXPECT_EQ(box->findChildren<QPushButton*>().size(), 1);
        box->close();
    });
    Box(Cp1251("Невозможно удалить единственный слой!"), "OK", "", 255, 0x102030, "ICONWARNING");

    // The layers editor's two boxes: red text on the button face.
    TModalDriver warning([](QWidget* box) {
        // ButtonFaceColor stands for a system colour, so the expected value comes from the
        // application's palette and not from the bytes of the number.
        EXPECT_EQ(box->palette().color(QPalette::Window),
                  QApplication::palette().color(QPalette::Button));
        SavePicture(box, "QorDialogs_Warning.png");
        box->close();
    });
    Box(Cp1251("Невозможно удалить единственный слой!"), "OK", Cp1251("Отмена").c_str(), 255,
        ButtonFaceColor, "ICONWARNING");
    TModalDriver question([](QWidget* box) {
        SavePicture(box, "QorDialogs_Question.png");
        box->close();
    });
    Box(Cp1251("Удаляется слой, содержащий объекты! Продолжить?"), Cp1251("Да").c_str(),
        Cp1251("Нет").c_str(), 255, ButtonFaceColor, "ICONQUESTION");
}

TEST_F(MessageBoxTest, InputBoxWritesTheAnswerOnlyForTheFirstButton)
{
    // A 256-byte answer and a sentinel after it.
    struct {
        // Both members are char arrays, so After starts right behind the last byte of Answer and a
        // write one byte too long changes it.
        char Answer[DialogAnswerSize];
        char After[8];
    } buffer;
    const struct {
        const char* Closer;
        QString Typed;
        int Result;
        std::string Answer;
    } cases[] = {
        {"first", W("Ответ"), 1, Cp1251("Ответ")},
        {"first", QString(300, QLatin1Char('x')), 1, std::string(255, 'x')},
        {"second", W("ignored"), 2, "before"},
        {"Esc", W("ignored"), 0, "before"},
    };
    for (const auto& c : cases) {
        // The fill comes first because it covers both members; "before" is then the text that must
        // survive when the answer is not written.
        std::memset(&buffer, 'S', sizeof buffer);
        std::strcpy(buffer.Answer, "before");
        TModalDriver driver([&](QWidget* box) {
            // The line starts empty.
            EXPECT_TRUE(Edits(box).at(0)->text().isEmpty());
            // Text is typed in the cancelling cases too, so an unchanged buffer shows that the
            // input was dropped and not that there was none.
            Type(Edits(box).at(0), c.Typed);
            const std::string closer = c.Closer;
            if (closer == "first")
                Click(Button(box, W("OK")));
            else if (closer == "second")
                Click(Button(box, W("Cancel")));
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(InputBox("OK", "Cancel", buffer.Answer), c.Result) << c.Closer;
        // The string ends at the first zero byte. For 300 typed characters it has 255, so with the
        // zero the 256 bytes are exactly full.
        EXPECT_EQ(std::string(buffer.Answer), c.Answer);
        EXPECT_EQ(std::string(buffer.After, 8), std::string(8, 'S'));
    }

    // No box is expected for a null answer; the driver would close one that did appear, and Ran()
    // would then report it.
    TModalDriver driver([](QWidget* box) { box->close(); });
    EXPECT_EQ(InputBox("OK", "Cancel", nullptr), -1);
    EXPECT_FALSE(driver.Ran());
}

TEST_F(MessageBoxTest, BoxesBelongToTheCallersActiveWindow)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    // The rest makes sense only with an active window, hence the ASSERT, which ends the test here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TModalDriver driver([&](QWidget* box) {
        EXPECT_EQ(box->parentWidget(), &window);
        box->close();
    });
    Box("text", "OK", "", 0, ButtonFaceColor, "");
    EXPECT_TRUE(driver.Ran());
    // The box is gone with the call.
    EXPECT_TRUE(window.findChildren<QDialog*>().isEmpty());
}

TEST_F(MessageBoxTest, NullTextsAreEmpty)
{
    TModalDriver driver([](QWidget* box) {
        EXPECT_TRUE(box->windowTitle().isEmpty());
        EXPECT_TRUE(TextLabel(box)->text().isEmpty());
        EXPECT_TRUE(box->findChildren<QPushButton*>().isEmpty());
        box->close();
    });
    // Calls the entry directly because Box takes its text as a std::string, which cannot carry a
    // null pointer. The result is 0 since the lambda closes the window without a button.
    EXPECT_EQ(CallEntry<TQorDlgBox1Entry>(QorDlgBox1EntryName, nullptr, nullptr, nullptr, nullptr,
                                          uint32_t(0), uint32_t(0), nullptr),
              0);
    EXPECT_TRUE(driver.Ran());
}

}  // namespace
