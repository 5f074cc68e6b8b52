#pragma once
// Errors of the converter's commands: no exception crosses Qt's event loop.
// The application object catches what escapes a handler, and every command
// runs inside RunCommand (map/controls/ToolWindow.h, the guard the map
// library's tool windows use too); both show the message in an error box
// (through the map message sink, ShowMapException in map/MapWindow.h) and go
// on: an exception of the system shows its message, any other the empty text.

#include "map/MapWindow.h"
#include "map/controls/ToolWindow.h"

#include <QApplication>

#include <exception>
#include <functional>

// Shows the map message sink's texts in a message box over the active window.
void InstallMessageBox();

class TOvrenaApplication : public QApplication {
public:
    TOvrenaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
