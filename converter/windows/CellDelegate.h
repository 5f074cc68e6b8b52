#pragma once
// A grid's cells painted by a handler of the window: the handler paints the
// cell and answers true, or answers false and the cell is painted as Qt
// paints it. The windows' draw-cell handlers sit behind this.

#include <QStyledItemDelegate>

#include <functional>

class TCellDelegate : public QStyledItemDelegate {
public:
    using TDrawCell = std::function<bool(QPainter& painter, const QRect& rect,
                                         const QModelIndex& index, bool current)>;
    TCellDelegate(TDrawCell draw, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TDrawCell FDraw;
};
