/*
 * Shows dialogs that a template text describes and a plain record fills, works their fields as a
 * user would, and looks at the record afterwards. Values go from the record into the widgets when
 * the dialog opens and come back only when the button numbered 1 closes it. Widgets are therefore
 * checked inside the TModalDriver lambda and the record after ParamDialog has returned. Fields are
 * found by type and position, so the indexes used here depend on the order of the elements in the
 * templates.
 */
#include "LibraryCalls.h"

#include "platform/Cp1251.h"

#include "DialogTemplates.h"
#include "ModalDriver.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>
#include <cstring>
#include <vector>

namespace {

using namespace SystemDialogs;

QString W(const char* utf8) { return QString::fromUtf8(utf8); }
// Takes n bytes as they are, zeros included, so whole records and buffers without a final zero can
// be compared.
std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

class ParamDialogTest : public TLibraryFolder {};

// The search goes through all levels, so fields inside group boxes are found too. The order of
// findChildren is kept, since the tests pick widgets by index.
template <class T>
std::vector<T*> All(QWidget* window)
{
    const QList<T*> found = window->findChildren<T*>();
    return std::vector<T*>(found.begin(), found.end());
}

// For the export dialog the order is that of the ExportRecord arguments: (-150, 20, 3000, 2000)
// reads back as the same four numbers.
std::vector<int> SpinValues(QWidget* window)
{
    std::vector<int> values;
    for (QSpinBox* box : All<QSpinBox>(window))
        values.push_back(box->value());
    return values;
}

// In the export dialog the order is black, grey, white, matching BackBlack, BackGrey and
// BackWhite.
std::vector<bool> RadioStates(QWidget* window)
{
    std::vector<bool> states;
    for (QRadioButton* radio : All<QRadioButton>(window))
        states.push_back(radio->isChecked());
    return states;
}

// The layer names become the combo box items through the template, while the chosen index lives in
// the record. The library gets the record's address, so the caller sees any change in its own
// variable.
int ShowExport(TMobileExportSettings& record, const std::vector<std::string>& layers,
               const std::function<void(QWidget*)>& drive)
{
    TModalDriver driver(drive);
    const int result = ParamDialog(ExportCaption().c_str(), ExportTemplate(layers).c_str(), &record,
                                   ExportWidth, ExportHeight);
    EXPECT_TRUE(driver.Ran());
    return result;
}

// Already in CP1251, because the names go into the template text. "Здания" has index 1, the value
// expected after one step down in the combo box.
const std::vector<std::string> kLayers = {Cp1251("Слой 1"), Cp1251("Здания")};

// Changes every field of the export dialog: the title, the layer, the check
// box, the block's x, and the background (white instead of grey).
void EditExportFields(QWidget* dialog)
{
    Type(Edits(dialog).at(0), W("Город"));
    // One key press moves the choice by one item, so this gives index 1 only if the record started
    // at index 0.
    QTest::keyClick(All<QComboBox>(dialog).at(0), Qt::Key_Down);
    Click(All<QCheckBox>(dialog).at(0));
    // Type selects the old number first, so 77 replaces it and is not added to its digits.
    Type(All<QSpinBox>(dialog).at(0), W("77"));
    Click(All<QRadioButton>(dialog).at(2));
}

TEST_F(ParamDialogTest, EveryFieldKindReachesTheRecordAfterOk)
{
    TMobileExportSettings record = ExportRecord(-150, 20, 3000, 2000);
    // No element of the template refers to SquareSize or HeadFlag, so these values must come back
    // untouched.
    record.SquareSize = 512;
    record.HeadFlag = 0xAB;
    const int result = ShowExport(record, kLayers, [](QWidget* dialog) {
        EXPECT_EQ(Edits(dialog).at(0)->text(), W("New map"));
        EXPECT_EQ(All<QComboBox>(dialog).at(0)->currentText(), W("Слой 1"));
        EXPECT_FALSE(All<QCheckBox>(dialog).at(0)->isChecked());
        EXPECT_EQ(SpinValues(dialog), (std::vector<int>{-150, 20, 3000, 2000}));
        EXPECT_EQ(RadioStates(dialog), (std::vector<bool>{false, true, false}));
        EditExportFields(dialog);
        // One choice per group: white unchecks grey.
        EXPECT_EQ(RadioStates(dialog), (std::vector<bool>{false, false, true}));
        // The button has to come last: closing the dialog is what carries the edited values into
        // the record.
        Click(Button(dialog, W("Ok")));
    });
    EXPECT_EQ(result, 1);
    // The title typed as Unicode comes back as CP1251 bytes with a final zero.
    EXPECT_STREQ(record.Title, Cp1251("Город").c_str());
    EXPECT_EQ(record.SearchLayer, 1);
    EXPECT_EQ(record.CreateMapList, 1);
    EXPECT_EQ(record.BlockX, 77);
    EXPECT_EQ(record.BlockY, 20);
    EXPECT_EQ(record.BackBlack, 0);
    EXPECT_EQ(record.BackGrey, 0);
    EXPECT_EQ(record.BackWhite, 1);
    // Bytes that no element names stay.
    EXPECT_EQ(record.Reserved, 5);
    EXPECT_EQ(record.SquareSize, 512);
    EXPECT_EQ(record.HeadFlag, 0xAB);
}

enum class TCloser { CancelButton, Escape, CloseBox, EnterInEdit };

// Meant for the export dialog, which has a "Cancel" button and a line edit. Enter goes to that
// edit and not to a button, so the dialog itself must pass it on to the accepting one.
void CloseBy(QWidget* dialog, TCloser closer)
{
    switch (closer) {
    case TCloser::CancelButton: Click(Button(dialog, W("Cancel"))); break;
    case TCloser::Escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
    case TCloser::CloseBox: dialog->close(); break;
    case TCloser::EnterInEdit: QTest::keyClick(Edits(dialog).at(0), Qt::Key_Return); break;
    }
}

TEST_F(ParamDialogTest, OnlyTheButtonNumberedOneWritesTheRecord)
{
    const struct {
        TCloser Closer;
        int Result;
        bool Written;
        const char* Name;
    } cases[] = {
        // Esc and the close box give the first cancelling button's number.
        {TCloser::CancelButton, 2, false, "Cancel"},
        {TCloser::Escape, 2, false, "Esc"},
        {TCloser::CloseBox, 2, false, "close box"},
        // Enter presses the first accepting button.
        {TCloser::EnterInEdit, 1, true, "Enter"},
    };
    for (const auto& c : cases) {
        TMobileExportSettings record = ExportRecord(1, 2, 3, 4);
        // The copy is taken before the call, as the call may change the record in place.
        const TMobileExportSettings before = record;
        const int result = ShowExport(record, kLayers, [&](QWidget* dialog) {
            // All fields are edited before each way of closing, so an unchanged record proves that
            // the edits were dropped.
            EditExportFields(dialog);
            CloseBy(dialog, c.Closer);
        });
        EXPECT_EQ(result, c.Result) << c.Name;
        // Comparing whole records makes a change in any field count as written.
        EXPECT_EQ(Bytes(&record, sizeof record) != Bytes(&before, sizeof before), c.Written)
            << c.Name;
    }
}

TEST_F(ParamDialogTest, ButtonNumbersAreTheResults)
{
    // A template whose accepting button is 7 and whose cancelling button is 1.
    const std::string text = "{OKBUTTON(7,10,40,60,20,0,Seven) CANCELBUTTON(1,80,40,60,20,0,One) "
                             "CANCELBUTTON(3,150,40,60,20,0,Three) EDIT(0,10,10,200,0,0,0)}";
    // Writing depends on the number and not on the kind of button: Seven accepts but returns 7 and
    // writes nothing, while One is a cancelling button and writes because its number is 1. Esc
    // also returns 1, the number of the first cancelling button, yet leaves the record alone. A
    // result of 1 by itself thus does not prove that the record was written.
    const struct {
        const char* Button;  // null: Esc
        int Result;
        bool Written;
    } cases[] = {{"Seven", 7, false}, {"One", 1, true}, {"Three", 3, false}, {nullptr, 1, false}};
    for (const auto& c : cases) {
        // The edit's offset is 0, so a plain buffer of one edit field's size serves as the whole
        // record.
        char record[DialogEditFieldSize] = "old";
        TModalDriver driver([&](QWidget* dialog) {
            Type(Edits(dialog).at(0), W("new"));
            if (c.Button != nullptr)
                Click(Button(dialog, W(c.Button)));
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(ParamDialog("", text.c_str(), record, 220, 70), c.Result);
        EXPECT_STREQ(record, c.Written ? "new" : "old") << (c.Button ? c.Button : "Esc");
    }

    // Without a cancelling button Esc gives 0, and the record stays.
    TKeyNameSettings record = KeyName("ID", "Name");
    // The key is changed before Esc, so "ID" afterwards shows that the edit was not stored.
    TModalDriver driver([](QWidget* dialog) {
        Type(Edits(dialog).at(0), W("changed"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(ParamDialog(KeyNameCaption().c_str(), KeyNameTemplate().c_str(), &record,
                          KeyNameWidth, KeyNameHeight),
              0);
    EXPECT_STREQ(record.Key, "ID");
}

TEST_F(ParamDialogTest, NumberBoxesAreClampedOnLoad)
{
    // 150 lies above the range of -100 to 100 and is shown as 100; -7 is inside and stays. Ok then
    // stores what the box shows, so the clamped 100 replaces 150 in the record.
    TOffsetSettings record{150, -7};
    TModalDriver driver([](QWidget* dialog) {
        EXPECT_EQ(SpinValues(dialog), (std::vector<int>{100, -7}));
        Click(Button(dialog, W("Ok")));
    });
    EXPECT_EQ(ParamDialog(OffsetCaption().c_str(), OffsetTemplate().c_str(), &record, OffsetWidth,
                          OffsetHeight),
              1);
    EXPECT_EQ(record.OffsetX, 100);
    EXPECT_EQ(record.OffsetY, -7);

    // Typing beyond the range is refused too.
    TOffsetSettings typed{0, 0};
    TModalDriver typing([](QWidget* dialog) {
        Type(All<QSpinBox>(dialog).at(1), W("-250"));
        Click(Button(dialog, W("Ok")));
    });
    ParamDialog("", OffsetTemplate().c_str(), &typed, OffsetWidth, OffsetHeight);
    // Only the lower bound is checked, which leaves open how much of "-250" the box keeps while it
    // is typed.
    EXPECT_GE(typed.OffsetY, -100);
}

TEST_F(ParamDialogTest, FirstSetRadioFlagOfAGroupWins)
{
    TMobileExportSettings record = ExportRecord(0, 0, 0, 0);
    // Any value other than zero counts as set, and here all three are. Black comes first and wins;
    // Ok then stores plain 1 and 0, so none of the nines remains.
    record.BackBlack = record.BackGrey = record.BackWhite = 9;
    const int result = ShowExport(record, kLayers, [](QWidget* dialog) {
        EXPECT_EQ(RadioStates(dialog), (std::vector<bool>{true, false, false}));
        Click(Button(dialog, W("Ok")));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(record.BackBlack, 1);
    EXPECT_EQ(record.BackGrey, 0);
    EXPECT_EQ(record.BackWhite, 0);
}

TEST_F(ParamDialogTest, ComboIndexWithoutItsItemShowsNoneAndStays)
{
    // The three ways an index can miss its item: 2 is one past the last of two layers, -1 is below
    // the first, and 0 has no item in an empty list.
    const struct {
        std::vector<std::string> Layers;
        int32_t Index;
    } cases[] = {{kLayers, 2}, {kLayers, -1}, {{}, 0}};
    for (const auto& c : cases) {
        TMobileExportSettings record = ExportRecord(0, 0, 0, 0);
        record.SearchLayer = c.Index;
        ShowExport(record, c.Layers, [](QWidget* dialog) {
            // Qt's index for "nothing chosen". Ok must not store it, or the 2 in the first case
            // would come back as -1.
            EXPECT_EQ(All<QComboBox>(dialog).at(0)->currentIndex(), -1);
            Click(Button(dialog, W("Ok")));
        });
        EXPECT_EQ(record.SearchLayer, c.Index);
    }
}

TEST_F(ParamDialogTest, EditFieldsHoldAtMost255Bytes)
{
    // The identifier has no zero in its 256 bytes; a sentinel follows the record.
    struct {
        // Fields is the first member, so the address of the outer struct is also that of the
        // record the template describes.
        TKeyNameSettings Fields;
        char After[8];
    } record;
    // Without a zero in Key, reading it as an ordinary C string would run on into Name. The dialog
    // has to stop by itself after 255 characters.
    std::memset(record.Fields.Key, 'k', sizeof record.Fields.Key);
    std::strcpy(record.Fields.Name, "n");
    std::memset(record.After, 'S', sizeof record.After);
    TModalDriver driver([](QWidget* dialog) {
        EXPECT_EQ(Edits(dialog).at(0)->text(), QString(255, QLatin1Char('k')));
        // "Ж" is the single byte 0xC6 in CP1251, so 255 characters fill 255 bytes and leave one
        // for the final zero.
        Type(Edits(dialog).at(1), QString(300, QChar(0x0416)));  // 300 times "Ж"
        EXPECT_EQ(Edits(dialog).at(1)->text().size(), 255);
        Click(Button(dialog, W("Ok")));
    });
    EXPECT_EQ(ParamDialog("", KeyNameTemplate().c_str(), &record, KeyNameWidth, KeyNameHeight), 1);
    // Nothing was typed into this field, yet its last byte changes from 'k' to zero, because Ok
    // stores every field again.
    EXPECT_EQ(Bytes(record.Fields.Key, 256), std::string(255, 'k') + '\0');
    EXPECT_EQ(Bytes(record.Fields.Name, 256), std::string(255, '\xC6') + '\0');
    EXPECT_EQ(Bytes(record.After, 8), std::string(8, 'S'));
}

// The colour of the image at pixel (x, y) of the picture the dialog shows.
QColor ImagePixel(QWidget* dialog, int x, int y)
{
    QLabel* picture = nullptr;
    // Text labels have a null pixmap and are passed over. Should several labels carry a picture,
    // the last one is used.
    for (QLabel* label : All<QLabel>(dialog))
        if (!label->pixmap().isNull())
            picture = label;
    if (picture == nullptr) {
        ADD_FAILURE() << "no picture";
        return QColor();
    }
    // Takes the image to be drawn unscaled from the label's top left corner, so (x, y) in the
    // image is (x, y) in the label.
    const QPoint at = picture->mapTo(dialog, QPoint(x, y));
    // Reads the pixel from the rendered dialog and not from the label's pixmap, so the test sees
    // what is really drawn.
    return dialog->grab().toImage().pixelColor(at);
}

TEST_F(ParamDialogTest, ImagesShowTheRecordsColours)
{
    // Quarters of 0x00BBGGRR colours: red, green above; blue, black below.
    std::vector<uint32_t> record = DialogImage(100, 200, [](int x, int y) -> uint32_t {
        // The lowest byte is red, so 0x0000FF is red and 0xFF0000 is blue.
        return y < 100 ? (x < 50 ? 0x0000FF : 0x00FF00) : (x < 50 ? 0xFF0000 : 0x000000);
    });
    TModalDriver driver([](QWidget* dialog) {
        // One point near each corner, each in a quarter of another colour, so swapped red and blue
        // or a mirrored image would fail.
        EXPECT_EQ(ImagePixel(dialog, 10, 10), QColor(255, 0, 0));
        EXPECT_EQ(ImagePixel(dialog, 90, 10), QColor(0, 255, 0));
        EXPECT_EQ(ImagePixel(dialog, 10, 190), QColor(0, 0, 255));
        EXPECT_EQ(ImagePixel(dialog, 90, 190), QColor(0, 0, 0));
        Click(Button(dialog, W("Ok")));
    });
    EXPECT_EQ(ParamDialog(AboutCaption().c_str(), AboutTemplate().c_str(), record.data(),
                          AboutWidth, AboutHeight),
              1);
}

TEST_F(ParamDialogTest, ImageSizesOutOfRangeShowAnEmptyImage)
{
    // 4096 is the largest side that is shown and 4097 the first refused, for width and height
    // alike. Zero and negative sizes give no picture either, but the dialog still opens.
    const struct {
        int32_t Width, Height;
        bool Shown;
    } cases[] = {{-1, 10, false},           {10, -1, false}, {4097, 1, false},
                 {1, 4097, false},          {0, 5, false},   {5, 0, false},
                 {INT_MIN, INT_MIN, false}, {4096, 1, true}, {1, 4096, true}};
    for (const auto& c : cases) {
        // The record holds the pixels only when the sizes are in range.
        std::vector<uint32_t> record(2 + (c.Shown ? size_t(c.Width) * size_t(c.Height) : 0));
        // The record begins with width and height, one 32-bit word each, and the pixels follow.
        // For a refused size it has just these two words, so its pixels must not be read.
        record[0] = uint32_t(c.Width);
        record[1] = uint32_t(c.Height);
        bool shown = false;
        TModalDriver driver([&](QWidget* dialog) {
            // The dialog's only element is the image, so a label with a picture means that it was
            // shown.
            for (QLabel* label : All<QLabel>(dialog))
                shown = shown || !label->pixmap().isNull();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        ParamDialog("", "{IMAGE(0,0,0,0,0,0)}", record.data(), 100, 100);
        EXPECT_TRUE(driver.Ran());
        EXPECT_EQ(shown, c.Shown) << c.Width << " x " << c.Height;
    }
}

TEST_F(ParamDialogTest, BadCallsShowNothingAndLeaveTheRecord)
{
    // A fault anywhere stops the whole dialog: in the first case a correct label precedes the
    // unknown element, and still nothing appears. The last case has its field inside a group box,
    // so the need for a record is found at that depth too.
    const struct {
        const char* Template;
        bool WithRecord;
        const char* Why;
    } cases[] = {
        {"{LABEL(0,0,0,0,0,a) FOO(1)}", true, "unknown element"},
        {"{EDIT(0,0,0,100,0,0,0}", true, "missing )"},
        {"{NUMBOX(zero,0,0,100,0,0,0,0,9)}", true, "text for a number"},
        {"{EDIT(-8,0,0,100,0,0,0)}", true, "negative offset"},
        {nullptr, true, "null template"},
        {"{OKBUTTON(1,0,0,50,20,0,Ok) GROUPBOX(0,0,99,99,0,0,g) {CHECKBOX(0,0,0,50,0,0,c)}}", false,
         "null record with a field"},
    };
    for (const auto& c : cases) {
        char record[DialogEditFieldSize] = "untouched";
        // Closes the dialog should one appear after all, so that the call returns and Ran()
        // reports it.
        TModalDriver driver([](QWidget* dialog) { dialog->close(); });
        // The expected -1 is the library's refusal; CallEntry gives -2 when the entry was not
        // found, so the two cannot be confused.
        EXPECT_EQ(ParamDialog("", c.Template, c.WithRecord ? record : nullptr, 200, 100), -1)
            << c.Why;
        EXPECT_FALSE(driver.Ran()) << c.Why;
        EXPECT_STREQ(record, "untouched") << c.Why;
    }

    // Without fields a dialog needs no record, and a null caption is empty.
    TModalDriver driver([](QWidget* dialog) {
        EXPECT_TRUE(dialog->windowTitle().isEmpty());
        Click(Button(dialog, W("Ok")));
    });
    // A button and a label keep nothing in the record, so null is accepted here, and the result is
    // still the button's number.
    EXPECT_EQ(ParamDialog(nullptr, "{OKBUTTON(1,10,10,60,20,0,Ok) LABEL(10,40,0,0,0,text)}",
                          nullptr, 100, 80),
              1);
}

// What a widget covers in the dialog's coordinates; of a label's text, what
// shows (its trailing blanks are no ink).
QRect InDialog(QWidget* dialog, QWidget* w)
{
    QSize size = w->size();
    // A label with a picture keeps its full size, since the picture fills it and there is no text
    // to measure.
    if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
        QString text = label->text();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        // Only the width shrinks to the text, counted from the label's left edge; the height stays
        // that of the widget.
        size.setWidth(label->fontMetrics().horizontalAdvance(text));
    }
    return QRect(w->mapTo(dialog, QPoint(0, 0)), size);
}

// What a user would see wrong: a field or button overlapping another element,
// an element reaching out of the dialog or of its group box, a text that does
// not fit its widget.
void CheckLayout(QWidget* dialog, const char* name)
{
    // Fields also go into elements. Both lists are filled before the overlap check, since a field
    // may overlap an element found after it.
    std::vector<QWidget*> elements, fields;
    for (QWidget* w : All<QWidget>(dialog)) {
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QSpinBox*>(w) ||
                           qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
                           qobject_cast<QRadioButton*>(w) || qobject_cast<QPushButton*>(w);
        // The edit inside a number box is the box's own.
        if (w->isHidden() || qobject_cast<QAbstractSpinBox*>(w->parentWidget()) != nullptr)
            continue;
        // Lets through only the kinds a template creates, so Qt's inner helper widgets are not
        // reported.
        if (!field && !qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w))
            continue;
        elements.push_back(w);
        if (field)
            fields.push_back(w);
        const QRect inParent = w->geometry();
        // geometry() is in the parent's coordinates, so an element in a group box is measured
        // against that box and others against the dialog.
        EXPECT_TRUE(w->parentWidget()->rect().contains(inParent))
            << name << ": " << w->metaObject()->className() << " reaches out of its parent";
        // The size hint is the width the full text needs in the current font. Picture labels are
        // left out, as they have no text to clip.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
            EXPECT_GE(label->width(), label->sizeHint().width())
                << name << ": label " << label->text().toStdString() << " is clipped";
        }
    }
    // Each pair has at least one field in it, so labels or group boxes that overlap only one
    // another are not reported.
    for (QWidget* f : fields) {
        for (QWidget* e : elements) {
            // Only elements with the same parent are compared; otherwise each field in a group box
            // would count as overlapping the box around it.
            if (e != f && e->parentWidget() == f->parentWidget()) {
                EXPECT_FALSE(InDialog(dialog, f).intersects(InDialog(dialog, e)))
                    << name << ": " << f->metaObject()->className() << " overlaps "
                    << e->metaObject()->className();
            }
        }
    }
}

TEST_F(ParamDialogTest, PicturesOfTheSystemDialogs)
{
    TOffsetSettings offset{15, -7};
    TKeyNameSettings keyName = KeyName("ID_NEW_LAYER", "Layer4");
    TMobileExportSettings exportRecord = ExportRecord(0, 0, 12800, 9600);
    std::vector<uint32_t> about = AboutRecord();
    // Captions and templates are kept as strings so that their c_str() pointers stay valid through
    // each call. The records are held by address and must outlive the loop.
    const struct {
        std::string Caption, Template;
        void* Record;
        int Width, Height;
        const char* Picture;
    } dialogs[] = {
        {OffsetCaption(), OffsetTemplate(), &offset, OffsetWidth, OffsetHeight,
         "QorDialogs_Offset.png"},
        {KeyNameCaption(), KeyNameTemplate(), &keyName, KeyNameWidth, KeyNameHeight,
         "QorDialogs_KeyName.png"},
        {ExportCaption(), ExportTemplate(kLayers), &exportRecord, ExportWidth, ExportHeight,
         "QorDialogs_Export.png"},
        {AboutCaption(), AboutTemplate(), about.data(), AboutWidth, AboutHeight,
         "QorDialogs_About.png"},
    };
    for (const auto& d : dialogs) {
        TModalDriver driver([&](QWidget* dialog) {
            // The size passed to the call must be the size of the dialog itself, without any
            // scaling.
            EXPECT_EQ(dialog->size(), QSize(d.Width, d.Height)) << d.Picture;
            EXPECT_EQ(dialog->windowTitle(), FromCp1251(d.Caption));
            CheckLayout(dialog, d.Picture);
            SavePicture(dialog, d.Picture);
            dialog->close();
        });
        ParamDialog(d.Caption.c_str(), d.Template.c_str(), d.Record, d.Width, d.Height);
        EXPECT_TRUE(driver.Ran()) << d.Picture;
    }
}

// The library is released after every call and leaves nothing behind that
// would run its code later (events, timers): 200 dialogs, each closed by its
// button, with the event queue run dry after each.
TEST_F(ParamDialogTest, LoadCallReleaseCycles)
{
    // A failed ASSERT ends the test at the first bad cycle, and the message for a library still
    // loaded names that cycle.
    for (int cycle = 0; cycle < 200; ++cycle) {
        TKeyNameSettings record = KeyName("ID", "old");
        TModalDriver driver([cycle](QWidget* dialog) {
            // A different name in each cycle makes sure that the stored text comes from this
            // dialog and not from an earlier one.
            Type(Edits(dialog).at(1), QString::number(cycle));
            Click(Button(dialog, W("Ok")));
        });
        ASSERT_EQ(ParamDialog(KeyNameCaption().c_str(), KeyNameTemplate().c_str(), &record,
                              KeyNameWidth, KeyNameHeight),
                  1);
        ASSERT_EQ(std::string(record.Name), std::to_string(cycle));
        // Checked before the queue is run, so the events below are handled with the library
        // already gone; one that needed its code would fail there.
        ASSERT_FALSE(LibraryLoaded()) << "cycle " << cycle;
        // Deferred deletes are sent by name because processEvents may hold them back when no event
        // loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace
