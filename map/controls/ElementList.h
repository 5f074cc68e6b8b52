#pragma once
// The lists of the layers editor: one row per layer or network level of a
// page, each showing the element's name and, while it is visible, a red eye
// mark; 20 pixels a row on the button-face colour.
//
// The model holds only the number of rows, fixed when it is reset; a row's
// name and visibility are read from the element when the row is painted, so
// showing a page again costs the same whatever the number of its elements.

#include "map/controls/MenuCanvas.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

class QMenu;

// How one item is drawn on the canvas, in the item's rectangle (right and
// bottom excluded): the rectangle filled with the canvas's brush, the text at
// (left + 40, top + 2) in the font colour, and for a visible element the eye
// mark in a red pen, with the pen width and the brush as the canvas has them.
void DrawElementItem(TMenuCanvas& canvas, const TMenuRect& rect, const QString& text, bool visible);

// Every item is this high, pixels.
constexpr int ElementItemHeight = 20;

class TElementListModel : public QAbstractListModel {
public:
    // The item role of an element's visibility (bool).
    static constexpr int VisibleRole = Qt::UserRole + 1;

    // The element's name and visibility by index; an index the element list
    // no longer holds shows an empty, hidden row.
    std::function<QString(int)> Name;
    std::function<bool(int)> Visible;

    // The model shows count rows from now on.
    void Reset(int count);
    // The rows are painted again (their texts and marks may have changed).
    void Repaint();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int FCount = 0;
};

// Paints the items with DrawElementItem.
class TElementItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A list box of elements: one selected item at most, no editing. A right
// click opens the popup menu (when one is attached) without touching the
// selection, since the menu's commands act on the selected item; a press
// below the last item changes nothing either.
class TElementListBox : public QListView {
public:
    explicit TElementListBox(QWidget* parent = nullptr);

    TElementListModel* Model() const { return FModel; }
    // The selected row, -1 for none.
    int ItemIndex() const;
    // Selects the row (none when outside the rows) without firing OnClick.
    void SetItemIndex(int index);
    int Count() const { return FModel->rowCount(); }

    // The popup menu of the list; none shows no menu. Not owned.
    QMenu* PopupMenu = nullptr;
    // The selection changed by mouse or keyboard.
    std::function<void()> OnClick;
    // A double click of the left button.
    std::function<void()> OnDblClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TElementListModel* FModel;
    bool FSelecting = false;
};
