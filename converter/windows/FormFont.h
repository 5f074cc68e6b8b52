#pragma once
// The converter's windows use a font whose cell is 11 pixels high, in the
// application's sans-serif family, so their fixed layouts fit the texts.

class QWidget;

void UseFormFont(QWidget* window);
