// The options window over the conversion settings: what its boxes and grids
// show, that every edit reaches the settings at once, the template and offset
// commands on the last column of a table row, the table file's save and load
// with their boxes.
#include "converter/windows/OptForm.h"
#include "converter/windows/CommList.h"
#include "converter/windows/Commands.h"
#include "converter/windows/QorDialogs.h"
#include "map/MapDocument.h"

#include "ModalDriver.h"
#include "ProgramFolderFixture.h"
#include "TestFiles.h"
#include "WidgetApp.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
std::string W(const char8_t* utf8) { return Cp1251(utf8); }

// Types text as key presses (QTest's own typing knows only Latin keys).
void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

class OptFormTest : public TProgramFolderTest {
protected:
    void SetUp() override
    {
        TProgramFolderTest::SetUp();
        Form.CollectionWindow = &Collection;
        TMapComms& level = *Document.ElementLibrary->Get(Document.ElementLibrary->Add());
        level.Values.SetValue(LevelNameID, "Devices");
        for (int k = 0; k < 3; ++k) {
            TMapComm& line = *level.Get(level.Add(0));
            line.Color = 0;
            line.SetLineWidth(2);
            line.AddNode(0, 0);
            line.AddNode(20 + 10 * k, 20);
        }
        Form.ElementLibrary(Document.ElementLibrary.get());
        Form.AddType(W(u8"реле"), "", 3, 0);
        Form.AddType(W(u8"ключ"), "", 1, 0);
    }
    QAbstractItemModel* Table() { return Form.CommsList()->model(); }
    QString Cell(int row, int column) { return Table()->index(row, column).data().toString(); }
    void SetCurrent(int row, int column)
    {
        Form.CommsList()->setCurrentIndex(Table()->index(row, column));
    }
    TOvrenaRec& Row(int i) { return *Form.Settings().Table.Items(i); }

    TMapDocument Document;
    TCommList Collection;
    TOptForm Form;
};

TEST_F(OptFormTest, TheGridShowsTheTable)
{
    const QHeaderView* header = Form.CommsList()->horizontalHeader();
    const char* titles[] = {"Имя типа", "Ориентация", "Масштаб", "Значок"};
    const int widths[] = {164, 77, 62, 48};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(Table()->headerData(c, Qt::Horizontal).toString(), U(titles[c]));
        EXPECT_EQ(header->sectionSize(c), widths[c]);
    }
    // Two table rows and the empty last row.
    EXPECT_EQ(Table()->rowCount(), 3);
    EXPECT_EQ(Form.CommsList()->rowHeight(0), 48);
    EXPECT_EQ(Cell(0, 0), U("реле"));
    EXPECT_EQ(Cell(0, 1), U("270°"));
    EXPECT_EQ(Cell(0, 2), U("0"));
    EXPECT_EQ(Cell(1, 1), U("90°"));
    EXPECT_EQ(Cell(0, 3), QString());
    EXPECT_EQ(Cell(2, 0), QString());
    // The table grows through the window and from outside it.
    Form.AddType(W(u8"реле"), "", 3, 0);
    EXPECT_EQ(Table()->rowCount(), 3);
    Form.Settings().AddType(W(u8"реле"), "", 2, 0);
    Form.TableChanged();
    EXPECT_EQ(Table()->rowCount(), 4);
    EXPECT_EQ(Cell(2, 1), U("180°"));
}

TEST_F(OptFormTest, EditsReachTheSettingsAtOnce)
{
    EXPECT_EQ(Form.DefaultComms()->text(), U("defaultc.mrk"));
    EXPECT_EQ(Form.ConvTab()->text(), U("default.ovtb"));
    QTest::keyClick(Form.ConvTab(), Qt::Key_End);
    Type(Form.ConvTab(), U("2"));
    EXPECT_EQ(Form.Settings().TableFileName, "default.ovtb2");
    Form.DefaultComms()->selectAll();
    Type(Form.DefaultComms(), U("библиотека"));
    EXPECT_EQ(Form.Settings().LibraryFileName, W(u8"библиотека"));

    const int initial[] = {5, 1, 1, 1};
    for (int i = 0; i < LineTypeCount; ++i) {
        EXPECT_EQ(Form.SpinEdits()[i]->value(), initial[i]);
        EXPECT_EQ(Form.SpinEdits()[i]->minimum(), 1);
        EXPECT_EQ(Form.SpinEdits()[i]->maximum(), 255);
    }
    Form.SpinEdits()[2]->setValue(7);
    EXPECT_EQ(Form.Settings().LineWidths[2], 7);

    QAbstractItemModel* colors = Form.DefaultColors()->model();
    ASSERT_EQ(colors->rowCount(), VoltageClassCount);
    EXPECT_EQ(colors->index(5, 0).data().toString(), U("Переменный 10 кВ"));
    EXPECT_EQ(colors->index(5, 1).data().toString(), U("0x993433"));
    EXPECT_FALSE(colors->flags(colors->index(5, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(colors->setData(colors->index(5, 1), U("$FF"), Qt::EditRole));
    EXPECT_EQ(Form.Settings().VoltageClassColor(W(u8"10кВ")), 0xFFu);
}

// The template and offset commands act only on the last column of a table row.
TEST_F(OptFormTest, CommandsOutsideTheLastColumnOfARowDoNothing)
{
    struct TCell {
        int Row, Column;
    };
    for (const TCell c : {TCell{0, 0}, TCell{0, 2}, TCell{2, 3}}) {
        SetCurrent(c.Row, c.Column);
        TModalDriver driver([](QWidget* w) { w->close(); });
        Form.CommsListDblClick();
        Form.N1Click();
        QApplication::processEvents();
        EXPECT_FALSE(driver.Ran()) << c.Row << ", " << c.Column;
    }
    EXPECT_EQ(Row(0).ObjectIndex, -1);
}

// The collection window's answer: a template, none for an empty cell, and
// the row as it was when the window is cancelled.
TEST_F(OptFormTest, ChoosingATemplate)
{
    auto choose = [&](const std::function<void(TCommList&)>& act) {
        SetCurrent(0, TOptForm::TemplateColumn);
        TModalDriver driver([&](QWidget*) { act(Collection); });
        Form.CommsListDblClick();
        EXPECT_TRUE(driver.Ran());
    };
    auto click = [](int row, int column) {
        return [=](TCommList& w) {
            QTableView* grid = w.ObjList();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(row, column)).center());
        };
    };
    choose(click(0, 2));
    EXPECT_EQ(Row(0).ObjectIndex, 2);
    EXPECT_EQ(Row(0).LibraryIndex, 0);

    Form.show();
    Form.PageControl1()->setCurrentIndex(2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    SavePicture(&Form, "OptForm_Table");
    const QImage picture = Form.CommsList()->viewport()->grab().toImage();
    const QRect cell = Form.CommsList()->visualRect(Table()->index(0, TOptForm::TemplateColumn));
    int dark = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0) << "the template's picture";

    choose([](TCommList& w) { QTest::keyClick(w.ObjList(), Qt::Key_Escape); });
    EXPECT_EQ(Row(0).ObjectIndex, 2);
    choose(click(0, 5));
    EXPECT_EQ(Row(0).ObjectIndex, -1);
    EXPECT_EQ(Row(0).LibraryIndex, 0);
}

// The offsets through the real dialog library: Ok copies the typed values
// back, Cancel leaves them; without the library nothing changes.
TEST_F(OptFormTest, Offsets)
{
    auto edit = [&](const char* button) {
        SetCurrent(1, TOptForm::TemplateColumn);
        TModalDriver driver([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), U("Параметры"));
            const QList<QSpinBox*> boxes = dialog->findChildren<QSpinBox*>();
            ASSERT_EQ(boxes.size(), 2);
            boxes[0]->setValue(15);
            boxes[1]->setValue(-7);
            SavePicture(dialog, "OptForm_Offsets");
            Click(Button(dialog, U(button)));
        });
        Form.N1Click();
        EXPECT_TRUE(driver.Ran());
    };
    edit("Cancel");
    EXPECT_EQ(Row(1).OffsetX, 0);
    EXPECT_EQ(Row(1).OffsetY, 0);
    edit("Ok");
    EXPECT_EQ(Row(1).OffsetX, 15);
    EXPECT_EQ(Row(1).OffsetY, -7);

    Remove(DialogLibraryFileName);
    Row(1).OffsetX = 3;
    Form.N1Click();
    EXPECT_EQ(Row(1).OffsetX, 3);
}

TEST_F(OptFormTest, SavingTheTable)
{
    // Written as named, read back the same; the table file text stays.
    SaveAnswer = File("copy");
    Row(0).ObjectIndex = 1;
    Row(0).LibraryIndex = 0;
    RunCommand([&] { Form.N3Click(); });
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Filters, std::vector<QString>{U("Таблицы соответствия (*.ovtb)")});
    EXPECT_EQ(FileBytes(File("copy")), Form.Settings().TableBytes());
    EXPECT_EQ(Form.ConvTab()->text(), U("default.ovtb"));

    // A failed write names the reason.
    SaveAnswer = File("no such folder/table.ovtb");
    RunCommand([&] { Form.N3Click(); });
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("table.ovtb"), std::string::npos) << Messages[0];

    // A colour text that is no integer stops the save with the conversion
    // error before anything is written.
    Messages.clear();
    Form.DefaultColors()->model()->setData(Form.DefaultColors()->model()->index(3, 1), U("синий"),
                                           Qt::EditRole);
    SaveAnswer = File("bad.ovtb");
    RunCommand([&] { Form.N3Click(); });
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], W(u8"'синий' is not a valid integer value"));
    EXPECT_FALSE(QFile::exists(File("bad.ovtb")));

    // Cancelled: nothing.
    Messages.clear();
    SaveAnswer.clear();
    RunCommand([&] { Form.N3Click(); });
    EXPECT_TRUE(Messages.empty());
}

// The table file at start: another format gives the warning, a damaged one a
// box of the same kind, a missing one nothing; without the dialog library no
// box is shown at all.
TEST_F(OptFormTest, LoadingTheTable)
{
    struct TCase {
        const char* Name;
        QByteArray Bytes;  // empty: no file
        bool Library;
        const char* Caption;  // of the box shown; none: no box
    };
    const TCase cases[] = {
        {"another format", "ovtb\x02\0\0\0", true, "Несовместимый формат"},
        {"damaged", QByteArray("ovtb\x01\0\0\0\x05\0\0\0", 12), true, "Повреждённый файл"},
        {"missing", QByteArray(), true, nullptr},
        {"another format, no library", "xxxx", false, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Form.Settings().TableFileName = "t.ovtb";
        Remove("t.ovtb");
        if (!c.Bytes.isEmpty())
            Write("t.ovtb", c.Bytes);
        if (!c.Library)
            Remove(DialogLibraryFileName);
        QString caption;
        TModalDriver driver([&](QWidget* box) {
            caption = box->windowTitle();
            SavePicture(box, QString("OptForm_TableBox_") + (c.Caption ? "shown" : "none"));
            box->close();
        });
        Form.LoadTable();
        QApplication::processEvents();
        EXPECT_EQ(driver.Ran(), c.Caption != nullptr);
        if (c.Caption)
            EXPECT_EQ(caption, U(c.Caption));
        EXPECT_EQ(Form.Settings().Table.Count(), 2);
    }
}

TEST_F(OptFormTest, PicturesOfTheTabs)
{
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    EXPECT_EQ(Form.windowTitle(), U("Параметры преобразования"));
    EXPECT_EQ(Form.BitBtn1()->text(), U("Ок"));
    EXPECT_EQ(Form.BitBtn2()->text(), U("Сохранить"));
    const char* tabs[] = {"Общие", "Линии", "Таблица соответствия"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Form.PageControl1()->tabText(i), U(tabs[i]));
        Form.PageControl1()->setCurrentIndex(i);
        QApplication::processEvents();
        SavePicture(&Form, QString("OptForm_Tab%1").arg(i));
    }
    QStringList popup;
    for (QAction* a : Form.PopupMenu1()->actions())
        popup << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(popup, QStringList({U("Смещение"), U("KIV объект"), "-", U("Сохранить")}));
    Click(Form.BitBtn1());
    EXPECT_FALSE(Form.isVisible());
}

}  // namespace
