#pragma once
// A QApplication for a test program that shows widgets (see AppEnvironment.h).

#include "AppEnvironment.h"

#include <QApplication>

// gtest owns and deletes the environment.
inline ::testing::Environment* const WidgetAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TAppEnvironment<QApplication>);
