#pragma once
// The box the map control draws over the map while a download runs.

#include <string>

class TDeviceContext;

// Its text, "Загрузка карты", in code page 1251.
std::string LoadProgressText();

// Draws the box for a window of width x height pixels at progress 0..100
// (the bar's length in pixels): a grey box with a black border, a frame of
// 104 x 20 in the middle and the red bar in it, and the white text above the
// frame in the context's default font. Halves are integer divisions.
void DrawLoadProgress(TDeviceContext& dc, int width, int height, int progress);
