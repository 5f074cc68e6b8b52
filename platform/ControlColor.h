#pragma once
// Colours of windows and controls as the dialog templates and message boxes
// carry them: 0x00BBGGRR, or, with the top bit set, a system colour whose index
// is in the low byte (0x8000000F is the face of buttons and dialogs). System
// colours are taken from the application's palette, so they follow the desktop.

#include <cstdint>

#include <QColor>

constexpr uint32_t SystemColorFlag = 0x80000000u;
// The face of buttons and dialogs.
constexpr uint32_t ButtonFaceColor = SystemColorFlag | 15u;

// The colour to paint with. A system colour index without a palette role of
// its own gives the window colour. RGB colours go through ColorToQColor.
QColor ControlColorToQColor(uint32_t color);
