// The program's entry: the application object, the three windows in their
// order, the message loop. The program takes no options of its own (Qt's
// platform options stay Qt's) and returns 0.
#include "converter/windows/Commands.h"
#include "converter/windows/Ovrena.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail, and the save then reports it,
    // instead of the signal ending the program with the map unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        TOvrenaApplication application(argc, argv);
        InstallMessageBox();
        try {
            StartWindows();
            Ovrena->show();
            application.exec();
        } catch (...) {
            ShowMapException(std::current_exception());
        }
        StopWindows();
    } catch (...) {
        // Without an application nothing can be shown.
    }
    return 0;
}
