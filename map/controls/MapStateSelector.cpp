/*
 * Pops up a grid of a network line's states and applies the one that is clicked. Popup sizes and
 * places the window for a line, the grid draws its cells from that line, and a press returns
 * through GridClick, which applies the state, hides the window and repaints the page. Hiding a
 * visible window ends in FormDeactivate, which forgets the line and stops watching its document,
 * so code that hides the window must not count on FLine afterwards.
 */
#include "map/controls/MapStateSelector.h"

#include "map/MapComm.h"
#include "map/MapDocument.h"
#include "map/MapPage.h"
#include "map/controls/StateCells.h"

#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

TMapStateSelector* MapStateSelector = nullptr;

// The grid of cells: each cell's picture comes from StateCellImage; a press
// on a cell is the click.
class TStateGrid : public QFrame {
public:
    TStateGrid(TMapStateSelector& selector, QWidget* parent) : QFrame(parent), FSelector(selector)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // This width is the 2 pixels that CellRect adds and mousePressEvent subtracts; the three
        // must change together.
        setLineWidth(2);
    }
    int Rows = 1, Columns = 1;
    // The rectangle of a cell in the grid, inside the grid's 2-pixel frame.
    static QRect CellRect(int row, int column)
    {
        return {2 + column * StateCellSize, 2 + row * StateCellSize, StateCellSize, StateCellSize};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const TMapComm* line = FSelector.Line();
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c) {
                const QRect cell = CellRect(r, c);
                const int i = r * StatesPerRow + c;
                // The last row may be only partly filled; cells past the last state are painted as
                // plain background.
                if (!line || i >= line->Status->Count()) {
                    painter.fillRect(cell, palette().window());
                    continue;
                }
                painter.drawImage(
                    cell.topLeft(),
                    StateCellImage(*line, i, i == FSelector.CurrentCell(), cell.size()));
            }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint() - QPoint(2, 2);
        // Tested before the division, which rounds toward zero: a press on the frame at -1 would
        // otherwise count as row or column 0.
        if (p.x() < 0 || p.y() < 0)
            return;
        const int column = p.x() / StateCellSize, row = p.y() / StateCellSize;
        if (column < Columns && row < Rows)
            FSelector.GridClick(row, column);
    }

private:
    TMapStateSelector& FSelector;
};

namespace {

// The popup window: its hiding (a click outside, a close) is the deactivation.
class TSelectorForm : public QFrame {
public:
    TSelectorForm(TMapStateSelector& selector, QWidget* owner)
        : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , FSelector(selector)
    {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(1);
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        FSelector.FormDeactivate();
    }

private:
    TMapStateSelector& FSelector;
};

}  // namespace

TMapStateSelector::TMapStateSelector(QWidget* owner)
{
    Form = new TSelectorForm(*this, owner);
    Grid = new TStateGrid(*this, Form);
    Grid->move(StatePanelMargin, StatePanelMargin);
    Form->hide();
}

TMapStateSelector::~TMapStateSelector()
{
    // With this flag set, FormDeactivate leaves FWatch alone during destruction.
    FClosing = true;
    delete Form;
}

bool TMapStateSelector::Visible() const { return Form->isVisible(); }

void TMapStateSelector::Popup(TMapComm* line, int x, int y)
{
    // Hidden before the new line is stored, because the hide event runs FormDeactivate and would
    // clear it again.
    if (Form->isVisible())
        Form->hide();
    FLine = line;
    const int n = line ? line->Status->Count() : 0;
    if (n == 0) {
        FLine = nullptr;
        return;
    }
    FWatch.Watch(line->Page ? line->Page->Document : nullptr);
    Grid->Columns = std::min(n, StatesPerRow);
    // Rounds up: if StatesPerRow were 4, 6 states would take (6 + 3) / 4 = 2 rows.
    Grid->Rows = (n + StatesPerRow - 1) / StatesPerRow;
    Grid->resize(StateGridSize(n));
    Form->resize(StatePanelSize(n));
    const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    // A point outside all screens falls back to the primary one.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    Form->move(StateSelectorPlace(area, x, y, Grid->size(), Form->size()));
    FCurrent = line->Status->CurrentIndex();
    Form->show();
    Form->update();
    Grid->update();
}

void TMapStateSelector::GridClick(int row, int column)
{
    if (!FLine)
        return;
    const int i = row * StatesPerRow + column;
    // The column is checked by itself, since one beyond the row would yield the index of a cell in
    // the next row.
    if (column < 0 || column >= StatesPerRow || i < 0 || i >= FLine->Status->Count())
        return;
    // A local copy, because hiding the form clears FLine while the page still has to be painted.
    TMapComm* line = FLine;
    line->Status->Apply(i);
    if (line->LevelSet)
        line->LevelSet->Trace();
    Form->hide();
    if (line->Page)
        line->Page->Paint();
}

void TMapStateSelector::FormDeactivate()
{
    FLine = nullptr;
    FCurrent = -1;
    if (!FClosing)
        FWatch.Watch(nullptr);
}

void TMapStateSelector::LineDeleting(TMapDocument&, TMapComm& line)
{
    if (&line != FLine)
        return;
    // Cleared here as well as in FormDeactivate, since hiding a window that is already hidden
    // sends no hide event.
    FLine = nullptr;
    FCurrent = -1;
    Form->hide();
}

void TMapStateSelector::ContentDeleting(TMapDocument&)
{
    FLine = nullptr;
    FCurrent = -1;
    FWatch.Watch(nullptr);
    Form->hide();
}
