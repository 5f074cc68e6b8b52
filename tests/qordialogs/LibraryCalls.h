#pragma once
// Calls into the real dialog library (build/bin/libqordialogs.so), found
// through the loader with the program folder pointed at the build's bin
// folder, and what the tests read off the windows it shows.

#include "platform/DialogLibrary.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>

#include <string>
#include <vector>

// Points the program folder at the folder the library is built in.
class TLibraryFolder : public testing::Test {
protected:
    void SetUp() override { SetProgramFolder(QString::fromUtf8(QORDIALOGS_BUILD_DIR)); }
    void TearDown() override { SetProgramFolder(QString()); }
};

// The entry as the loader finds it; a missing one fails the test.
template <class TEntry, class... TArgs>
auto CallEntry(const char* name, TArgs... args)
{
    TDialogLibrary library(name);
    auto* entry = library.Entry<TEntry>();
    EXPECT_NE(entry, nullptr) << name << " not found in " << DialogLibraryPath().toStdString();
    using TResult = decltype(entry(args...));
    if (entry == nullptr)
        return TResult(-2);
    return entry(args...);
}

inline int ParamDialog(const char* caption, const char* dialogTemplate, void* record, int width,
                       int height)
{
    return CallEntry<TParamDialogEntry>(ParamDialogEntryName, caption, dialogTemplate, record,
                                        width, height);
}

// Whether the process has the library loaded now.
inline bool LibraryLoaded()
{
    void* handle =
        ::dlopen(QFile::encodeName(DialogLibraryPath()).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}

// The line edits of a window, without those inside number boxes.
inline std::vector<QLineEdit*> Edits(QWidget* window)
{
    std::vector<QLineEdit*> edits;
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (qobject_cast<QAbstractSpinBox*>(e->parentWidget()) == nullptr)
            edits.push_back(e);
    return edits;
}

inline QPushButton* Button(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

inline void Click(QWidget* widget)
{
    if (widget != nullptr)
        QTest::mouseClick(widget, Qt::LeftButton);
}

// Replaces the text of an edit field by typing it, a key event for each
// character (QTest's own typing knows only ASCII keys).
inline void Type(QWidget* field, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        box->selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
}

// A picture of the window for a person to look at, in the test's working folder.
inline void SavePicture(QWidget* window, const char* name)
{
    const QString file = QDir::current().absoluteFilePath(QString::fromLatin1(name));
    EXPECT_TRUE(window->grab().save(file, "PNG")) << file.toStdString();
}
