#pragma once
// One QApplication for a test program that shows widgets: the same pattern as
// GuiApp.h, with the widget application in place of the GUI one. A program
// includes one of the two, never both. Without QT_QPA_PLATFORM set (a test
// program started by hand) the offscreen platform is chosen, so no display is
// needed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QtGlobal>

#include <memory>

class TWidgetAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        FApp = std::make_unique<QApplication>(FArgc, FArgv);
    }
    void TearDown() override { FApp.reset(); }

private:
    // QApplication keeps references to these for its whole life.
    inline static char FProgram[] = "tests";
    inline static char* FArgv[] = {FProgram, nullptr};
    inline static int FArgc = 1;
    std::unique_ptr<QApplication> FApp;
};

// gtest owns and deletes the environment.
inline ::testing::Environment* const WidgetAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TWidgetAppEnvironment);
