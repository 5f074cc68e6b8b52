/*
 * Computes the pixel geometry of a grid of switching states and renders the image of one cell.
 * StateCellImage draws the state's mark at full size into a picture of its own, then copies it to
 * the rectangle that FitStatePicture chooses.
 */
#include "map/controls/StateCells.h"

#include "map/MapComm.h"
#include "map/MapMarks.h"
#include "platform/DeviceContext.h"
#include "platform/PainterDC.h"

#include <QPainter>

#include <algorithm>

namespace {
// Bounds the memory of a mark's picture, about 67 MB at the largest size accepted.
constexpr int MaxMarkSide = 4096;
}

QSize StateGridSize(int states)
{
    const int columns = std::min(states, StatesPerRow);
    // Rounds up, so one state beyond a full row opens another row.
    const int rows = (states + StatesPerRow - 1) / StatesPerRow;
    return {columns * StateCellSize + 5, rows * StateCellSize + 5};
}

QSize StatePanelSize(int states)
{
    const QSize grid = StateGridSize(states);
    return {grid.width() + 2 * StatePanelMargin, grid.height() + 2 * StatePanelMargin};
}

QPoint StateSelectorPlace(const QRect& screen, int x, int y, QSize grid, QSize window)
{
    // The sums are made in 64 bits to avoid overflow. The grid decides whether to flip, but the
    // window's size is what is subtracted: with the screen ending at 1920, x 1900, grid 50 and
    // window 60, left becomes 1840.
    const int64_t right = int64_t(screen.x()) + screen.width();
    const int64_t bottom = int64_t(screen.y()) + screen.height();
    const int left = right < int64_t(x) + grid.width() ? x - window.width() : x;
    const int top = bottom < int64_t(y) + grid.height() ? y - window.height() : y;
    return {left, top};
}

QRect FitStatePicture(const QRect& cell, QSize picture)
{
    // Leaves 4 pixels on each side. In a 40 by 40 cell a 64 by 32 picture shrinks to 32 by 16 at
    // (4, 12), while a 10 by 10 one keeps its size at (15, 15).
    const int aw = cell.width() - 8, ah = cell.height() - 8;
    const int sw = picture.width(), sh = picture.height();
    if (sw <= aw && sh <= ah)
        return {cell.left() + (aw - sw) / 2 + 4, cell.top() + (ah - sh) / 2 + 4, sw, sh};
    if (sw > sh) {
        const int h = static_cast<int>(int64_t(aw) * sh / sw);
        return {cell.left() + 4, cell.top() + (cell.height() - h) / 2, aw, h};
    }
    const int w = static_cast<int>(int64_t(ah) * sw / sh);
    return {cell.left() + (cell.width() - w) / 2, cell.top() + 4, w, ah};
}

QImage StateCellImage(const TMapComm& line, int state, bool current, QSize cell)
{
    const TColorRef background = current ? 0xCFFFCF : 0xFFFFFF;
    QImage image(cell, QImage::Format_RGB32);
    image.fill(ColorToQColor(background));
    const TMapMarks* marks = line.LevelSet ? line.LevelSet->Marks() : nullptr;
    const int32_t markIndex = line.Status->MarkIndex(state);
    // A state with no mark to show yields a plain cell in its background colour.
    if (!marks || markIndex < 0 || markIndex >= marks->Count())
        return image;
    const TMapMark& mark = *marks->Get(markIndex);
    int w = 0, h = 0;
    mark.GetSize(w, h);
    if (w < 0 || h < 0 || w > MaxMarkSide || h > MaxMarkSide)
        return image;
    // The two extra pixels keep the picture valid even for a mark of zero size.
    QImage picture(w + 2, h + 2, QImage::Format_RGB32);
    picture.fill(ColorToQColor(background));
    {
        // The inner scope ends the painting on the picture before it is read below.
        TPainterDC dc(picture);
        mark.Draw(dc, 0, 0, 100.0f);
    }
    const QRect target = FitStatePicture(QRect(QPoint(0, 0), cell), picture.size());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture);
    return image;
}
