/*
 * Offers each cell to the window's handler first and falls back to Qt's own painting when there is
 * no handler or it answers false.
 */
#include "converter/windows/CellDelegate.h"

#include <QAbstractItemView>
#include <QPainter>

TCellDelegate::TCellDelegate(TDrawCell draw, QObject* parent)
    : QStyledItemDelegate(parent)
    , FDraw(std::move(draw))
{
}

void TCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // Without an item view behind the option, no cell counts as current.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool current = view != nullptr && view->currentIndex() == index;
    if (!FDraw || !FDraw(*painter, option.rect, index, current))
        QStyledItemDelegate::paint(painter, option, index);
}
