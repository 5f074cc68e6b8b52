// The program's windows started as the program starts them, over a program
// folder of the test's own: the settings file and the table at the first
// show, the element library when the schematic control reports its creation,
// the menu and its commands from opening a sample to the mobile export.
#include "converter/AboutBox.h"
#include "converter/ExportDialog.h"
#include "converter/windows/CommList.h"
#include "converter/windows/Commands.h"
#include "converter/windows/OptForm.h"
#include "converter/windows/QorDialogs.h"
#include "map/MapDocument.h"
#include "map/controls/MenuStyle.h"
#include "map/controls/Urbano.h"
#include "outside/qordialogs/DialogTemplate.h"
#include "outside/sde/SdeWidget.h"
#include "platform/Exceptions.h"

#include "LeBytes.h"
#include "ModalDriver.h"
#include "ProgramFolderFixture.h"
#include "TestFiles.h"
#include "WidgetApp.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTableView>

#include <cstring>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
// Strings of the settings, the document and the messages are compared as code page 1251 bytes, so
// expected Russian text passes through W, while text read from Qt widgets is compared through U.
std::string W(const char8_t* utf8) { return Cp1251(utf8); }

class OvrenaTest : public TProgramFolderTest {
protected:
    // The answer has to be set before the trigger: the command asks the fixture's open dialog
    // while it runs, and that returns whatever OpenAnswer holds at that moment.
    void Open(const QString& name)
    {
        OpenAnswer = name;
        Ovrena->MenuItem("N2")->trigger();
    }
    void OpenSample() { Open(File("examples/substation_10kv.sde")); }
    // Looked up again on each call, so a test holds no page pointer across a command. It needs a
    // started main window whose document still has its first page.
    TMapPage* Page() const { return Ovrena->MapDocument->Pages->Get(0); }
};

// Gives the document's map file form in memory, so two documents can be compared as a whole
// instead of field by field. The failure is an EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value.
std::vector<uint8_t> MapBytes(const TMapDocument& document)
{
    TFileBuffer file;
    EXPECT_TRUE(document.WriteMap(file));
    return file.TakeBytes();
}

TEST_F(OvrenaTest, StartAndCloseWithoutASettingsFile)
{
    Start();
    // The streamed part of a gtest check is evaluated only when the check fails, so front() is not
    // called on an empty vector here.
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    EXPECT_EQ(Ovrena->windowTitle(), U("Ovrena"));
    EXPECT_EQ(OptForm->ConvTab()->text(), U("default.ovtb"));
    EXPECT_EQ(OptForm->DefaultComms()->text(), U("defaultc.mrk"));
    EXPECT_GT(OptForm->Settings().Table.Count(), 0) << "default.ovtb read";
    ASSERT_NE(Ovrena->MapDocument, nullptr);
    // One document is shared: the control owns it, the main window points to it, and the settings
    // point to the element library inside it. A document replaced in one place only would leave
    // the others with a stale pointer.
    EXPECT_EQ(Ovrena->MapDocument, Ovrena->Urb()->Document.get());
    EXPECT_EQ(OptForm->Settings().ElementLibrary, Ovrena->MapDocument->ElementLibrary.get());
    EXPECT_GT(Ovrena->MapDocument->ElementLibrary->Count(), 0);
    EXPECT_TRUE(Ovrena->Urb()->HTTPCaching);
    EXPECT_EQ(Ovrena->Splitter1()->sizes().front(), 257);
    EXPECT_EQ(Ovrena->Splitter1()->handleWidth(), 3);
    EXPECT_TRUE(Ovrena->sde()->ToolbarVisible());
    EXPECT_TRUE(Ovrena->sde()->StatusVisible());
    EXPECT_FALSE(Ovrena->sde()->ScrollVisible());
    SavePicture(Ovrena, "Main_Start");

    // A restore shows the window again: the table is not read a second time.
    const int rows = OptForm->Settings().Table.Count();
    Ovrena->showMinimized();
    QApplication::processEvents();
    Ovrena->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(OptForm->Settings().Table.Count(), rows);

    Ovrena->MenuItem("N7")->trigger();  // "Выход"
    EXPECT_FALSE(Ovrena->isVisible());
    // The file holds two names, the library first and the table second, each as a 32-bit length
    // and then its bytes without a terminator: 4 + 12 + 4 + 12 = 32 bytes. The folder copy has no
    // such file, so it was written during this run.
    EXPECT_EQ(FileBytes(File("Ovrena.ini")),
              TLeBytes().U32(12).Raw("defaultc.mrk").U32(12).Raw("default.ovtb").Bytes());
}

TEST_F(OvrenaTest, TheMenu)
{
    Start();
    QMenuBar* bar = Ovrena->menuBar();
    EXPECT_NE(dynamic_cast<TMenuStyle*>(bar->style()), nullptr);
    QStringList items;
    // Flattens the menu into one list: bar titles as they are, entries of their popups with two
    // leading spaces, separators as a dash. One comparison then covers texts, order and nesting.
    for (QAction* top : bar->actions()) {
        items << top->text();
        if (top->menu() != nullptr) {
            // Qt does not pass a style set on one widget down to its children, so each popup has
            // to be given the bar's style itself.
            EXPECT_EQ(top->menu()->style(), bar->style());
            for (QAction* a : top->menu()->actions())
                items << "  " + (a->isSeparator() ? "-" : a->text());
        }
    }
    EXPECT_EQ(items, QStringList({U("Файл"), U("  Открыть SDE"), U("  Сохранить KIV"), "  -",
                                  U("  Сохранить в мобильном формате"), "  -", U("  Выход"),
                                  U("Преобразование"), U("  Из SDE в KIV"), U("Настройки"),
                                  U("О программе")}));
    // Nine names for the nine texts above that are not separators. The other tests reach the
    // commands by these names, so renaming one breaks them even if the menu looks the same.
    for (const char* name : {"N1", "N2", "N3", "N9", "N7", "N5", "Test1", "N4", "N8"})
        EXPECT_NE(Ovrena->MenuItem(name), nullptr) << name;
    // "Настройки" acts on the bar: the options window opens modally.
    TModalDriver driver([&](QWidget* window) {
        EXPECT_EQ(window, OptForm);
        SavePicture(window, "Main_Options");
        window->close();
    });
    // The trigger returns only once the modal window is closed, which is why the driver that
    // closes it is set up beforehand.
    Ovrena->MenuItem("N4")->trigger();
    EXPECT_TRUE(driver.Ran());
}

// The settings file's names reach the options window before the table is
// read; a folder of that name is no settings file and is not written over.
TEST_F(OvrenaTest, TheSettingsFileNamesTheTable)
{
    QFile::copy(File("default.ovtb"), File("other.ovtb"));
    // The length 21 is 4 + 3 + 4 + 10. It must be given because the length fields contain zero
    // bytes, at which a string built from the pointer alone would end. The temporary bytes live
    // until the end of the full expression, by which time they have been copied.
    Write("Ovrena.ini",
          QByteArray::fromStdString(std::string(
              reinterpret_cast<const char*>(
                  TLeBytes().U32(3).Raw("x.y").U32(10).Raw("other.ovtb").Bytes().data()),
              21)));
    Start();
    EXPECT_EQ(OptForm->DefaultComms()->text(), U("x.y"));
    EXPECT_EQ(OptForm->ConvTab()->text(), U("other.ovtb"));
    // A missing table file raises no message, so the row count is what tells that other.ovtb was
    // really read.
    EXPECT_GT(OptForm->Settings().Table.Count(), 0);
    StopWindows();

    // The file has to go first, since a directory cannot be created under a name that is taken.
    // The windows are already stopped, and the next Start builds them anew against the changed
    // folder.
    Remove("Ovrena.ini");
    QDir(Folder.path()).mkdir("Ovrena.ini");
    Start();
    EXPECT_EQ(OptForm->ConvTab()->text(), U("default.ovtb"));
    Ovrena->close();
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(QFileInfo(File("Ovrena.ini")).isDir());
}

TEST_F(OvrenaTest, TheElementLibraryAtStart)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;  // empty: no file
        const char8_t* Message;      // the start of the one message; none: no message
        bool Given;                  // the options window gets the library
    };
    std::vector<uint8_t> damaged = FileBytes(File("defaultc1.mrk"));
    // Keeps the first half of the shipped library, so the file begins correctly and breaks off in
    // the middle of its data.
    damaged.resize(damaged.size() / 2);
    const TCase cases[] = {
        {"missing", {}, u8"Ошибка загрузки библиотеки элементов.", false},
        {"version-1 marks", TLeBytes().U8(1).U8(0).U8(0x13).U8(0).U32(0).Bytes(), nullptr, true},
        {"damaged", damaged, u8"Библиотека элементов повреждена", true},
    };
    // All cases share one folder and one message list, so each clears the messages, replaces the
    // library file and stops its windows at the end. A failed ASSERT leaves the loop early, and
    // TearDown then stops them; StopWindows therefore has to bear being called with no windows
    // running.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        Remove("defaultc1.mrk");
        if (!c.Bytes.empty())
            Write("defaultc1.mrk", QByteArray(reinterpret_cast<const char*>(c.Bytes.data()),
                                              qsizetype(c.Bytes.size())));
        Start();
        if (c.Message == nullptr) {
            EXPECT_TRUE(Messages.empty());
        } else {
            ASSERT_EQ(Messages.size(), 1u);
            // rfind with position 0 tries a match at the start only, so the result 0 means that
            // the message begins with the expected text; whatever follows it is left open.
            EXPECT_EQ(Messages[0].rfind(W(c.Message), 0), 0u);
        }
        TMapCommLevels* library = Ovrena->MapDocument->ElementLibrary.get();
        // A damaged library is still handed to the options window after its message. Only the
        // missing file leaves the settings without a library.
        EXPECT_EQ(OptForm->Settings().ElementLibrary, c.Given ? library : nullptr);
        if (!c.Given) {
            // Without a file the document's own library is not empty: it holds a single level
            // under this name.
            ASSERT_EQ(library->Count(), 1);
            EXPECT_EQ(library->Get(0)->Values.GetValue(LevelNameID), "Base Library");
        }
        StopWindows();
    }
}

// Open, convert, save, read back, export: the road through the menu.
TEST_F(OvrenaTest, TheRoadThroughTheMenu)
{
    Start();
    const int rowsBefore = OptForm->Settings().Table.Count();
    Ovrena->MenuItem("Test1")->trigger();  // no schematic yet: nothing
    EXPECT_EQ(Page()->LayerCount(), 0);

    OpenSample();
    EXPECT_EQ(Filters.back(), U("Файлы *.sde (*.sde)"));
    EXPECT_EQ(Ovrena->sde()->FileName(), File("examples/substation_10kv.sde"));
    // Opening a schematic may add rows to the table but must not drop any. The count can stay
    // equal, since a type the table already has is not added twice.
    EXPECT_GE(OptForm->Settings().Table.Count(), rowsBefore);
    // The grid has one row more than the table, the empty last one. The check fails if rows added
    // by opening the file are not announced to the grid.
    EXPECT_EQ(OptForm->CommsList()->model()->rowCount(), OptForm->Settings().Table.Count() + 1);

    Ovrena->MenuItem("Test1")->trigger();
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    ASSERT_EQ(Ovrena->MapDocument->Pages->Count(), 1);
    EXPECT_GT(Page()->GetLayer(0)->Count(), 10);
    EXPECT_GT(Page()->Levels->Get(0)->Count(), 10);
    EXPECT_EQ(Ovrena->PageColor, 0xFFFFFFu);
    QApplication::processEvents();
    SavePicture(Ovrena, "Main_Converted");

    // Saved under the name exactly as typed, and read back the same.
    SaveAnswer = File("map");
    Ovrena->MenuItem("N3")->trigger();
    EXPECT_EQ(Filters.back(), U("Файлы карт (*.kiv)"));
    ASSERT_TRUE(QFile::exists(File("map")));
    TMapDocument back;
    EXPECT_EQ(back.LoadFromFile(File("map")), MapFileOK);
    // The file is read into a fresh document and both are written again, so anything lost or
    // altered in saving or loading shows up as differing bytes.
    EXPECT_EQ(MapBytes(back), MapBytes(*Ovrena->MapDocument));

    // A failed save names the reason.
    SaveAnswer = File("no folder/map.kiv");
    Ovrena->MenuItem("N3")->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("map.kiv"), std::string::npos) << Messages[0];
    // The list keeps growing through a test, so it is emptied here for the later checks to count
    // only the export's own messages.
    Messages.clear();

    // The export: Ok in the dialog, then the folder.
    FolderAnswer = File("mobile");
    QDir(Folder.path()).mkdir("mobile");
    TModalDriver driver([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), U("Экспорт в мобильный формат"));
        SavePicture(dialog, "Main_Export");
        Click(Button(dialog, "Ok"));
    });
    Ovrena->MenuItem("N9")->trigger();
    EXPECT_TRUE(driver.Ran());
    // The folder is asked for once, after Ok; the test of the quiet endings expects no question at
    // all after Cancel.
    EXPECT_EQ(FolderAsked, 1);
    EXPECT_FALSE(QDir(File("mobile")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(Messages.empty()) << Messages.front();

    // A folder that cannot be written: the export's errors are shown.
    FolderAnswer = File("map/inside a file");
    TModalDriver again([&](QWidget* dialog) { Click(Button(dialog, "Ok")); });
    Ovrena->MenuItem("N9")->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("inside a file"), std::string::npos) << Messages[0];
}

TEST_F(OvrenaTest, ADamagedSchematicKeepsTheOpenOne)
{
    Start();
    OpenSample();
    Write("bad.sde", R"({"pages": [{"elements": [{"type": ""}]}]})");
    Open(File("bad.sde"));
    ASSERT_EQ(Messages.size(), 1u);
    // The message counts elements from 1: the faulty element is at index 0 of its array and is
    // reported as number 1.
    EXPECT_NE(Messages[0].find(W(u8"элемент 1")), std::string::npos) << Messages[0];
    EXPECT_EQ(Ovrena->sde()->FileName(), File("examples/substation_10kv.sde"));
}

// A conversion stopped by an error shows it and keeps what was converted.
TEST_F(OvrenaTest, AFailedConversionKeepsThePartialMap)
{
    Start();
    // The two polygons differ only in the colour word. The first word is a known colour; the
    // second is not, ends in the integer conversion and raises its error, so the conversion stops
    // after at least one polygon was made.
    Write("colours.sde", R"({"pages": [{"elements": [
        {"type": "многоугольник", "vertices": [[0, 0], [10, 0], [10, 10]], "params": [["цвет", "красный"]]},
        {"type": "многоугольник", "vertices": [[0, 0], [10, 0], [10, 10]], "params": [["цвет", "никакой"]]}]}]})");
    Open(File("colours.sde"));
    Ovrena->MenuItem("Test1")->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("is not a valid integer value"), std::string::npos) << Messages[0];
    // The first polygon, and the second as far as it was made.
    EXPECT_GE(Page()->GetLayer(0)->Count(), 1);
}

// The record after Ok: the bytes the export reads, at their offsets.
TEST_F(OvrenaTest, TheExportRecordAfterOk)
{
    Start();
    OpenSample();
    Ovrena->MenuItem("Test1")->trigger();
    TMobileExportSettings settings = ExportSettingsFor(*Page());
    TModalDriver driver([&](QWidget* dialog) { Click(Button(dialog, "Ok")); });
    // The dialog edits the record in place and returns 1 for Ok. Nothing is typed before Ok, so
    // the values read below are those the record was prepared with.
    EXPECT_EQ(Ovrena->ExportDialog(*Page(), settings), 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&settings);
    // Copying the four bytes reads a value at any offset without breaking the alignment and
    // aliasing rules that a cast pointer could violate.
    auto at = [&](size_t offset) {
        int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    int32_t x, y, w, h;
    Page()->GetExtent(x, y, w, h);
    EXPECT_EQ(at(8), 5);
    // The text starts at byte 12 and the next field read is at 268, so it has at most 256 bytes,
    // its terminator included.
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 12), "New map");
    EXPECT_EQ((std::vector<int32_t>{at(268), at(272), at(276), at(280)}),
              (std::vector<int32_t>{x, y, w, h}));
    EXPECT_EQ(at(288), 1);
    EXPECT_EQ(at(296), 4096);
    EXPECT_EQ(at(300), 0);
    EXPECT_EQ(bytes[304], 0);
}

// Cancel, a missing dialog library and a document without a current page
// export nothing and say nothing.
TEST_F(OvrenaTest, TheExportEndsQuietly)
{
    Start();
    TModalDriver cancel([&](QWidget* dialog) { Click(Button(dialog, "Cancel")); });
    Ovrena->MenuItem("N9")->trigger();
    EXPECT_TRUE(cancel.Ran());
    Remove(DialogLibraryFileName);
    Ovrena->MenuItem("N9")->trigger();
    Ovrena->MenuItem("N8")->trigger();
    Ovrena->MapDocument->Pages->Delete(0);
    Ovrena->MenuItem("N9")->trigger();
    // Checked once at the end, over all the triggers above: the cancelled export, the two commands
    // without the dialog library and the export without a page.
    EXPECT_EQ(FolderAsked, 0);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(OvrenaTest, TheExportTemplate)
{
    TMapDocument document;
    TMapPage& page = *document.Pages->Get(document.Pages->Add());
    const std::string empty = ExportDialogTemplate(page);
    // A page without layers gives a combo box with no items: its closing bracket follows the last
    // number directly and the next control comes right after.
    EXPECT_NE(empty.find("COMBOBOX(4,100,28,180,0,0,0)CHECKBOX"), std::string::npos);
    page.AddLayer();
    page.AddLayer();
    // Comma and closing bracket are part of the template's own syntax. Left in a layer name, they
    // would split the item or end the list early, so "a,b)c" has to arrive as the single item "a b
    // c".
    page.GetLayer(0)->Values.SetValue(LayerNameID, "a,b)c");
    page.GetLayer(1)->Values.SetValue(LayerNameID, W(u8"Здания"));
    const TTemplateParse parse = ParseDialogTemplate(ExportDialogTemplate(page));
    ASSERT_TRUE(parse.Ok) << parse.Error;
    std::vector<std::string> items;
    std::vector<int32_t> offsets;
    // Controls can be nested, so the walk descends into the children of each element. A
    // std::function is used because the lambda has to call itself by name. Offsets are gathered in
    // template order, while a later combo box would replace the items of an earlier one.
    std::function<void(const std::vector<TTemplateElement>&)> walk = [&](const auto& elements) {
        for (const TTemplateElement& e : elements) {
            if (e.Kind == TTemplateKind::ComboBox)
                items = e.Items;
            if (e.Kind == TTemplateKind::NumBox)
                offsets.push_back(e.Number);
            walk(e.Children);
        }
    };
    walk(parse.Elements);
    EXPECT_EQ(items, (std::vector<std::string>{"a b c", W(u8"Здания")}));
    // The number of each box is the byte offset of its value in the export record: 268 to 280 are
    // the extent that the record test reads as x, y, width and height. Moving a field of the
    // record means changing the template with it.
    EXPECT_EQ(offsets, (std::vector<int32_t>{268, 272, 276, 280, 296, 300}));
}

TEST_F(OvrenaTest, TheAboutBox)
{
    EXPECT_EQ(AboutVersionText(), "Version 1.00b [Build 20060807]");
    const TTemplateParse parse = ParseDialogTemplate(AboutTemplate());
    ASSERT_TRUE(parse.Ok) << parse.Error;
    ASSERT_EQ(parse.Elements.size(), 9u);
    EXPECT_EQ(parse.Elements[4].Text, AboutVersionText());

    const QImage logo(QStringLiteral(":/ovrena/logotip.png"));
    Start();  // the program's resources are registered by then
    const QImage shipped(QStringLiteral(":/ovrena/logotip.png"));
    ASSERT_EQ(shipped.size(), QSize(100, 200));
    const std::vector<uint32_t> record = AboutRecord(shipped);
    // Width and height come first, then one value for each pixel: 2 + 20000 = 20002.
    ASSERT_EQ(record.size(), 2u + 100 * 200);
    EXPECT_EQ(record[0], 100u);
    EXPECT_EQ(record[1], 200u);
    const QRgb pixel = shipped.pixel(50, 110);
    // Pixels are stored row by row, so column 50 of row 110 is at 2 + 110 * 100 + 50 = 11052. Red
    // sits in the lowest byte, the reverse of QRgb: pure red is 0x0000FF here. Differing x and y
    // let the check notice swapped rows and columns.
    EXPECT_EQ(record[2 + 110 * 100 + 50],
              uint32_t(qRed(pixel)) | uint32_t(qGreen(pixel)) << 8 | uint32_t(qBlue(pixel)) << 16);

    TModalDriver driver([&](QWidget* dialog) {
        // Only the first 12 characters are compared, up to and including the space; the rest of
        // the title is left open.
        EXPECT_EQ(dialog->windowTitle().left(12), U("О программе "));
        SavePicture(dialog, "Main_About");
        Click(Button(dialog, "Ok"));
    });
    Ovrena->MenuItem("N8")->trigger();
    EXPECT_TRUE(driver.Ran());
}

TEST(CommandsTest, AnErrorOfACommandIsShownAndTheCommandEnds)
{
    std::vector<std::string> shown;
    SetMapMessageSink([&](const std::string& text) { shown.push_back(text); });
    bool after = false;
    // No exception may leave RunCommand, since Qt does not support exceptions passing through its
    // event loop. The conversion error is shown with its text; a thrown int and bad_alloc each
    // still give one message, an empty one.
    RunCommand([&] {
        throw EConvertError("'x' is not a valid integer value");
        after = true;
    });
    RunCommand([] { throw 5; });
    RunCommand([] { throw std::bad_alloc(); });
    // The sink refers to a local vector and this test has no fixture to reset it, so it must be
    // removed before the function ends.
    SetMapMessageSink(nullptr);
    EXPECT_FALSE(after);
    EXPECT_EQ(shown, (std::vector<std::string>{"'x' is not a valid integer value", "", ""}));
}

// Qt's own open dialog, driven by typing the name.
TEST(FileDialogsTest, QtsOpenDialogGivesTheTypedName)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("a.sde");
    // An open dialog accepts only a file that exists, so an empty one is created first.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TModalDriver driver([&](QWidget* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(fileDialog, nullptr);
        // This is the object name Qt gives the name field in its own dialog; a native system
        // dialog would have no such child to type into.
        QLineEdit* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(QtFileDialogs().OpenFile(nullptr, U("Файлы *.sde (*.sde)")), name);
    EXPECT_TRUE(driver.Ran());
}

}  // namespace
