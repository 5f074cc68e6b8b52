#pragma once
// One QGuiApplication for the whole test program: Qt's font database (text
// measuring, text drawing) lives in it. Any test file that needs it includes
// this header; the environment registers itself once however many files do.
// The application exists while the tests run and is destroyed before the
// program ends. Without QT_QPA_PLATFORM set (a test program started by hand)
// the offscreen platform is chosen, so no display is needed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include <memory>

class TGuiAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        FApp = std::make_unique<QGuiApplication>(FArgc, FArgv);
    }
    void TearDown() override { FApp.reset(); }

private:
    // QGuiApplication keeps references to these for its whole life.
    inline static char FProgram[] = "tests";
    inline static char* FArgv[] = {FProgram, nullptr};
    inline static int FArgc = 1;
    std::unique_ptr<QGuiApplication> FApp;
};

// gtest owns and deletes the environment.
inline ::testing::Environment* const GuiAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiAppEnvironment);
