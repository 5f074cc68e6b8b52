#include "map/controls/ElementList.h"

#include "platform/ControlColor.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

void DrawElementItem(TMenuCanvas& canvas, const TMenuRect& rect, const QString& text, bool visible)
{
    canvas.TextRect(rect, rect.Left + 40, rect.Top + 2, text);
    if (!visible)
        return;
    canvas.SetPenColor(0x0000FF);
    const int l = rect.Left, t = rect.Top;
    canvas.Rectangle({l + 3, t + 3, l + 18, rect.Bottom - 3});
    canvas.Polyline({QPoint(l + 15, t + 5), QPoint(l + 5, t + 10), QPoint(l + 15, t + 15)});
    canvas.Ellipse({l + 11, t + 7, l + 15, t + 13});
}

void TElementListModel::Reset(int count)
{
    beginResetModel();
    FCount = count < 0 ? 0 : count;
    endResetModel();
}

void TElementListModel::Repaint()
{
    if (FCount > 0)
        emit dataChanged(index(0), index(FCount - 1));
}

int TElementListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FCount;
}

QVariant TElementListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return Name ? Name(index.row()) : QString();
    if (role == VisibleRole)
        return Visible ? Visible(index.row()) : false;
    return QVariant();
}

void TElementItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    TPainterMenuCanvas canvas(*painter, option.font);
    const QPalette& palette = option.palette;
    canvas.SetBrushColor(QColorToColor(selected ? palette.color(QPalette::Highlight)
                                                : palette.color(QPalette::Base)));
    canvas.SetFontColor(QColorToColor(selected ? palette.color(QPalette::HighlightedText)
                                               : palette.color(QPalette::Text)));
    const QRect& r = option.rect;
    DrawElementItem(canvas, {r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                    index.data(Qt::DisplayRole).toString(),
                    index.data(TElementListModel::VisibleRole).toBool());
}

QSize TElementItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    return QSize(option.rect.width(), ElementItemHeight);
}

TElementListBox::TElementListBox(QWidget* parent) : QListView(parent), FModel(new TElementListModel)
{
    FModel->setParent(this);
    setModel(FModel);
    setItemDelegate(new TElementItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ControlColorToQColor(ButtonFaceColor));
    setPalette(colours);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FSelecting && OnClick)
            OnClick();
    });
}

int TElementListBox::ItemIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TElementListBox::SetItemIndex(int index)
{
    FSelecting = true;
    if (index >= 0 && index < Count())
        selectionModel()->setCurrentIndex(FModel->index(index),
                                          QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
    FSelecting = false;
}

void TElementListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void TElementListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

void TElementListBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (PopupMenu != nullptr)
        PopupMenu->popup(event->globalPos());
}
