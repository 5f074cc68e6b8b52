#include "platform/PainterDC.h"

#include "platform/CaptionFont.h"
#include "platform/Clipping.h"
#include "platform/Cp1251.h"
#include "platform/Numeric.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using TInt128 = __int128;
using TUInt128 = unsigned __int128;

// No coordinate handed to QPainter lies beyond +-kCoordLimit.
constexpr int64_t kCoordLimit = int64_t(1) << 24;
// Geometry is kept up to this far beyond the image, plus the pen width.
constexpr int64_t kClipMargin = 1024;
constexpr int kMaxPenWidth = 1 << 20;
// QPainter fills a pixel when its centre (x + 0.5, y + 0.5) lies inside, a
// centre on an edge counting for right and bottom edges; its rasterizer works in
// 1/64 pixel. Shifting filled geometry by half a pixel less 1/64 samples pixel
// (x, y) at the point (x + 1/64, y + 1/64) of our coordinates: GDI's rule of
// sampling at the pixel's own point, left and top edges in, right and bottom out.
constexpr qreal kFillShift = 0.5 - 1.0 / 64;

// GDI's cosmetic line styles: Period pixels, of which the first On are drawn.
struct TLineStyle {
    uint32_t On = 0;
    uint32_t Period = 0;  // 0: solid
};

TLineStyle LineStyle(TPenStyle style)
{
    switch (style) {
    case TPenStyle::Dash: return {18, 24};
    case TPenStyle::Dot: return {3, 6};
    default: return {};
    }
}

TUInt128 Abs128(TInt128 v) { return v < 0 ? -static_cast<TUInt128>(v) : static_cast<TUInt128>(v); }

// Appends to runs the pixels of the one-pixel line from a to b, b left out, that
// lie in a width x height image and in the drawn part of the style (with gaps,
// in the part the style leaves out). phase is the style position at a; it is
// advanced to the one at b.
void AddThinSegment(TPoint a, TPoint b, TLineStyle style, bool gaps, uint32_t& phase, int width,
                    int height, std::vector<QRect>& runs)
{
    const TInt128 dx = TInt128(b.X) - a.X;
    const TInt128 dy = TInt128(b.Y) - a.Y;
    const bool xMajor = Abs128(dx) >= Abs128(dy);
    const TUInt128 n = xMajor ? Abs128(dx) : Abs128(dy);  // pixels of the segment, < 2^64
    if (n == 0)
        return;
    const uint32_t startPhase = phase;
    if (style.Period)
        phase = static_cast<uint32_t>((startPhase + n % style.Period) % style.Period);
    if (std::max(a.X, b.X) < 0 || std::min(a.X, b.X) >= width || std::max(a.Y, b.Y) < 0 ||
        std::min(a.Y, b.Y) >= height)
        return;

    const TUInt128 dm = xMajor ? Abs128(dy) : Abs128(dx);  // <= n
    const int majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const bool minorUp = (xMajor ? dy : dx) >= 0;
    const TInt128 major0 = xMajor ? a.X : a.Y;
    const TInt128 minor0 = xMajor ? a.Y : a.X;
    const TInt128 majorSize = xMajor ? width : height;
    const TInt128 minorSize = xMajor ? height : width;

    // The steps i in 0..n-1 whose major coordinate major0 + majorStep * i lies in the image.
    TInt128 first, last;
    if (majorStep > 0) {
        first = std::max<TInt128>(0, -major0);
        last = std::min<TInt128>(TInt128(n) - 1, majorSize - 1 - major0);
    } else {
        first = std::max<TInt128>(0, major0 - (majorSize - 1));
        last = std::min<TInt128>(TInt128(n) - 1, major0);
    }
    if (first > last)
        return;

    // At step i the minor coordinate is minor0 +- i * dm / n rounded to the
    // nearest integer, a tie going to the smaller coordinate, so that a line and
    // its reverse light the same pixels. q and r are the quotient and the
    // remainder of i * dm / n; the product stays below 2^128, and from there on
    // everything fits 64 bits: the minor coordinate of a step lies between those
    // of the end points.
    const TUInt128 product = TUInt128(first) * dm;
    const uint64_t n64 = static_cast<uint64_t>(n), dm64 = static_cast<uint64_t>(dm);
    uint64_t q = static_cast<uint64_t>(product / n);
    uint64_t r = static_cast<uint64_t>(product % n);
    // The rounding goes up when 2r > n (to larger coordinates) or 2r >= n (to smaller ones).
    const uint64_t roundAt = minorUp ? n64 / 2 + 1 : n64 - n64 / 2;
    bool up = r >= roundAt;
    int64_t minor =
        static_cast<int64_t>(minorUp ? minor0 + TInt128(q) + up : minor0 - TInt128(q) - up);
    int major = static_cast<int>(major0 + majorStep * first);
    const int count = static_cast<int>(last - first + 1);
    uint32_t stylePos = 0;
    if (style.Period)
        stylePos =
            static_cast<uint32_t>((startPhase + TUInt128(first) % style.Period) % style.Period);

    bool haveRun = false;
    int runLow = 0, runHigh = 0, runMinor = 0;
    auto flush = [&] {
        if (haveRun)
            runs.push_back(xMajor ? QRect(runLow, runMinor, runHigh - runLow + 1, 1)
                                  : QRect(runMinor, runLow, 1, runHigh - runLow + 1));
        haveRun = false;
    };
    for (int k = 0; k < count; ++k, major += majorStep) {
        if ((style.Period == 0 || (stylePos < style.On) != gaps) && minor >= 0 &&
            minor < minorSize) {
            const int m = static_cast<int>(minor);
            if (haveRun && m == runMinor && (major == runHigh + 1 || major == runLow - 1)) {
                runLow = std::min(runLow, major);
                runHigh = std::max(runHigh, major);
            } else {
                flush();
                haveRun = true;
                runLow = runHigh = major;
                runMinor = m;
            }
        }
        const uint64_t previousQ = q;
        const bool previousUp = up;
        if (r >= n64 - dm64) {
            r -= n64 - dm64;
            ++q;
        } else {
            r += dm64;
        }
        up = r >= roundAt;
        const int64_t delta = static_cast<int64_t>(q - previousQ) + up - previousUp;
        minor += minorUp ? delta : -delta;
        if (style.Period && ++stylePos == style.Period)
            stylePos = 0;
    }
    flush();
}

struct TBox64 {
    int64_t MinX, MinY, MaxX, MaxY;
};

// The smallest and largest coordinates of the points (count >= 1).
TBox64 PointsBox(const TPoint* points, int count)
{
    TBox64 box{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (int i = 1; i < count; ++i) {
        box.MinX = std::min(box.MinX, points[i].X);
        box.MaxX = std::max(box.MaxX, points[i].X);
        box.MinY = std::min(box.MinY, points[i].Y);
        box.MaxY = std::max(box.MaxY, points[i].Y);
    }
    return box;
}

// A device point for the clipping, exactly.
TPointL Long(TPoint p) { return {static_cast<long double>(p.X), static_cast<long double>(p.Y)}; }

qreal ToQt(long double v)
{
    constexpr long double limit = kCoordLimit;
    return static_cast<qreal>(std::clamp(v, -limit, limit));
}

QPointF ShiftedPoint(long double x, long double y)
{
    return {ToQt(x) + kFillShift, ToQt(y) + kFillShift};
}

QPointF PointAt(TPoint a, TPoint b, long double t)
{
    const TPointL p = SegmentPoint(Long(a), Long(b), t);
    return ShiftedPoint(p.X, p.Y);
}

// A box normalised as GDI does (corners swapped so that left <= right and top
// <= bottom); false when it is empty.
bool NormaliseBox(int64_t& left, int64_t& top, int64_t& right, int64_t& bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return left < right && top < bottom;
}

// The 256-bit product of two 128-bit magnitudes, as (high, low).
std::pair<TUInt128, TUInt128> Multiply(TUInt128 a, TUInt128 b)
{
    const TUInt128 mask = ~uint64_t(0);
    const TUInt128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const TUInt128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const TUInt128 middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    return {p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (middle << 64) | (p00 & mask)};
}

int Sign(TInt128 v) { return (v > 0) - (v < 0); }

// Whether the vectors (u1, v1) and (u2, v2) point the same way, exactly.
bool SameDirection(TInt128 u1, TInt128 v1, TInt128 u2, TInt128 v2)
{
    if (Sign(u1) != Sign(u2) || Sign(v1) != Sign(v2))
        return false;
    return Multiply(Abs128(u1), Abs128(v2)) == Multiply(Abs128(u2), Abs128(v1));
}

// The start angle and the sweep of an arc in QPainter's terms (degrees of the
// ellipse's parameter, counter-clockwise on the screen) for GDI's arc in the
// box from its ray towards (xStart, yStart) to its ray towards (xEnd, yEnd).
void ArcAngles(int64_t l, int64_t t, int64_t r, int64_t b, int64_t xStart, int64_t yStart,
               int64_t xEnd, int64_t yEnd, long double& start, long double& sweep)
{
    // Rays from the centre of the drawn ellipse, in doubled coordinates; a point
    // at the centre gives the ray to the right.
    const TInt128 cx2 = TInt128(l) + r - 1, cy2 = TInt128(t) + b - 1;
    TInt128 u1 = 2 * TInt128(xStart) - cx2, v1 = 2 * TInt128(yStart) - cy2;
    TInt128 u2 = 2 * TInt128(xEnd) - cx2, v2 = 2 * TInt128(yEnd) - cy2;
    if (u1 == 0 && v1 == 0)
        u1 = 1;
    if (u2 == 0 && v2 == 0)
        u2 = 1;
    // QPainter's arc angles are those of the ellipse's parameter (the point
    // (a cos phi, -b sin phi) from the centre); the ray (u, v) meets the ellipse
    // at tan phi = -v a / (u b). Angles count counter-clockwise on the screen, as GDI's arcs run.
    const long double a2 = static_cast<long double>(r) - 1 - l,
                      b2 = static_cast<long double>(b) - 1 - t;
    constexpr long double degrees = 180 / 3.14159265358979323846264338327950288L;
    auto angle = [&](TInt128 u, TInt128 v) {
        return std::atan2(-static_cast<long double>(v) * a2, static_cast<long double>(u) * b2) *
               degrees;
    };
    start = angle(u1, v1);
    sweep = 360;
    if (!SameDirection(u1, v1, u2, v2)) {
        sweep = std::fmod(angle(u2, v2) - start, 360.0L);
        if (sweep <= 0)
            sweep += 360;
    }
}

// Nearest to v, halves up, saturated to 64 bits.
int64_t RoundToInt64(long double v) { return TruncToInt64(std::floor(v + 0.5L)); }

// v modulo m (m > 0), in 0..m-1.
int Modulo(int64_t v, int m)
{
    const int64_t r = v % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

// One axis of a stretch: the destination pixels d from `from` that lie in
// [x, x + size) and in [lo, hi), and for each the source pixel
// s0 + floor((d - x) * sourceSize / size), -1 when it lies outside
// [0, sourceLimit). size and sourceSize are positive; false when no pixel lands.
bool MapAxis(int64_t x, int64_t size, int lo, int hi, int64_t s0, int64_t sourceSize,
             int sourceLimit, int& from, std::vector<int>& map)
{
    const TInt128 first = std::max<TInt128>(x, lo);
    const TInt128 end = std::min<TInt128>(TInt128(x) + size, hi);
    map.clear();
    if (first >= end)
        return false;
    from = static_cast<int>(first);
    map.reserve(static_cast<size_t>(end - first));
    bool any = false;
    // (d - x) < size < 2^63 and sourceSize < 2^63: the product fits 128 bits.
    for (TInt128 d = first; d < end; ++d) {
        const TInt128 s = s0 + (d - x) * sourceSize / size;
        const bool inside = s >= 0 && s < sourceLimit;
        map.push_back(inside ? static_cast<int>(s) : -1);
        any = any || inside;
    }
    return any;
}

bool Is32Bit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// The font of text with height 0: a small sans for grid labels. "Arial"
// resolves to Liberation Sans through fontconfig; 12 pixels to the em give a
// cell of 14 pixels.
QFont DefaultFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setPixelSize(12);
    return font;
}

}  // namespace

TPainterDC::TPainterDC(QImage& image)
    : FImage(image)
    , FWidth(image.width())
    , FHeight(image.height())
{
    FClipRect = QRect(0, 0, FWidth, FHeight);
    if (image.isNull())
        return;  // nothing to paint on: every call draws nothing
    FPainter.begin(&image);
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    FPainter.setRenderHint(QPainter::TextAntialiasing, true);
}

TPainterDC::~TPainterDC()
{
    if (FPainter.isActive())
        FPainter.end();
}

int TPainterDC::PenWidth() const
{
    if (FPen.Width <= 0)
        return 1;
    if (FIdentity)
        return std::min(FPen.Width, kMaxPenWidth);
    const long double width = FPen.Width * FPenScale;
    if (!(width < kMaxPenWidth))
        return kMaxPenWidth;
    return std::max(1, static_cast<int>(std::floor(width + 0.5L)));
}

int64_t TPainterDC::ClipMargin() const { return kClipMargin + PenWidth(); }

TPoint TPainterDC::ToDevice(int64_t x, int64_t y) const
{
    if (FIdentity)
        return {x, y};
    const long double lx = x, ly = y;
    const TXForm& m = FTransform;
    return {RoundToInt64(lx * m.M11 + ly * m.M21 + m.Dx),
            RoundToInt64(lx * m.M12 + ly * m.M22 + m.Dy)};
}

const TPoint* TPainterDC::ToDevice(const TPoint* points, int count)
{
    FDevicePoints.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        FDevicePoints[i] = ToDevice(points[i].X, points[i].Y);
    return FDevicePoints.data();
}

bool TPainterDC::FillBrush(const TBrushSpec& brush, QBrush& out)
{
    switch (brush.Style) {
    case TBrushStyle::Solid: out = QBrush(ColorToQColor(brush.Color)); return true;
    case TBrushStyle::Pattern: {
        if (brush.Pattern.isNull())
            return false;
        if (FPattern.isNull() || FPatternKey != brush.Pattern.cacheKey()) {
            // A one-bit or other pattern is shown in the colours of its table.
            FPattern = brush.Pattern.format() == QImage::Format_RGB32 ||
                               brush.Pattern.format() == QImage::Format_ARGB32_Premultiplied
                           ? brush.Pattern
                           : brush.Pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            FPatternKey = brush.Pattern.cacheKey();
        }
        out = QBrush(FPattern);
        out.setTransform(QTransform::fromTranslate(Modulo(FBrushOrigin.X, FPattern.width()),
                                                   Modulo(FBrushOrigin.Y, FPattern.height())));
        return true;
    }
    case TBrushStyle::None: break;
    }
    return false;
}

QPen TPainterDC::ThinQPen() const
{
    // Square caps: QPainter leaves out the first or the last pixel of a curve
    // with flat caps, depending on its direction; an arc keeps both ends.
    QPen pen(ColorToQColor(FPen.Color), 0);
    pen.setCapStyle(Qt::SquareCap);
    const TLineStyle style = LineStyle(FPen.Style);
    if (style.Period)
        pen.setDashPattern({qreal(style.On), qreal(style.Period - style.On)});
    return pen;
}

QPen TPainterDC::WideQPen() const
{
    return QPen(ColorToQColor(FPen.Color), PenWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void TPainterDC::DrawPath(const TPoint* points, int count, bool closed)
{
    if (!HasPen() || !points || count < 2 || !CanDraw())
        return;
    if (ThinPen())
        DrawThinPath(points, count, closed);
    else
        DrawWidePath(points, count, closed);
}

void TPainterDC::DrawThinPath(const TPoint* points, int count, bool closed)
{
    const TLineStyle style = LineStyle(FPen.Style);
    auto paint = [&](bool gaps, const QColor& color) {
        uint32_t phase = 0;
        for (int i = 0; i + 1 < count; ++i)
            AddThinSegment(points[i], points[i + 1], style, gaps, phase, FWidth, FHeight, FRuns);
        if (closed)
            AddThinSegment(points[count - 1], points[0], style, gaps, phase, FWidth, FHeight,
                           FRuns);
        if (FRuns.empty())
            return;
        if (CanWritePixels()) {
            // Many runs are a pixel long; QPainter takes several times longer per
            // rectangle than the walk takes per pixel.
            const QRgb rgb = color.rgb();
            const bool clip = FClipKind == TClipKind::Rect;
            for (const QRect& line : FRuns) {
                const QRect run = clip ? line & FClipRect : line;
                for (int y = run.top(); y <= run.bottom(); ++y) {
                    QRgb* row =
                        reinterpret_cast<QRgb*>(const_cast<uchar*>(FImage.constScanLine(y)));
                    std::fill(row + run.left(), row + run.right() + 1, rgb);
                }
            }
        } else {
            FPainter.setPen(Qt::NoPen);
            FPainter.setBrush(color);
            FPainter.drawRects(FRuns.data(), static_cast<int>(FRuns.size()));
        }
        FRuns.clear();
    };
    // GDI fills the gaps of a styled cosmetic pen with the background colour.
    if (style.Period && FBkMode == TBkMode::Opaque)
        paint(true, ColorToQColor(FBkColor));
    paint(false, ColorToQColor(FPen.Color));
}

bool TPainterDC::CanWritePixels() const
{
    const QPainter::CompositionMode mode = FPainter.compositionMode();
    return Is32Bit(FImage.format()) && FClipKind != TClipKind::Path &&
           FPainter.combinedTransform().type() == QTransform::TxNone && FPainter.opacity() == 1 &&
           (mode == QPainter::CompositionMode_SourceOver ||
            mode == QPainter::CompositionMode_Source);
}

void TPainterDC::DrawWidePath(const TPoint* points, int count, bool closed)
{
    const long double margin = ClipMargin();
    const TClipBox box{-margin, -margin, FWidth + margin, FHeight + margin};
    FPainter.setPen(WideQPen());
    FPainter.setBrush(Qt::NoBrush);
    // Visible pieces that join unclipped are drawn as one polyline, so that they
    // get round joins; a clipped end lies beyond the margin, where its cap is not seen.
    QPolygonF piece;
    auto flush = [&] {
        if (piece.size() == 2)
            FPainter.drawLine(piece[0], piece[1]);  // QPainter strokes a lone line faster
        else if (piece.size() > 2)
            FPainter.drawPolyline(piece);
        piece.clear();
    };
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const TPoint a = points[i];
        const TPoint b = points[(i + 1) % count];
        long double t0, t1;
        if (!ClipSegment(Long(a), Long(b), box, t0, t1)) {
            flush();
            continue;
        }
        if (t0 > 0 || piece.isEmpty()) {
            flush();
            piece << PointAt(a, b, t0);
        }
        piece << PointAt(a, b, t1);
        if (t1 < 1)
            flush();
    }
    flush();
}

void TPainterDC::FillPolygon(const TPoint* points, int count, const QBrush& brush)
{
    const auto [minX, minY, maxX, maxY] = PointsBox(points, count);
    if (maxX < 0 || minX >= FWidth || maxY < 0 || minY >= FHeight)
        return;
    const int64_t margin = ClipMargin();
    QPolygonF polygon;
    if (minX >= -margin && maxX <= FWidth + margin && minY >= -margin && maxY <= FHeight + margin) {
        polygon.reserve(count);
        for (int i = 0; i < count; ++i)
            polygon << ShiftedPoint(points[i].X, points[i].Y);
    } else {
        const long double m = margin;
        const TClipBox box{-m, -m, FWidth + m, FHeight + m};
        std::vector<TPointL> clipped(count), other;
        for (int i = 0; i < count; ++i)
            clipped[i] = Long(points[i]);
        ClipPolygon(clipped, box, other);
        polygon.reserve(static_cast<qsizetype>(clipped.size()));
        for (const TPointL& p : clipped)
            polygon << ShiftedPoint(p.X, p.Y);
    }
    if (polygon.size() < 3)
        return;
    FPainter.setPen(Qt::NoPen);
    FPainter.setBrush(brush);
    FPainter.drawPolygon(polygon, Qt::OddEvenFill);
}

void TPainterDC::FillBox(int64_t left, int64_t top, int64_t right, int64_t bottom,
                         const QBrush& brush)
{
    const int x0 = static_cast<int>(std::clamp<int64_t>(left, 0, FWidth));
    const int x1 = static_cast<int>(std::clamp<int64_t>(right, 0, FWidth));
    const int y0 = static_cast<int>(std::clamp<int64_t>(top, 0, FHeight));
    const int y1 = static_cast<int>(std::clamp<int64_t>(bottom, 0, FHeight));
    if (x1 > x0 && y1 > y0)
        FPainter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), brush);
}

void TPainterDC::LineTo(int64_t x, int64_t y)
{
    const TPoint line[2] = {ToDevice(FPos.X, FPos.Y), ToDevice(x, y)};
    FPos = {x, y};
    DrawPath(line, 2, false);
}

void TPainterDC::Polyline(const TPoint* points, int count)
{
    if (!points || count < 2 || !CanDraw())
        return;
    DrawPath(Transformed() ? ToDevice(points, count) : points, count, false);
}

void TPainterDC::Polygon(const TPoint* points, int count)
{
    if (!points || count < 2 || !CanDraw())
        return;
    const TPoint* device = Transformed() ? ToDevice(points, count) : points;
    QBrush brush;
    if (count >= 3 && FillBrush(FBrush, brush))
        FillPolygon(device, count, brush);
    DrawPath(device, count, true);
}

void TPainterDC::Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    if (!CanDraw() || !NormaliseBox(left, top, right, bottom))
        return;
    // With a pen the outline covers the border of columns left..right-1 and
    // rows top..bottom-1; without one the box shrinks by one pixel.
    const int64_t fillRight = HasPen() ? right : right - 1;
    const int64_t fillBottom = HasPen() ? bottom : bottom - 1;
    QBrush brush;
    const bool fill = FillBrush(FBrush, brush);
    if (Transformed()) {
        if (fill && fillRight > left && fillBottom > top) {
            const TPoint corners[4] = {ToDevice(left, top), ToDevice(fillRight, top),
                                       ToDevice(fillRight, fillBottom), ToDevice(left, fillBottom)};
            FillPolygon(corners, 4, brush);
        }
        if (HasPen()) {
            const TPoint outline[4] = {ToDevice(left, top), ToDevice(right - 1, top),
                                       ToDevice(right - 1, bottom - 1), ToDevice(left, bottom - 1)};
            DrawPath(outline, 4, true);
        }
        return;
    }
    if (fill)
        FillBox(left, top, fillRight, fillBottom, brush);
    if (!HasPen())
        return;
    TPoint corners[4] = {
        {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    if (!ThinPen()) {
        const int64_t margin = ClipMargin();
        for (TPoint& p : corners) {
            p.X = std::clamp<int64_t>(p.X, -margin, FWidth + margin);
            p.Y = std::clamp<int64_t>(p.Y, -margin, FHeight + margin);
        }
    }
    DrawPath(corners, 4, true);
}

void TPainterDC::FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom,
                          const TBrushSpec& brush)
{
    QBrush fill;
    if (!CanDraw() || !NormaliseBox(left, top, right, bottom) || !FillBrush(brush, fill))
        return;
    if (!Transformed()) {
        FillBox(left, top, right, bottom, fill);
        return;
    }
    const TPoint corners[4] = {ToDevice(left, top), ToDevice(right, top), ToDevice(right, bottom),
                               ToDevice(left, bottom)};
    FillPolygon(corners, 4, fill);
}

bool TPainterDC::CurveToDevice(QPainterPath& path, int64_t originX, int64_t originY,
                               qreal shift) const
{
    const TXForm& m = FTransform;
    const long double ox = originX, oy = originY;
    const long double dx = ox * m.M11 + oy * m.M21 + m.Dx;
    const long double dy = ox * m.M12 + oy * m.M22 + m.Dy;
    path = QTransform(m.M11, m.M12, m.M21, m.M22, 0, 0).map(path);
    const QRectF box = path.controlPointRect();
    const long double margin = ClipMargin();
    if (dx + box.right() < -margin || dx + box.left() > FWidth + margin ||
        dy + box.bottom() < -margin || dy + box.top() > FHeight + margin)
        return false;
    // Beyond +-2^24 the curve is flattened onto that bound, as untransformed.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        path.setElementPositionAt(i, ToQt(dx + e.x) + shift, ToQt(dy + e.y) + shift);
    }
    return true;
}

bool TPainterDC::FillsGaps() const
{
    return LineStyle(FPen.Style).Period && FBkMode == TBkMode::Opaque;
}

QPen TPainterDC::GapQPen() const
{
    QPen gaps(ColorToQColor(FBkColor), 0);
    gaps.setCapStyle(Qt::SquareCap);
    return gaps;
}

void TPainterDC::StrokeCurve(const QPainterPath& path)
{
    FPainter.setBrush(Qt::NoBrush);
    if (ThinPen()) {
        if (FillsGaps()) {
            FPainter.setPen(GapQPen());
            FPainter.drawPath(path);
        }
        FPainter.setPen(ThinQPen());
    } else {
        FPainter.setPen(WideQPen());
    }
    FPainter.drawPath(path);
}

void TPainterDC::Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    if (!CanDraw() || !NormaliseBox(left, top, right, bottom))
        return;
    if (Transformed()) {
        if (FTransform.M12 != 0 || FTransform.M21 != 0) {
            TransformedEllipse(left, top, right, bottom);
            return;
        }
        // An upright ellipse stays upright: drawn in its device box, so that a
        // shift draws the same pixels as the shifted box.
        const TPoint a = ToDevice(left, top), b = ToDevice(right, bottom);
        left = a.X, top = a.Y, right = b.X, bottom = b.Y;
        if (!NormaliseBox(left, top, right, bottom))
            return;
    }
    const int64_t margin = ClipMargin();
    if (left >= FWidth + margin || right <= -margin || top >= FHeight + margin || bottom <= -margin)
        return;
    const qreal l = ToQt(left), t = ToQt(top);
    // The distance between the outline's outermost pixels.
    const qreal w = ToQt(right) - 1 - l, h = ToQt(bottom) - 1 - t;
    QBrush brush;
    if (FillBrush(FBrush, brush)) {
        FPainter.setPen(Qt::NoPen);
        FPainter.setBrush(brush);
        // A path, not drawEllipse: QPainter fills an ellipse on whole coordinates
        // by its own midpoint rule, which misses rows of the box.
        QPainterPath path;
        if (HasPen())
            path.addEllipse(QRectF(l + kFillShift, t + kFillShift, w, h));
        else
            path.addEllipse(QRectF(l, t, w, h));  // the pixels left..right-2, top..bottom-2
        FPainter.drawPath(path);
    }
    if (!HasPen())
        return;
    FPainter.setBrush(Qt::NoBrush);
    if (ThinPen()) {
        // On whole coordinates QPainter draws a one-pixel solid outline by the
        // midpoint rule: symmetric, through the outermost pixels of the box.
        if (FillsGaps()) {
            FPainter.setPen(GapQPen());
            FPainter.drawEllipse(QRectF(l, t, w, h));
        }
        FPainter.setPen(ThinQPen());
        FPainter.drawEllipse(QRectF(l, t, w, h));
    } else {
        FPainter.setPen(WideQPen());
        FPainter.drawEllipse(QRectF(l + kFillShift, t + kFillShift, w, h));
    }
}

void TPainterDC::TransformedEllipse(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    // The box relative to (left, top): its size fits a double whatever the corners.
    const QRectF box(0, 0, qreal(static_cast<long double>(right) - 1 - left),
                     qreal(static_cast<long double>(bottom) - 1 - top));
    QBrush brush;
    if (FillBrush(FBrush, brush)) {
        QPainterPath path;
        path.addEllipse(box);
        if (CurveToDevice(path, left, top, HasPen() ? kFillShift : 0)) {
            FPainter.setPen(Qt::NoPen);
            FPainter.setBrush(brush);
            FPainter.drawPath(path);
        }
    }
    if (!HasPen())
        return;
    QPainterPath path;
    path.addEllipse(box);
    if (CurveToDevice(path, left, top, ThinPen() ? 0 : kFillShift))
        StrokeCurve(path);
}

void TPainterDC::Arc(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t xStart,
                     int64_t yStart, int64_t xEnd, int64_t yEnd)
{
    if (!HasPen() || !CanDraw() || !NormaliseBox(left, top, right, bottom))
        return;
    if (Transformed()) {
        if (FTransform.M12 != 0 || FTransform.M21 != 0) {
            TransformedArc(left, top, right, bottom, xStart, yStart, xEnd, yEnd);
            return;
        }
        // Upright, as for Ellipse; a mirrored arc runs the other way round.
        const TPoint a = ToDevice(left, top), b = ToDevice(right, bottom);
        TPoint start = ToDevice(xStart, yStart), end = ToDevice(xEnd, yEnd);
        if ((FTransform.M11 < 0) != (FTransform.M22 < 0))
            std::swap(start, end);
        left = a.X, top = a.Y, right = b.X, bottom = b.Y;
        xStart = start.X, yStart = start.Y, xEnd = end.X, yEnd = end.Y;
        if (!NormaliseBox(left, top, right, bottom))
            return;
    }
    const int64_t margin = ClipMargin();
    if (left >= FWidth + margin || right <= -margin || top >= FHeight + margin || bottom <= -margin)
        return;
    const int64_t l = std::clamp(left, -kCoordLimit, kCoordLimit);
    const int64_t t = std::clamp(top, -kCoordLimit, kCoordLimit);
    const int64_t r = std::clamp(right, -kCoordLimit, kCoordLimit);
    const int64_t b = std::clamp(bottom, -kCoordLimit, kCoordLimit);
    long double start, sweep;
    ArcAngles(l, t, r, b, xStart, yStart, xEnd, yEnd, start, sweep);
    const qreal shift = ThinPen() ? 0 : kFillShift;
    const QRectF box(qreal(l) + shift, qreal(t) + shift, qreal(r - 1 - l), qreal(b - 1 - t));
    QPainterPath path;
    path.arcMoveTo(box, qreal(start));
    path.arcTo(box, qreal(start), qreal(sweep));
    StrokeCurve(path);
}

void TPainterDC::TransformedArc(int64_t left, int64_t top, int64_t right, int64_t bottom,
                                int64_t xStart, int64_t yStart, int64_t xEnd, int64_t yEnd)
{
    long double start, sweep;
    ArcAngles(left, top, right, bottom, xStart, yStart, xEnd, yEnd, start, sweep);
    const QRectF box(0, 0, qreal(static_cast<long double>(right) - 1 - left),
                     qreal(static_cast<long double>(bottom) - 1 - top));
    QPainterPath path;
    path.arcMoveTo(box, qreal(start));
    path.arcTo(box, qreal(start), qreal(sweep));
    if (CurveToDevice(path, left, top, ThinPen() ? 0 : kFillShift))
        StrokeCurve(path);
}

void TPainterDC::TextOut(int64_t x, int64_t y, const std::string& text)
{
    // Text needs Qt's font database, which lives in the QGuiApplication.
    if (text.empty() || !CanDraw() || !CaptionFontMeasurable())
        return;
    if (!FHaveQFont || FQFontHeight != FFont.Height) {
        FQFont = FFont.Height == 0 ? DefaultFont() : CaptionFont(FFont.Height);
        FQFontHeight = FFont.Height;
        FHaveQFont = true;
    }
    const QString string = FromCp1251(text);
    const QFontMetricsF metrics(FQFont);
    const qreal advance = metrics.horizontalAdvance(string);
    const qreal cell = metrics.ascent() + metrics.descent();

    const TXForm& m = FTransform;
    const long double lx = x, ly = y;
    const long double ax = FIdentity ? lx : lx * m.M11 + ly * m.M21 + m.Dx;
    const long double ay = FIdentity ? ly : lx * m.M12 + ly * m.M22 + m.Dy;
    if (!(std::fabs(ax) <= kCoordLimit && std::fabs(ay) <= kCoordLimit))
        return;
    // The text lies within its advance plus its cell of the anchor, stretched
    // by at most the Frobenius norm of the transform.
    const long double stretch = FIdentity ? 1
                                          : std::sqrt(static_cast<long double>(m.M11) * m.M11 +
                                                      static_cast<long double>(m.M12) * m.M12 +
                                                      static_cast<long double>(m.M21) * m.M21 +
                                                      static_cast<long double>(m.M22) * m.M22);
    const long double reach = (static_cast<long double>(advance) + cell) * stretch + 2;
    if (!(reach < kCoordLimit) || ax + reach < 0 || ax - reach > FWidth || ay + reach < 0 ||
        ay - reach > FHeight)
        return;

    // The cell turns counter-clockwise on the screen (y grows down), then the
    // world transform's linear part applies, then the anchor's place.
    QTransform transform;
    transform.rotate(-(FFont.Escapement % 3600) / 10.0);
    transform = transform * QTransform(m.M11, m.M12, m.M21, m.M22, 0, 0) *
                QTransform::fromTranslate(qreal(ax), qreal(ay));
    FPainter.setTransform(transform);
    if (FBkMode == TBkMode::Opaque)
        FPainter.fillRect(QRectF(0, 0, advance, cell), ColorToQColor(FBkColor));
    FPainter.setFont(FQFont);
    FPainter.setPen(ColorToQColor(FTextColor));
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawText(QPointF(0, metrics.ascent()), string);
    FPainter.resetTransform();
}

void TPainterDC::SetWorldTransform(const TXForm& transform)
{
    FTransform = transform;
    FIdentity = transform.IsIdentity();
    const float entries[] = {transform.M11, transform.M12, transform.M21,
                             transform.M22, transform.Dx,  transform.Dy};
    FFiniteTransform = std::all_of(std::begin(entries), std::end(entries),
                                   [](float v) { return std::isfinite(v); });
    const long double det = static_cast<long double>(transform.M11) * transform.M22 -
                            static_cast<long double>(transform.M12) * transform.M21;
    FPenScale = FFiniteTransform ? std::sqrt(std::fabs(det)) : 1;
}

void TPainterDC::SetClipBounds(const QRect& rect)
{
    if (!FPainter.isActive())
        return;
    const QRect image(0, 0, FWidth, FHeight);
    if (rect == image) {
        FClipKind = TClipKind::None;
        FClipRect = image;
        FPainter.setClipping(false);
    } else {
        FClipKind = TClipKind::Rect;
        FClipRect = rect.isEmpty() ? QRect() : rect;
        FPainter.setClipRect(FClipRect, Qt::ReplaceClip);
    }
}

void TPainterDC::SelectClipRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    if (!NormaliseBox(left, top, right, bottom)) {
        SetClipBounds(QRect());  // an empty region: nothing is drawn
        return;
    }
    const int x0 = static_cast<int>(std::clamp<int64_t>(left, 0, FWidth));
    const int x1 = static_cast<int>(std::clamp<int64_t>(right, 0, FWidth));
    const int y0 = static_cast<int>(std::clamp<int64_t>(top, 0, FHeight));
    const int y1 = static_cast<int>(std::clamp<int64_t>(bottom, 0, FHeight));
    SetClipBounds(QRect(x0, y0, x1 - x0, y1 - y0));
}

void TPainterDC::SelectClipPolygon(const TPoint* points, int count)
{
    if (!FPainter.isActive())
        return;
    if (!points || count < 3) {
        SetClipBounds(QRect());
        return;
    }
    // An upright rectangle (the clip along a level segment) is a clip rectangle,
    // which keeps one-pixel lines on their fast path.
    if (count == 4) {
        const TPoint* p = points;
        if ((p[0].Y == p[1].Y && p[1].X == p[2].X && p[2].Y == p[3].Y && p[3].X == p[0].X) ||
            (p[0].X == p[1].X && p[1].Y == p[2].Y && p[2].X == p[3].X && p[3].Y == p[0].Y)) {
            SelectClipRect(p[0].X, p[0].Y, p[2].X, p[2].Y);
            return;
        }
    }
    const auto [minX, minY, maxX, maxY] = PointsBox(points, count);
    if (maxX < 0 || minX >= FWidth || maxY < 0 || minY >= FHeight) {
        SetClipBounds(QRect());
        return;
    }
    const long double m = kClipMargin;
    const TClipBox box{-m, -m, FWidth + m, FHeight + m};
    std::vector<TPointL> clipped(static_cast<size_t>(count)), other;
    for (int i = 0; i < count; ++i)
        clipped[i] = Long(points[i]);
    ClipPolygon(clipped, box, other);
    if (clipped.size() < 3) {
        SetClipBounds(QRect());
        return;
    }
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(clipped.size()));
    for (const TPointL& p : clipped)
        polygon << ShiftedPoint(p.X, p.Y);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(polygon);
    path.closeSubpath();
    FClipKind = TClipKind::Path;
    const int x0 = static_cast<int>(std::clamp<int64_t>(minX, 0, FWidth));
    const int x1 = static_cast<int>(std::clamp<int64_t>(maxX, 0, FWidth - 1)) + 1;
    const int y0 = static_cast<int>(std::clamp<int64_t>(minY, 0, FHeight));
    const int y1 = static_cast<int>(std::clamp<int64_t>(maxY, 0, FHeight - 1)) + 1;
    FClipRect = QRect(x0, y0, x1 - x0, y1 - y0);
    FPainter.setClipPath(path, Qt::ReplaceClip);
}

template <class TRow>
void TPainterDC::WriteMapped(int x0, int y0, const std::vector<int>& columns,
                             const std::vector<int>& rows, TRow row)
{
    const int width = static_cast<int>(columns.size());
    const int height = static_cast<int>(rows.size());
    auto write = [&](auto line, int j) {
        if (rows[j] < 0)
            return;
        auto read = row(rows[j]);
        for (int i = 0; i < width; ++i) {
            QRgb rgb;
            if (columns[i] >= 0 && read(columns[i], rgb))
                line[i] = rgb;
        }
    };
    if (CanWritePixels()) {
        for (int j = 0; j < height; ++j)
            write(reinterpret_cast<QRgb*>(const_cast<uchar*>(FImage.constScanLine(y0 + j))) + x0,
                  j);
        return;
    }
    // Through QPainter (a clip polygon, another image format): a patch of the
    // pixels that land, transparent where the destination stays.
    QImage patch(width, height, QImage::Format_ARGB32_Premultiplied);
    if (patch.isNull())
        return;
    patch.fill(Qt::transparent);
    for (int j = 0; j < height; ++j)
        write(reinterpret_cast<QRgb*>(patch.scanLine(j)), j);
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter.drawImage(QPoint(x0, y0), patch);
}

void TPainterDC::StretchCopy(int64_t x, int64_t y, int64_t width, int64_t height,
                             const QImage& source, int64_t sourceX, int64_t sourceY,
                             int64_t sourceWidth, int64_t sourceHeight)
{
    if (!FPainter.isActive() || source.isNull() || width <= 0 || height <= 0 || sourceWidth <= 0 ||
        sourceHeight <= 0)
        return;
    int x0 = 0, y0 = 0;
    if (!MapAxis(x, width, FClipRect.left(), FClipRect.left() + FClipRect.width(), sourceX,
                 sourceWidth, source.width(), x0, FColumns) ||
        !MapAxis(y, height, FClipRect.top(), FClipRect.top() + FClipRect.height(), sourceY,
                 sourceHeight, source.height(), y0, FRows))
        return;
    const QImage pixels =
        Is32Bit(source.format()) ? source : source.convertToFormat(QImage::Format_ARGB32);
    const bool premultiplied = pixels.format() == QImage::Format_ARGB32_Premultiplied;
    // A plain copy of the colour; the destination has no transparency.
    WriteMapped(x0, y0, FColumns, FRows, [&](int sy) {
        const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(sy));
        return [line, premultiplied](int sx, QRgb& rgb) {
            rgb = (premultiplied ? qUnpremultiply(line[sx]) : line[sx]) | 0xFF000000u;
            return true;
        };
    });
}

void TPainterDC::DrawRaster(int64_t x, int64_t y, int64_t width, int64_t height,
                            const QImage& raster, TColorRef color)
{
    const QImage::Format format = raster.format();
    if (!FPainter.isActive() || raster.isNull() || width <= 0 || height <= 0 ||
        (format != QImage::Format_Mono && format != QImage::Format_MonoLSB))
        return;
    int x0 = 0, y0 = 0;
    if (!MapAxis(x, width, FClipRect.left(), FClipRect.left() + FClipRect.width(), 0,
                 raster.width(), raster.width(), x0, FColumns) ||
        !MapAxis(y, height, FClipRect.top(), FClipRect.top() + FClipRect.height(), 0,
                 raster.height(), raster.height(), y0, FRows))
        return;
    const QRgb set = ColorToQColor(color).rgb();
    const bool lsb = format == QImage::Format_MonoLSB;
    WriteMapped(x0, y0, FColumns, FRows, [&](int sy) {
        const uchar* line = raster.constScanLine(sy);
        return [line, lsb, set](int sx, QRgb& rgb) {
            const int bit = lsb ? sx & 7 : 7 - (sx & 7);
            if (!((line[sx >> 3] >> bit) & 1))
                return false;
            rgb = set;
            return true;
        };
    });
}
