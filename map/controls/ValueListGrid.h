#pragma once
// A value-list grid: rows of a key and a value, in two columns under two
// titles. Keys are fixed; values are edited in place, in a line editor or, on
// a pick-list row, in a combo box of the row's items (read-only: only the
// items can be chosen). Key and value live in cells of their own, so a key
// holding "=" stays whole.
//
// The grid remembers what it showed when filled, and which rows the user
// edited since, so that a commit writes back only the rows whose text now
// differs from what was shown, whatever the number of rows.

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

struct TValueListRow {
    QString Key;
    QString Value;
    // The items of a pick-list row, shared by rows offering the same choice;
    // none for a plain row.
    std::shared_ptr<const QStringList> PickList;
    bool ReadOnlyPick = false;
};

class TValueListModel : public QAbstractTableModel {
public:
    TValueListModel(QString keyTitle, QString valueTitle);

    // Shows the rows, as they stand, instead of what was shown.
    void SetRows(std::vector<TValueListRow> rows);
    const TValueListRow& Row(int row) const { return FRows[size_t(row)]; }
    int Count() const { return int(FRows.size()); }
    // Writes a value as the grid's own (not an edit): it is what the row shows now.
    void SetShownValue(int row, const QString& value);
    // The rows whose value the user changed to a text other than the one shown,
    // in row order.
    std::vector<int> ChangedRows() const;
    // Takes the edited rows, or the one row, as shown (after they were written back).
    void AcceptChanges();
    void AcceptChange(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString FTitles[2];
    std::vector<TValueListRow> FRows;
    // What each row showed when filled, and the rows edited since (each once).
    std::vector<QString> FShown;
    std::vector<int> FEdited;
    std::vector<char> FIsEdited;
};

// The cell editors: a combo box on pick-list rows, a line editor elsewhere.
// Return or Enter in an open editor commits its text, closes it and then
// calls OnEnter.
class TValueListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<void()> OnEnter;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    // Commits the text of the open editor, if any, and closes it.
    void CommitOpenEditor();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // The editor opened last and its cell; none once it is gone.
    mutable QPointer<QWidget> FEditor;
    mutable QPersistentModelIndex FEditorIndex;
};

class TValueListGrid : public QTableView {
public:
    TValueListGrid(const QString& keyTitle, const QString& valueTitle, QWidget* parent = nullptr);

    TValueListModel* Model() const { return FModel; }
    // The value's text as the grid now has it.
    QString Value(int row) const { return FModel->Row(row).Value; }
    // Commits the text of an open cell editor into its cell and closes it.
    void CommitEditor();

    // Return or Enter pressed in the grid or in one of its cell editors (an
    // open editor's text committed first).
    std::function<void()> OnEnter;

    // The key column never scrolls out of sight: a cell made current is
    // scrolled to vertically only (the value column takes the width left).
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TValueListModel* FModel;
    TValueListDelegate* FDelegate;
};
