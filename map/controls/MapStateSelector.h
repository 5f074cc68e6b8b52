#pragma once
// The switching-state selector: a small frameless popup at the mouse pointer
// that shows the stored switching states of one network line as a grid of
// their marks and applies the state the user clicks (the line takes it, the
// energization of its level set is traced again, the window closes and the
// map is asked to repaint). A click outside closes it.
//
// While it shows a line it listens to the line's document, and closes when the
// line goes.

#include "map/MapWindow.h"
#include "map/controls/ToolWindow.h"

#include <QRect>

class QWidget;
class TMapComm;
class TStateGrid;

class TMapStateSelector : public TMapDocumentListener {
public:
    explicit TMapStateSelector(QWidget* owner = nullptr);
    ~TMapStateSelector() override;
    TMapStateSelector(const TMapStateSelector&) = delete;
    TMapStateSelector& operator=(const TMapStateSelector&) = delete;

    QWidget* Form = nullptr;
    TStateGrid* Grid = nullptr;

    // The line shown; none while closed.
    TMapComm* Line() const { return FLine; }
    // The cell marked as current, -1 none: the state the line matched when
    // the window opened.
    int CurrentCell() const { return FCurrent; }
    bool Visible() const;

    // Shows the states of the line with the window's corner at the screen
    // point (left of it or above it when the grid would leave the screen
    // holding the point). A line without states opens nothing.
    void Popup(TMapComm* line, int x, int y);
    // The cell under the click: applies its state; a cell after the last
    // state does nothing.
    void GridClick(int row, int column);
    // The window lost activation (or was closed): it lets go of the line.
    void FormDeactivate();

    void LineDeleting(TMapDocument& document, TMapComm& line) override;
    void ContentDeleting(TMapDocument& document) override;

private:
    TMapComm* FLine = nullptr;
    int FCurrent = -1;
    TDocumentWatch FWatch{this};
    bool FClosing = false;
};

// The selector of the process, made by the map control; none without one.
extern TMapStateSelector* MapStateSelector;
