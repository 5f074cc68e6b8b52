#pragma once
// Errors of the converter's commands: no exception crosses Qt's event loop.
// The application object catches what escapes a handler, and every command
// runs inside GuardCommand; both show the message in an error box (through the
// map message sink, map/MapWindow.h) and go on. An exception of the system
// shows its message, any other the empty text, as the program's application
// object does (the map library's tool windows guard their commands with their
// own RunCommand, map/controls/ToolWindow.h, which words the others itself).

#include <QApplication>

#include <exception>
#include <functional>

// The error box of an exception in flight (inside a catch).
void ShowException(std::exception_ptr error);
// Runs the command; an exception it throws is shown and ends it.
void GuardCommand(const std::function<void()>& command);

// Shows the map message sink's texts in a message box over the active window.
void InstallMessageBox();

class TOvrenaApplication : public QApplication {
public:
    TOvrenaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
