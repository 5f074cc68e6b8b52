#pragma once
// A QGuiApplication for the test program (see AppEnvironment.h); any test file
// that measures or draws text includes this header.

#include "AppEnvironment.h"

#include <QGuiApplication>

// gtest owns and deletes the environment.
inline ::testing::Environment* const GuiAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TAppEnvironment<QGuiApplication>);
