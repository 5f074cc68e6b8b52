#pragma once
// A program folder of the test's own: copies of the files the build ships
// (the dialog library, the element library, the default table, the samples)
// in a temporary folder, which ProgramFolder then answers. Messages of the
// map message sink are collected instead of shown; the file dialogs answer
// what the test set. Pictures of the windows land in the working folder.

#include "converter/windows/FileDialogs.h"
#include "converter/windows/Ovrena.h"
#include "map/MapWindow.h"
#include "platform/Cp1251.h"
#include "platform/DialogLibrary.h"
#include "platform/ProgramFolder.h"

#include "ProgramFolderCopy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

class TProgramFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyProgramFolder(Folder));
        SetMapMessageSink([this](const std::string& text) { Messages.push_back(text); });
        FileDialogs().OpenFile = [this](QWidget*, const QString& filter) {
            Filters.push_back(filter);
            return OpenAnswer;
        };
        FileDialogs().SaveFile = [this](QWidget*, const QString& filter) {
            Filters.push_back(filter);
            return SaveAnswer;
        };
        FileDialogs().SelectFolder = [this](QWidget*) {
            ++FolderAsked;
            return FolderAnswer;
        };
    }
    void TearDown() override
    {
        StopWindows();
        FileDialogs() = QtFileDialogs();
        SetMapMessageSink(nullptr);
        SetProgramFolder(QString());
    }

    QString File(const QString& name) const { return Folder.filePath(name); }
    void Remove(const char* name) { QFile::remove(File(name)); }
    void Write(const char* name, const QByteArray& bytes)
    {
        QFile f(File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The three windows as the program starts them, the main window shown and
    // its first events (the settings, the table, the element library) run.
    void Start()
    {
        StartWindows();
        Ovrena->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Ovrena));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    static void SavePicture(QWidget* window, const QString& name)
    {
        window->grab().save(QDir::current().absoluteFilePath("Windows_" + name + ".png"), "PNG");
    }
    static QPushButton* Button(QWidget* window, const QString& caption)
    {
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    static void Click(QPushButton* button)
    {
        if (button != nullptr)
            QTest::mouseClick(button, Qt::LeftButton);
    }

    QTemporaryDir Folder;
    std::vector<std::string> Messages;
    std::vector<QString> Filters;
    QString OpenAnswer, SaveAnswer, FolderAnswer;
    int FolderAsked = 0;
};
