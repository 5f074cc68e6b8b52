/*
 * Shows one level of the element library as a grid of pictures and returns the template a click
 * picks. The model knows nothing but a row count; the pictures and the index checks go to the
 * library through ElementLibrary and the combo box's index at the moment they are needed, so a
 * deletion takes no more than a repaint. SetLibrary must come before Execute, which clears the
 * last result, runs the modal loop and reads what ObjListClick left in SelectedIndex and FClicked.
 * The library is borrowed and must outlive its use here.
 */
#include "converter/windows/CommList.h"

#include "converter/TemplatePreview.h"
#include "converter/windows/CellDelegate.h"
#include "converter/windows/FormFont.h"
#include "map/MapComm.h"
#include "map/controls/MenuStyle.h"
#include "platform/Cp1251.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTableView>

namespace {

constexpr TColorRef CurrentCellColor = 0xCFFFCF;
constexpr TColorRef CellColor = 0xFFFFFF;

// The picture of the popup item "Удалить": a red cross.
QPixmap DeletePicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 30, 30), 2.5));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return picture;
}

}  // namespace

// The grid's cells: a number of rows set by the window, 7 columns, no data
// (the window draws every cell).
class TCommListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : FRows;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : TCommList::Columns;
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void SetRows(int rows)
    {
        // An unchanged count must not reset the model, because a reset makes the view drop its
        // current cell.
        if (rows == FRows)
            return;
        beginResetModel();
        FRows = rows;
        endResetModel();
    }

private:
    int FRows = 1;
};

TCommList::TCommList(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Коллекция коммуникационных объектов"));
    // A single border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(369, 180);
    UseFormFont(this);

    FLibList = new QComboBox(this);
    FLibList->setEditable(true);
    FLibList->setGeometry(0, 0, 369, 24);
    // activated comes from the user's choice and not from setCurrentIndex, so SetLibrary calls
    // LibListSelect itself.
    connect(FLibList, &QComboBox::activated, this, [this] { LibListSelect(); });

    FModel = new TCommListModel(this);
    FObjList = new QTableView(this);
    FObjList->setGeometry(0, 24, 369, 158);
    FObjList->setModel(FModel);
    FObjList->horizontalHeader()->hide();
    FObjList->verticalHeader()->hide();
    FObjList->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FObjList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FObjList->horizontalHeader()->setDefaultSectionSize(CellSize);
    FObjList->verticalHeader()->setDefaultSectionSize(CellSize);
    FObjList->setSelectionMode(QAbstractItemView::SingleSelection);
    FObjList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FObjList->setItemDelegate(new TCellDelegate(
        [this](QPainter& painter, const QRect& rect, const QModelIndex& index, bool current) {
            return ObjListDrawCell(painter, rect, index.row(), index.column(), current);
        },
        this));
    connect(FObjList, &QTableView::clicked, this, [this] { ObjListClick(); });

    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->addAction(QIcon(DeletePicture()), QString::fromUtf8("Удалить"), this,
                           [this] { N1Click(); });
    UseMenuLook(FPopupMenu1);
    // A right click makes the cell under the mouse current, then opens the menu.
    FObjList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, which both indexAt and the viewport's mapToGlobal
    // expect.
    connect(FObjList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = FObjList->indexAt(at);
        if (index.isValid())
            FObjList->setCurrentIndex(index);
        FPopupMenu1->exec(FObjList->viewport()->mapToGlobal(at));
    });
}

TCommList::~TCommList() = default;

int TCommList::RowCount() const { return FModel->rowCount(); }

void TCommList::SetRowCount(int rows)
{
    FModel->SetRows(rows);
    // Needed even when the row count stays the same: another level of as many rows has other
    // pictures.
    FObjList->viewport()->update();
}

TMapComms* TCommList::ShownLevel() const
{
    // SetLibrary adds one combo box item per level in library order, so the item's index is the
    // level's index.
    return ElementLibrary != nullptr ? ElementLibrary->Get(FLibList->currentIndex()) : nullptr;
}

int TCommList::CurrentTemplate() const
{
    const QModelIndex index = FObjList->currentIndex();
    // Row 2, column 3 gives 2 * 7 + 3 = 17. The result can lie past the last template, so callers
    // compare it with Count().
    return index.isValid() ? index.row() * Columns + index.column() : -1;
}

void TCommList::SetLibrary(TMapCommLevels* library)
{
    FLibList->clear();
    SetRowCount(1);
    ElementLibrary = library;
    if (library != nullptr)
        for (int i = 0; i < library->Count(); ++i)
            FLibList->addItem(FromCp1251(library->Get(i)->Values.GetValue(LevelNameID)));
    FLibList->setCurrentIndex(FLibList->count() > 0 ? 0 : -1);
    // With no library this returns at once, and the single row set above stays.
    LibListSelect();
}

void TCommList::LibListSelect()
{
    if (ElementLibrary == nullptr)
        return;
    ElementLibrary->CurrentIndex = FLibList->currentIndex();
    const TMapComms* level = ElementLibrary->Current();
    // There is one empty cell or more after the last template: 6 templates give 6 / 7 + 1 = 1 row,
    // 7 give 2 rows, the second of them empty.
    SetRowCount(level != nullptr ? level->Count() / Columns + 1 : 1);
}

int TCommList::Execute(int left, int top, int& level)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (top >= 0)
        move(x(), top);
    if (left > 0)
        move(left, y());
    // The window object is reused, so a result of the previous call must not survive into this
    // one.
    SelectedIndex = -1;
    FClicked = false;
    // Templates may have been deleted since the grid was last sized; N1Click leaves the row count
    // alone.
    if (ElementLibrary != nullptr)
        if (const TMapComms* current = ElementLibrary->Current())
            SetRowCount(current->Count() / Columns + 1);
    exec();
    level = FLibList->currentIndex();
    // FClicked tells a click on an empty cell, which returns -1, from a close without a click,
    // which returns -2.
    return FClicked ? SelectedIndex : CommListCancelled;
}

void TCommList::ObjListClick()
{
    if (const TMapComms* shown = ShownLevel()) {
        const int n = CurrentTemplate();
        if (n >= 0 && n < shown->Count())
            SelectedIndex = n;
    }
    FClicked = true;
    accept();
}

void TCommList::N1Click()
{
    TMapComms* shown = ShownLevel();
    if (shown == nullptr)
        return;
    const int n = CurrentTemplate();
    if (n >= 0 && n < shown->Count())
        shown->Delete(n);
    FObjList->viewport()->update();
}

bool TCommList::ObjListDrawCell(QPainter& painter, const QRect& rect, int row, int column,
                                bool current) const
{
    const TMapComms* shown = ShownLevel();
    if (shown == nullptr)
        return true;
    // Same formula as in CurrentTemplate, so the picture under the mouse is the one that gets
    // chosen or deleted.
    const TMapComm* line = shown->Get(row * Columns + column);
    if (line == nullptr)
        return false;
    painter.drawImage(rect.topLeft(),
                      TemplatePreview(*line, rect.size(), current ? CurrentCellColor : CellColor));
    return true;
}
