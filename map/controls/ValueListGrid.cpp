/*
 * Shows a two-column list of keys and values whose value cells can be edited as text or through a
 * pick list. The model keeps each current value beside the last accepted one, and the difference
 * decides which rows count as changed. The delegate writes the open editor's content into the
 * model on Enter or when the grid is asked to commit. To see every change, commit the editor
 * first, then read the changed rows, then accept them.
 */
#include "map/controls/ValueListGrid.h"

#include <QScrollBar>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

bool IsEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

TValueListModel::TValueListModel(QString keyTitle, QString valueTitle)
    : FTitles{std::move(keyTitle), std::move(valueTitle)}
{
}

void TValueListModel::SetRows(std::vector<TValueListRow> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    FShown.resize(FRows.size());
    for (size_t k = 0; k < FRows.size(); ++k)
        FShown[k] = FRows[k].Value;
    FEdited.clear();
    // One flag per row keeps FEdited free of duplicates however often a row is edited.
    FIsEdited.assign(FRows.size(), 0);
    endResetModel();
}

void TValueListModel::SetShownValue(int row, const QString& value)
{
    if (row < 0 || row >= Count())
        return;
    // Writing both copies makes the new value the baseline, so the row no longer counts as changed
    // even if an edit was pending.
    FRows[size_t(row)].Value = value;
    FShown[size_t(row)] = value;
    emit dataChanged(index(row, 1), index(row, 1));
}

std::vector<int> TValueListModel::ChangedRows() const
{
    std::vector<int> rows;
    // An edit that was undone is left out: 5 changed to 7 and back to 5 does not count. FEdited is
    // in order of editing, so rows 4 and 1 are sorted to 1 and 4.
    for (const int row : FEdited)
        if (FRows[size_t(row)].Value != FShown[size_t(row)])
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TValueListModel::AcceptChanges()
{
    for (const int row : FEdited) {
        FShown[size_t(row)] = FRows[size_t(row)].Value;
        FIsEdited[size_t(row)] = 0;
    }
    FEdited.clear();
}

void TValueListModel::AcceptChange(int row)
{
    // The row stays in FEdited; with equal copies ChangedRows skips it, and a later edit makes it
    // differ again.
    if (row >= 0 && row < Count())
        FShown[size_t(row)] = FRows[size_t(row)].Value;
}

int TValueListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : Count();
}

int TValueListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TValueListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const TValueListRow& row = FRows[size_t(index.row())];
    return index.column() == 0 ? row.Key : row.Value;
}

bool TValueListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole || index.row() >= Count())
        return false;
    const size_t row = size_t(index.row());
    FRows[row].Value = value.toString();
    if (!FIsEdited[row]) {
        FIsEdited[row] = 1;
        FEdited.push_back(int(row));
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TValueListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags cell = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == 1 ? cell | Qt::ItemIsEditable : cell;
}

QVariant TValueListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return FTitles[section];
    return QVariant();
}

QWidget* TValueListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    // The cast holds only while the view shows a TValueListModel directly; a proxy model in
    // between would break it.
    const auto* model = static_cast<const TValueListModel*>(index.model());
    const TValueListRow& row = model->Row(index.row());
    FEditorIndex = index;
    if (!row.PickList) {
        FEditor = QStyledItemDelegate::createEditor(parent, option, index);
        return FEditor;
    }
    auto* box = new QComboBox(parent);
    FEditor = box;
    box->setEditable(!row.ReadOnlyPick);
    box->addItems(*row.PickList);
    box->setFrame(false);
    // Return in the combo box's line editor reaches the filter as well.
    if (QLineEdit* line = box->lineEdit())
        line->installEventFilter(const_cast<TValueListDelegate*>(this));
    return box;
}

void TValueListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        // For a value outside the list this is -1: a read-only box then shows no choice, while an
        // editable one still shows the text.
        const int item = box->findText(text, Qt::MatchExactly);
        if (box->isEditable())
            box->setEditText(text);
        else
            box->setCurrentIndex(item);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TValueListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // A read-only pick list with nothing chosen keeps the cell as it was.
        if (box->isEditable())
            model->setData(index, box->currentText(), Qt::EditRole);
        else if (box->currentIndex() >= 0)
            model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TValueListDelegate::CommitOpenEditor()
{
    QWidget* editor = FEditor.data();
    if (editor == nullptr || !FEditorIndex.isValid())
        return;
    // Cleared before the commit, so a nested call made from the model's change signal finds no
    // open editor and cannot commit twice.
    FEditor = nullptr;
    setModelData(editor, const_cast<QAbstractItemModel*>(FEditorIndex.model()), FEditorIndex);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TValueListDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (IsEnter(event)) {
        QWidget* editor = qobject_cast<QWidget*>(object);
        // The key may come from the combo box's inner line editor, whose parent is the editor the
        // delegate knows.
        if (editor != nullptr && qobject_cast<QComboBox*>(editor->parentWidget()) != nullptr)
            editor = editor->parentWidget();
        // Committing before OnEnter lets the handler find the new value in the model.
        if (editor != nullptr && editor == FEditor.data())
            CommitOpenEditor();
        if (OnEnter)
            OnEnter();
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

TValueListGrid::TValueListGrid(const QString& keyTitle, const QString& valueTitle, QWidget* parent)
    : QTableView(parent)
    , FModel(new TValueListModel(keyTitle, valueTitle))
    , FDelegate(new TValueListDelegate(this))
{
    // The model was created without a parent; this makes the grid its owner.
    FModel->setParent(this);
    setModel(FModel);
    setItemDelegate(FDelegate);
    // The grid's OnEnter is looked up at each key press, so it can be assigned after construction.
    FDelegate->OnEnter = [this] {
        if (OnEnter)
            OnEnter();
    };
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultSectionSize(100);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setWordWrap(false);
}

void TValueListGrid::CommitEditor() { FDelegate->CommitOpenEditor(); }

void TValueListGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // The base class may scroll sideways to reveal a wide value; going back to 0 keeps the key
    // column in view.
    horizontalScrollBar()->setValue(0);
}

void TValueListGrid::keyPressEvent(QKeyEvent* event)
{
    // This is Enter with the grid itself focused; an open editor's Enter goes through the
    // delegate's filter.
    if (IsEnter(event)) {
        event->accept();
        if (OnEnter)
            OnEnter();
        return;
    }
    QTableView::keyPressEvent(event);
}
