#pragma once
// The picture of one template network line in one grid cell, as the
// element-collection window and the options window show it: the line drawn at
// zoom 100 at its own map coordinates into a picture of (Width + 2) x
// (Height + 2) pixels, copied into the cell less 4 pixels on every side,
// unscaled when it fits and otherwise scaled down to fit, centred.

#include "platform/DeviceContext.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>

class TMapComm;

// A picture larger than this on either side is not drawn: the cell shows only
// its background.
constexpr int64_t TemplatePreviewMaxSide = 4096;

// Where a picture of bw x bh pixels lands in the cell (halves rounded toward
// zero); an empty rectangle when either side is below 1.
QRect TemplatePreviewRect(const QRect& cell, int64_t bw, int64_t bh);

// The cell's picture: the whole cell in the background colour (0x00BBGGRR)
// with the line's picture over it.
QImage TemplatePreview(const TMapComm& line, QSize cell, TColorRef background);
