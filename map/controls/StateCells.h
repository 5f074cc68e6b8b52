#pragma once
// The arithmetic and drawing of the switching-state selector, apart from its
// window: the grid's size, where the window opens, and the picture of a cell.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class TMapComm;

// Cells are 32 pixels square, 7 to a row; state i sits in row i / 7, column i % 7.
constexpr int StateCellSize = 32;
constexpr int StatesPerRow = 7;
// The panel's border around the grid on each side, pixels.
constexpr int StatePanelMargin = 6;

// The grid of n states (n >= 1): min(n, 7) columns and ceil(n / 7) rows,
// columns x 32 + 5 by rows x 32 + 5 pixels.
QSize StateGridSize(int states);
// The panel (the window) round it: the grid plus 12 each way.
QSize StatePanelSize(int states);

// The window's top-left corner for the point (x, y) of the screen: to the
// left of the point when the grid would pass the screen's right edge, above it
// when it would pass the bottom.
QPoint StateSelectorPlace(const QRect& screen, int x, int y, QSize grid, QSize window);

// A mark larger than the cell's drawing area is scaled down to fit, keeping
// its proportions; the area is the cell less a 4-pixel margin.
QRect FitStatePicture(const QRect& cell, QSize picture);

// The picture of the line's state in a cell of the given size: the cell filled
// with the background (pale green 0xCFFFCF for the current state, white
// otherwise) and the state's mark drawn at zoom 100 into a bitmap of the mark's
// own size + 2 each way, placed by FitStatePicture with a plain stretch. A
// mark index outside the library, or a mark size below 0 or above 4096, leaves
// the cell empty.
QImage StateCellImage(const TMapComm& line, int state, bool current, QSize cell);
