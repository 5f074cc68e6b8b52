#pragma once
// The converter's windows use a font whose cell is 11 pixels high, of the
// narrow widths of the desktop's classic dialog font ("Arial", Liberation Sans
// through fontconfig), so their fixed layouts and column widths fit the texts.

class QWidget;

// Also sets the font of the table headers the window holds already: call it
// again once its tables are made.
void UseFormFont(QWidget* window);
