#include "converter/windows/FormFont.h"

#include <QFont>
#include <QWidget>

void UseFormFont(QWidget* window)
{
    QFont font = window->font();
    font.setPixelSize(11);
    window->setFont(font);
}
