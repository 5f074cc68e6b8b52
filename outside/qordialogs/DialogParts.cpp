#include "outside/qordialogs/DialogParts.h"

#include "platform/Cp1251.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QThread>

#include <algorithm>
#include <cstring>

bool CanShowWindows()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QApplication*>(app) != nullptr && QThread::currentThread() == app->thread();
}

QWidget* DialogOwner() { return QApplication::activeWindow(); }

QString CallerText(const char* text)
{
    return text == nullptr ? QString() : FromCp1251(std::string_view(text));
}

QFont DialogFont()
{
    // "Arial" is Liberation Sans here, of the same widths.
    QFont font(QString::fromLatin1("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

void CloseOnClick(QDialog& dialog, QAbstractButton* button, int result, TDialogClose& close)
{
    QObject::connect(button, &QAbstractButton::clicked, &dialog, [&dialog, &close, result] {
        close.Result = result;
        close.ByButton = true;
        dialog.accept();
    });
}

void WriteBounded(char* buffer, size_t size, std::string_view text)
{
    if (buffer == nullptr || size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}
