#pragma once
// What the tool windows of the map library (the layers editor, the property
// editor) share: their events, the guard that keeps a command's failure inside
// the command, the window itself, and the watch on the document whose page,
// object or line they show.

#include "map/MapWindow.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QObject;
class QTabWidget;

// An event of a tool window: the handler gets the control that raised it (a
// tab control, a list, a menu item), or null.
using TNotifyEvent = std::function<void(QObject* sender)>;

// Calls the handler when one is assigned.
inline void FireEvent(const TNotifyEvent& event, QObject* sender)
{
    if (event)
        event(sender);
}

// Runs a command of a window. A failure of the system (a conversion error, a
// list index error) or any other exception stops the command there, and its
// message goes to the user through the map message sink (ShowMapException:
// the system's message, or the empty text for any other exception), as the
// application object shows it; nothing crosses Qt's event loop.
void RunCommand(const std::function<void()>& command);

// The window of a tool: a stay-on-top tool window with the caption, a close
// box but no minimise or maximise box, at (10, 50) and 200 x 300 pixels,
// hidden. With a parent control it is a child of that control without a
// border instead. The close box only hides it.
QWidget* CreateToolWindow(QWidget* parentControl, const QString& caption);
// A tab control over the whole client area of the window.
QTabWidget* CreateWindowTabs(QWidget* form);

// Holds a tool's window, which is destroyed exactly once: by the holder's
// destructor, or earlier by its parent control or when the application quits,
// after which the holder holds none.
class TToolWindowHolder {
public:
    explicit TToolWindowHolder(QWidget* form);
    ~TToolWindowHolder();
    TToolWindowHolder(const TToolWindowHolder&) = delete;
    TToolWindowHolder& operator=(const TToolWindowHolder&) = delete;

    QWidget* Get() const { return FForm.data(); }
    // Shows or hides the window; whether it is shown (never without a window).
    void SetVisible(bool visible)
    {
        if (FForm)
            FForm->setVisible(visible);
    }
    bool Visible() const { return FForm && FForm->isVisible(); }

private:
    QPointer<QWidget> FForm;
};

// The document a window shows something of: the listener is on that
// document's listener list while the window shows it, and on none otherwise.
class TDocumentWatch {
public:
    explicit TDocumentWatch(TMapDocumentListener* listener) : FListener(listener) {}
    ~TDocumentWatch() { Watch(nullptr); }
    TDocumentWatch(const TDocumentWatch&) = delete;
    TDocumentWatch& operator=(const TDocumentWatch&) = delete;

    // Moves the listener to the document (none: to no document).
    void Watch(TMapDocument* document);
    TMapDocument* Document() const { return FDocument; }

private:
    TMapDocumentListener* FListener;
    TMapDocument* FDocument = nullptr;
};
