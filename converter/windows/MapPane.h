#pragma once
// The map pane of the main window (`Urb`): the map control, which owns the map
// document the converter writes into, as the main window reaches it. These
// three functions are all the main window asks of the control.

class QWidget;
class TMapDocument;

// The map control, with HTTPCaching 1.
QWidget* CreateMapPane(QWidget* parent);
// The document the control shows and owns.
TMapDocument* MapPaneDocument(QWidget* pane);
// Shows the document as it now is.
void RepaintMapPane(QWidget* pane);
