#pragma once
// Free functions that the drawing of map objects and of network lines share.
// They hold no state between calls.

#include <string>

// x rounded to the nearest integer, halves away from zero: the integer part i
// and the fraction f of x (both with the sign of x) give i + 1 for f >= 0.5,
// i - 1 for f <= -0.5 and i otherwise. So 2.5 gives 3, -2.5 gives -3 and 2.49
// gives 2. Values beyond the int range saturate; NaN gives 0.
int RoundHalfAway(double x);

// The extent of `text` (code page 1251) in the caption font whose cell is
// `fontHeight` pixels tall: width is the horizontal advance of the whole text,
// height the font's cell height (ascent + descent), both in pixels. An empty
// text is 0 wide and still one cell tall. A font height of 0 or below has no
// font: width and height are 0. Without a QGuiApplication nothing can be
// measured and both are 0 too.
void MeasureText(int& width, int& height, int fontHeight, const std::string& text);
