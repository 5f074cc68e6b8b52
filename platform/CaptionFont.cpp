#include "platform/CaptionFont.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

// The size at which the ratio of cell height to pixel size is taken: large, so
// that the rounding of the hinted ascent and descent is lost in it.
constexpr int kReferencePixelSize = 1000;

// The creation arguments of the GDI font, as far as Qt has them: weight 700,
// upright, no underline or strike-out, smoothed. Qt chooses glyphs by the
// Unicode text, so the Cyrillic character set needs no setting of its own (the
// face covers Cyrillic); width 0 (the face's own aspect) is Qt's default too.
QFont MakeFont(int pixelSize)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setPixelSize(pixelSize);
    return font;
}

int CellHeight(int pixelSize)
{
    const QFontMetrics metrics(MakeFont(pixelSize));
    return metrics.ascent() + metrics.descent();
}

// The pixel size whose cell comes nearest to `height`. The cell is about 1.107
// times the pixel size for this face; the ratio is measured once at the
// reference size and the scaled guess is then checked against its two
// neighbours, because FreeType rounds the ascent up and the descent down at
// each size, so the cell is not exactly proportional. Some heights cannot be
// hit exactly (no pixel size has that cell); they miss by one.
int PixelSizeFor(int height)
{
    if (height < 1)
        return 1;

    static std::mutex mutex;
    static double cellPerPixel = 0.0;
    // One entry per height up to the largest font's cell, so at most some 9000.
    static std::unordered_map<int, int> cache;

    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = cache.find(height); it != cache.end())
        return it->second;

    if (cellPerPixel <= 0.0) {
        const QFontMetricsF metrics(MakeFont(kReferencePixelSize));
        const double ratio = (metrics.ascent() + metrics.descent()) / kReferencePixelSize;
        cellPerPixel = (std::isfinite(ratio) && ratio > 0.0) ? ratio : 1.0;
    }

    const double scaled = std::round(height / cellPerPixel);
    if (scaled >= CaptionFontMaxPixelSize)
        return CaptionFontMaxPixelSize;
    const int guess = std::max(1, static_cast<int>(scaled));

    int best = guess;
    int bestMiss = std::abs(CellHeight(guess) - height);
    for (const int candidate : {guess - 1, guess + 1}) {
        if (candidate < 1 || candidate > CaptionFontMaxPixelSize || bestMiss == 0)
            continue;
        const int miss = std::abs(CellHeight(candidate) - height);
        if (miss < bestMiss) {
            best = candidate;
            bestMiss = miss;
        }
    }
    cache.emplace(height, best);
    return best;
}

}  // namespace

bool CaptionFontMeasurable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QFont CaptionFont(int height)
{
    if (!CaptionFontMeasurable())
        return MakeFont(std::clamp(height, 1, CaptionFontMaxPixelSize));
    return MakeFont(PixelSizeFor(height));
}

QString CaptionFontFamily()
{
    if (!CaptionFontMeasurable())
        return QString();
    return QFontInfo(CaptionFont(16)).family();
}
