#include "converter/windows/FormFont.h"

#include <QFont>
#include <QHeaderView>
#include <QWidget>

void UseFormFont(QWidget* window)
{
    QFont font = window->font();
    font.setFamily(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    window->setFont(font);
    // The style gives table headers a font of their own, which a window's
    // font does not replace.
    for (QHeaderView* header : window->findChildren<QHeaderView*>())
        header->setFont(font);
}
