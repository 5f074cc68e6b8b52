#include "converter/windows/Commands.h"

#include "map/MapWindow.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <QMessageBox>

void ShowException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        ShowMapMessage(e.Message());
    } catch (...) {
        ShowMapMessage(std::string());
    }
}

void GuardCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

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
        ShowException(std::current_exception());
        return false;
    }
}
