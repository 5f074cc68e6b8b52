#pragma once
// Free functions that the drawing of map objects and of network lines share.
// They hold no state between calls.

#include "platform/DeviceContext.h"

#include <string>

class TMapMark;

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

// Writes the text (code page 1251) in the caption font of the height (pixels)
// turned by the escapement (tenths of a degree counter-clockwise) with (x, y)
// the top-left corner of the unrotated text, in the text colour over the
// background colour; the context's colours and font are restored afterwards,
// its background mode is left as the caller set it. Below 5 pixels nothing is
// drawn.
void DrawRotatedText(TDeviceContext& dc, int64_t x, int64_t y, int escapement, TColorRef textColor,
                     TColorRef backColor, int height, const std::string& text);

// Lays copies of the mark end to end along the polyline (device pixels), each
// turned onto its segment and centred across it, a copy cut off by a segment's
// end continued on the next segment. `zoom` is in percent, `mode` goes to
// TMapMark::DrawEx. Each segment gets its world transform (turned about its
// start) and a clip polygon around it. Leaves the identity transform and the
// last segment's clip region; callers then clip to the whole view. With a
// view size (pixels) only the copies that can show in the view (0, 0)-
// (viewWidth, viewHeight) are drawn, so a long line costs what is visible;
// the copies drawn and the carry between segments are the same. A segment of
// two equal points draws nothing and keeps the carry; a zoom that is not a
// positive number draws nothing; the step is at least one pixel and a call
// draws at most about a million copies, so the walk always ends.
void DrawMarkAlongLine(TDeviceContext& dc, const TPoint* points, int count, const TMapMark& mark,
                       float zoom, int mode, int viewWidth = 0, int viewHeight = 0);
