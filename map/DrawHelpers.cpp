#include "map/DrawHelpers.h"

#include "platform/CaptionFont.h"
#include "platform/Cp1251.h"
#include "platform/Numeric.h"

#include <QFontMetrics>
#include <QString>

#include <cmath>
#include <cstdint>

namespace {

// Qt sums the advances of a text in 26.6 fixed point in 32 bits, which
// overflows past some 33 million pixels: at the largest caption font (about
// 8000 pixels a letter) a text of 4000 letters. Long texts are therefore
// measured in pieces of this many characters and the pieces summed in 64 bits;
// a piece of the widest letters stays far below the limit. (The kerning across
// a piece boundary is lost, a fraction of a pixel per 1024 characters.)
constexpr qsizetype kMeasurePiece = 1024;

} // namespace

int RoundHalfAway(double x)
{
    if (std::isnan(x))
        return 0;
    double whole = 0.0;
    const double fraction = std::modf(x, &whole);
    long double rounded = whole;
    if (fraction >= 0.5)
        rounded += 1;
    else if (fraction <= -0.5)
        rounded -= 1;
    return TruncToInt32(rounded);
}

void MeasureText(int& width, int& height, int fontHeight, const std::string& text)
{
    width = 0;
    height = 0;
    if (fontHeight <= 0 || !CaptionFontMeasurable())
        return;

    const QFontMetrics metrics(CaptionFont(fontHeight));
    height = metrics.ascent() + metrics.descent();

    const QString unicode = FromCp1251(text);
    int64_t total = 0;
    for (qsizetype pos = 0; pos < unicode.size(); pos += kMeasurePiece)
        total += metrics.horizontalAdvance(unicode.mid(pos, kMeasurePiece));
    width = ClampToInt32(total);
}

void DrawRotatedText(TDeviceContext&, int64_t, int64_t, int, TColorRef, TColorRef, int, const std::string&) {}

void DrawMarkAlongLine(TDeviceContext&, const TPoint*, int, const TMapMark&, float, int, int, int) {}
