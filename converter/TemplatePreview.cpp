/*
 * Draws a network line into a picture of its own, then copies that picture into the middle of a
 * grid cell. TemplatePreviewRect only computes the target place; TemplatePreview calls it with a
 * cell that starts at 0,0.
 */
#include "converter/TemplatePreview.h"

#include "map/MapComm.h"
#include "platform/PainterDC.h"

namespace {

constexpr int CellMargin = 4;

}  // namespace

QRect TemplatePreviewRect(const QRect& cell, int64_t bw, int64_t bh)
{
    if (bw < 1 || bh < 1)
        return {};
    const int64_t w = cell.width() - 2 * CellMargin, h = cell.height() - 2 * CellMargin;
    const int64_t left = cell.left() + CellMargin, top = cell.top() + CellMargin;
    // In a 108 x 58 cell w is 100 and h is 50, so a 40 x 20 picture keeps its size and moves 30
    // right and 15 down inside the margins.
    if (bw <= w && bh <= h)
        return QRect(int(left + (w - bw) / 2), int(top + (h - bh) / 2), int(bw), int(bh));
    if (bw > bh) {
        const int64_t sh = w * bh / bw;
        return QRect(int(left), int(top + (h - sh) / 2), int(w), int(sh));
    }
    const int64_t sw = h * bw / bh;
    return QRect(int(left + (w - sw) / 2), int(top), int(sw), int(h));
}

QImage TemplatePreview(const TMapComm& line, QSize cell, TColorRef background)
{
    QImage image(cell, QImage::Format_RGB32);
    image.fill(ColorToQColor(background));
    // Widened before 2 is added, so a width near the integer limit cannot wrap round and pass the
    // check below.
    const int64_t bw = int64_t(line.Width) + 2, bh = int64_t(line.Height) + 2;
    if (bw < 1 || bh < 1 || bw > TemplatePreviewMaxSide || bh > TemplatePreviewMaxSide)
        return image;

    QImage picture(int(bw), int(bh), QImage::Format_RGB32);
    picture.fill(ColorToQColor(background));
    {
        TPainterDC dc(picture);
        line.Draw(dc, 0, 0, cell.width() - 2 * CellMargin, cell.height() - 2 * CellMargin, 100);
    }
    const QRect to = TemplatePreviewRect(QRect(QPoint(0, 0), cell), bw, bh);
    if (to.isEmpty())
        return image;
    TPainterDC dc(image);
    dc.StretchCopy(to.x(), to.y(), to.width(), to.height(), picture, 0, 0, bw, bh);
    return image;
}
