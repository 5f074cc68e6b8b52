/*
 * Edits the conversion settings directly: the text boxes and spin boxes write into FSettings as
 * they change, and ShowSettings and TableChanged carry values the other way after a change from
 * outside. The constructor builds three tabs and binds the commands to RunCommand. The two
 * commands that edit a row start from CurrentTemplateRow, which gives the record of the current
 * cell in the template column, and write their result into that record. Pictures are looked up in
 * the library at paint time, so a new library or a deleted template needs a repaint and no
 * copying.
 */
#include "converter/windows/OptForm.h"

#include "converter/SettingsModels.h"
#include "converter/TemplatePreview.h"
#include "converter/windows/CellDelegate.h"
#include "converter/windows/CommList.h"
#include "converter/windows/Commands.h"
#include "converter/windows/FileDialogs.h"
#include "converter/windows/FormFont.h"
#include "converter/windows/QorDialogs.h"
#include "map/MapComm.h"
#include "map/MapWindow.h"
#include "platform/Cp1251.h"
#include "platform/ProgramFolder.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

namespace {

QString Utf8(const char8_t* text) { return QString::fromUtf8(reinterpret_cast<const char*>(text)); }

constexpr TColorRef PreviewBackground = 0xFFFFFF;
constexpr int RowHeight = 48;

// The offsets of a table row as the offset dialog edits them.
struct TOffsetSettings {
    int32_t OffsetX;
    int32_t OffsetY;
};
// FreeDialog receives this record as a bare pointer, so the two 32-bit fields must stay adjacent,
// without padding.
static_assert(sizeof(TOffsetSettings) == 8);

// A label left of its box: from x to 4 pixels before the box, its text
// ending there, so a text wider than the room grows to the left.
QLabel* Label(QWidget* parent, const char8_t* text, int x, int y, int boxX)
{
    auto* label = new QLabel(Utf8(text), parent);
    // With x = 32 and boxX = 144 the room is 144 - 4 - 32 = 108 pixels. A text 120 pixels wide
    // then starts at 20 instead of 32 and still ends at 140.
    const int width = std::max(label->sizeHint().width(), boxX - 4 - x);
    label->setGeometry(boxX - 4 - width, y, width, 21);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QTableView* Grid(QWidget* parent, QAbstractItemModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return grid;
}

}  // namespace

TOptForm::TOptForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Utf8(u8"Параметры преобразования"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(395, 346);
    UseFormFont(this);
    FQorDialogs1 = new TQorDialogs(this);

    FPageControl1 = new QTabWidget(this);
    FPageControl1->setGeometry(0, 0, 395, 297);

    auto* general = new QWidget;
    Label(general, u8"Файл KIV объектов:", 32, 16, 144);
    FDefaultComms = new QLineEdit(general);
    FDefaultComms->setGeometry(144, 16, 209, 21);
    Label(general, u8"Таблица соответствия:", 16, 48, 144);
    FConvTab = new QLineEdit(general);
    FConvTab->setGeometry(144, 48, 209, 21);
    // textEdited comes from typing and not from setText, so ShowSettings can fill both boxes
    // without writing back into the settings.
    connect(FDefaultComms, &QLineEdit::textEdited, this,
            [this](const QString& text) { FSettings.LibraryFileName = ToCp1251(text); });
    connect(FConvTab, &QLineEdit::textEdited, this,
            [this](const QString& text) { FSettings.TableFileName = ToCp1251(text); });
    FPageControl1->addTab(general, Utf8(u8"Общие"));

    auto* lines = new QWidget;
    auto* widths = new QGroupBox(Utf8(u8"Толщина по умолчанию"), lines);
    widths->setGeometry(0, 0, 389, 137);
    const char8_t* captions[LineTypeCount] = {u8"Шина:", u8"Ошиновка:", u8"Кабельная линия:",
                                              u8"Воздушная линия:"};
    // The index i is the line type in captions, FSpinEdits, SetLineWidth and LineWidths alike, so
    // the captions must keep that order.
    for (int i = 0; i < LineTypeCount; ++i) {
        const int y = 24 + 24 * i;
        Label(widths, captions[i], 16, y, 128);
        auto* spin = new QSpinBox(widths);
        spin->setRange(1, 255);
        spin->setGeometry(128, y, 65, 22);
        connect(spin, &QSpinBox::valueChanged, this,
                [this, i](int value) { FSettings.SetLineWidth(i, value); });
        FSpinEdits[i] = spin;
    }
    auto* colors = new QGroupBox(Utf8(u8"Цвет по умолчанию"), lines);
    colors->setGeometry(0, 137, 389, 128);
    FColorRows = new TColorRowsModel(FSettings, this);
    FDefaultColors = Grid(colors, FColorRows);
    FDefaultColors->setGeometry(4, 16, 381, 108);
    FDefaultColors->setColumnWidth(0, 195);
    FDefaultColors->setColumnWidth(1, 166);
    FDefaultColors->verticalHeader()->setDefaultSectionSize(20);
    FPageControl1->addTab(lines, Utf8(u8"Линии"));

    auto* table = new QWidget;
    FTableRows = new TOvrenaTableModel(FSettings, this);
    FCommsList = Grid(table, FTableRows);
    FCommsList->setGeometry(0, 0, 389, 265);
    FCommsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int columnWidths[4] = {164, 77, 62, 48};
    for (int c = 0; c < 4; ++c)
        FCommsList->setColumnWidth(c, columnWidths[c]);
    FCommsList->verticalHeader()->setDefaultSectionSize(RowHeight);
    FCommsList->setItemDelegate(new TCellDelegate(
        [this](QPainter& painter, const QRect& rect, const QModelIndex& index, bool) {
            return CommsListDrawCell(painter, rect, index.row(), index.column());
        },
        this));
    // A double click has made its cell current by the time this runs, so the handler reads the
    // grid's current cell, as it does when the popup calls it.
    connect(FCommsList, &QTableView::doubleClicked, this,
            [this] { RunCommand([this] { CommsListDblClick(); }); });
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->addAction(Utf8(u8"Смещение"), this, [this] { RunCommand([this] { N1Click(); }); });
    FPopupMenu1->addAction(Utf8(u8"KIV объект"), this,
                           [this] { RunCommand([this] { CommsListDblClick(); }); });
    FPopupMenu1->addSeparator();
    FPopupMenu1->addAction(Utf8(u8"Сохранить"), this,
                           [this] { RunCommand([this] { N3Click(); }); });
    FCommsList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FCommsList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        FPopupMenu1->exec(FCommsList->viewport()->mapToGlobal(at));
    });
    FPageControl1->addTab(table, Utf8(u8"Таблица соответствия"));

    FBitBtn1 = new QPushButton(Utf8(u8"Ок"), this);
    FBitBtn1->setGeometry(128, 312, 75, 25);
    connect(FBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    FBitBtn2 = new QPushButton(Utf8(u8"Сохранить"), this);
    FBitBtn2->setGeometry(208, 312, 75, 25);
    connect(FBitBtn2, &QPushButton::clicked, this, [this] { RunCommand([this] { N3Click(); }); });

    // Must follow the addTab calls: findChildren reaches the table headers once the pages belong
    // to this window, and the first call found none of them.
    UseFormFont(this);
    ShowSettings();
}

TOptForm::~TOptForm() = default;

void TOptForm::ShowSettings()
{
    FDefaultComms->setText(FromCp1251(FSettings.LibraryFileName));
    FConvTab->setText(FromCp1251(FSettings.TableFileName));
    for (int i = 0; i < LineTypeCount; ++i) {
        // setValue emits valueChanged, which would write the number back. With it blocked, a
        // stored width outside 1 to 255 is shown as the nearest limit while FSettings keeps it: 0
        // shows as 1.
        const QSignalBlocker quiet(FSpinEdits[i]);
        FSpinEdits[i]->setValue(FSettings.LineWidths[i]);
    }
    FColorRows->Refresh();
    TableChanged();
}

void TOptForm::TableChanged()
{
    FTableRows->Refresh();
    FCommsList->viewport()->update();
}

void TOptForm::ElementLibrary(TMapCommLevels* library)
{
    FSettings.ElementLibrary = library;
    FCommsList->viewport()->update();
}

void TOptForm::AddType(const std::string& typeName, const std::string& keyText, int32_t orientation,
                       int32_t scale)
{
    FSettings.AddType(typeName, keyText, orientation, scale);
    TableChanged();
}

void TOptForm::LoadTable()
{
    std::string damage;
    const TTableLoad result =
        FSettings.LoadTable(ProgramFile(FromCp1251(FSettings.TableFileName)), &damage);
    if (result == TTableLoad::Incompatible)
        FQorDialogs1->MsgBox(Cp1251(u8"Несовместимый формат"),
                             Cp1251(u8"Формат заданного Файла таблицы соответствия не "
                                    u8"поддерживается этой версией программы!"),
                             "ICONWARNING");
    else if (result == TTableLoad::Damaged)
        FQorDialogs1->MsgBox(Cp1251(u8"Повреждённый файл"),
                             Cp1251(u8"Файл таблицы соответствия ") + FSettings.TableFileName +
                                 Cp1251(u8" повреждён, таблица не прочитана. ") + damage,
                             "ICONWARNING");
    // Reached after every outcome short of an exception, so the grid matches whatever the table
    // now holds, also when a box was shown.
    ShowSettings();
}

TOvrenaRec* TOptForm::CurrentTemplateRow() const
{
    const QModelIndex index = FCommsList->currentIndex();
    // Null for the other columns makes both the template choice and the offset dialog do nothing
    // there.
    if (!index.isValid() || index.column() != TemplateColumn)
        return nullptr;
    // The grid row serves as the table index without a shift. CommsListDblClick and N1Click write
    // through the returned pointer.
    return FSettings.Table.Items(index.row());
}

void TOptForm::CommsListDblClick()
{
    // The pointer is held while a modal window runs, so nothing started from that window may
    // remove or move table rows.
    TOvrenaRec* row = CurrentTemplateRow();
    if (row == nullptr || CollectionWindow == nullptr)
        return;
    CollectionWindow->SetLibrary(FSettings.ElementLibrary);
    int level = -1;
    // Neither -1 passes Execute's tests for left and top, so the window stays centred.
    const int chosen = CollectionWindow->Execute(-1, -1, level);
    // The window may have deleted templates: the pictures are drawn anew.
    FCommsList->viewport()->update();
    if (chosen == CommListCancelled)
        return;
    // A click on an empty cell gives -1, which is stored as well and replaces the earlier choice;
    // the level is written with it, since a template index means nothing without its level.
    row->ObjectIndex = chosen;
    row->LibraryIndex = level;
}

void TOptForm::N1Click()
{
    TOvrenaRec* row = CurrentTemplateRow();
    if (row == nullptr)
        return;
    // The dialog edits a copy. After Cancel the copy still holds the old offsets, so the
    // assignments at the end change nothing and the dialog's result need not be tested.
    TOffsetSettings offsets{row->OffsetX, row->OffsetY};
    FQorDialogs1->FreeDialog(
        Cp1251(u8"Параметры"),
        Cp1251(
            u8"{OKBUTTON(1,85,65,70,20,0,Ok) CANCELBUTTON(2,165,65,70,20,0,Cancel) "
            u8"LABEL(10,10,0,0,0,Горизонтальное смещение: )  NUMBOX(0,170,10,100,0,0,0,-100,100)"
            u8"LABEL(10,30,0,0,0,Вертикальное смещение: )  NUMBOX(4,170,30,100,0,0,0,-100,100) }"),
        &offsets, 325, 120);
    // The library writes the record back only when Ok closed the dialog.
    row->OffsetX = offsets.OffsetX;
    row->OffsetY = offsets.OffsetY;
}

void TOptForm::N3Click()
{
    const QString name = FileDialogs().SaveFile(this, Utf8(u8"Таблицы соответствия (*.ovtb)"));
    if (name.isEmpty())
        return;
    // A colour text that is no integer stops here with the conversion error,
    // before anything is written.
    std::string why;
    // A false result is reported here with its reason, while an exception passes on to the caller,
    // which is RunCommand for the button and the popup item.
    if (!FSettings.SaveTable(name, &why))
        ShowMapMessage(why);
}

bool TOptForm::CommsListDrawCell(QPainter& painter, const QRect& rect, int row, int column) const
{
    if (column != TemplateColumn)
        return false;
    const TOvrenaRec* record = FSettings.Table.Items(row);
    // The library can be missing, replaced or shortened after a row was given its template, so the
    // stored indexes are checked at each paint.
    if (record == nullptr || !record->HasTemplate() || FSettings.ElementLibrary == nullptr)
        return false;
    const TMapComms* level = FSettings.ElementLibrary->Get(record->LibraryIndex);
    // LibraryIndex picks the level and ObjectIndex the template in it: ObjectIndex 16 is the cell
    // in row 2, column 2 of the collection window, as 2 * 7 + 2 = 16.
    const TMapComm* line = level != nullptr ? level->Get(record->ObjectIndex) : nullptr;
    if (line == nullptr)
        return false;
    painter.drawImage(rect.topLeft(), TemplatePreview(*line, rect.size(), PreviewBackground));
    return true;
}
