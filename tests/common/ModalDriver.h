#pragma once
// Drives the modal window that a call under test shows: a timer polls for the
// application's active modal widget and hands it, once, to the action, which
// types into it, clicks it and closes it. No test waits on a real user.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

class TModalDriver {
public:
    explicit TModalDriver(std::function<void(QWidget*)> action) : FAction(std::move(action))
    {
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || FRan)
                return;
            FRan = true;
            FTimer.stop();
            FAction(modal);
        });
        FTimer.start();
    }
    TModalDriver(const TModalDriver&) = delete;
    TModalDriver& operator=(const TModalDriver&) = delete;

    // Whether a modal window was shown (and given to the action).
    bool Ran() const { return FRan; }

private:
    std::function<void(QWidget*)> FAction;
    QTimer FTimer;
    bool FRan = false;
};
