/*
 * Supplies what tool windows share: a hidden window, a tab control filling it, a wrapper that
 * turns exceptions into messages, and two lifetime helpers. The holder follows its window through
 * a guarded pointer, so a window deleted elsewhere reads as none. The watch keeps one listener on
 * at most one document.
 */
#include "map/controls/ToolWindow.h"

#include "map/MapDocument.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

void RunCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (...) {
        ShowMapException(std::current_exception());
    }
}

QWidget* CreateToolWindow(QWidget* parentControl, const QString& caption)
{
    QWidget* form = nullptr;
    if (parentControl != nullptr) {
        form = new QWidget(parentControl);
    } else {
        form = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                        Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowCloseButtonHint);
    }
    form->setWindowTitle(caption);
    form->setGeometry(10, 50, 200, 300);
    form->hide();
    return form;
}

QTabWidget* CreateWindowTabs(QWidget* form)
{
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(form);
    layout->addWidget(tabs);
    return tabs;
}

TToolWindowHolder::TToolWindowHolder(QWidget* form) : FForm(form)
{
    // A window without a parent belongs to the application as well: it goes
    // when the application quits, if its tool has not destroyed it before.
    if (form != nullptr && form->parentWidget() == nullptr && QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form,
                         [form] { delete form; });
}

// When the parent or the quit handler has already deleted the window, FForm is null and this
// delete does nothing.
TToolWindowHolder::~TToolWindowHolder() { delete FForm.data(); }

void TDocumentWatch::Watch(TMapDocument* document)
{
    if (document == FDocument)
        return;
    // The old document is still called here, so it must outlive the watch or be released first
    // with Watch(nullptr).
    if (FDocument != nullptr)
        FDocument->RemoveListener(FListener);
    FDocument = document;
    if (FDocument != nullptr)
        FDocument->AddListener(FListener);
}
