#pragma once
// One Qt application object for the whole test program: Qt's font database
// (text measuring, text drawing) and the widgets live in it. GuiApp.h and
// WidgetApp.h register one of these; a program includes one of the two, never
// both. The application exists while the tests run and is destroyed before the
// program ends. Without QT_QPA_PLATFORM set (a test program started by hand)
// the offscreen platform is chosen, so no display is needed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtGlobal>

#include <memory>

template <class App>
class TAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        FApp = std::make_unique<App>(FArgc, FArgv);
    }
    void TearDown() override { FApp.reset(); }

private:
    // The application keeps references to these for its whole life.
    inline static char FProgram[] = "tests";
    inline static char* FArgv[] = {FProgram, nullptr};
    inline static int FArgc = 1;
    std::unique_ptr<App> FApp;
};
