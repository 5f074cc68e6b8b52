/*
 * Shows the map's messages in modal boxes and keeps exceptions from leaving Qt's event dispatch.
 */
#include "converter/windows/Commands.h"

#include "map/MapWindow.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <QMessageBox>

void InstallMessageBox()
{
    SetMapMessageSink([](const std::string& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ovrena"), FromCp1251(text),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    });
}

TOvrenaApplication::TOvrenaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TOvrenaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowMapException(std::current_exception());
        // The event counts as not handled, and the event loop goes on with the next one.
        return false;
    }
}
