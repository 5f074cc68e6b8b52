#pragma once
// The caption font: bold "Times New Roman" in which the map draws and measures
// captions and the converter measures caption boxes. Everything creates it
// here, so the boxes and the drawn text agree.
//
// The height is what a positive height means to the GDI's font creation: the
// cell height in pixels (ascent + descent, the internal leading included), not
// the em size. The escapement is no part of the font: drawing applies it by
// rotating the painter.
//
// Measuring needs a QGuiApplication (Qt's font database lives in it); this
// file never creates one.

#include <QFont>
#include <QString>

// The largest pixel (em) size the font is created with, a cell of about 9070
// pixels. Qt's metrics break down above 18000 pixels (the ascent wraps) and the
// advances of a long text overflow long before, so taller captions are drawn
// and measured at this size.
constexpr int CaptionFontMaxPixelSize = 8192;

// The caption font whose cell is `height` pixels tall, as near as whole pixel
// sizes allow (within one pixel). A height below 1 gives the smallest font
// (pixel size 1); callers draw nothing below 5 and measure nothing below 1.
// Without a QGuiApplication the font cannot be measured and its pixel size is
// the height itself.
QFont CaptionFont(int height);

// The family that "Times New Roman" resolves to on this machine (fontconfig
// maps it to Liberation Serif, which has the same metrics); empty without a
// QGuiApplication.
QString CaptionFontFamily();

// Whether fonts can be measured now, i.e. a QGuiApplication exists.
bool CaptionFontMeasurable();
