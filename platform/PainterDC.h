#pragma once
// The device context that paints with QPainter on a QImage, keeping the pixels
// that GDI gives:
// - A pen of width 1 or less draws one-pixel lines whose pixels are computed
//   exactly in integers from the 64-bit end points (a Bresenham walk, a tie
//   going to the smaller coordinate); the last point of a segment is left out.
//   Dash and Dot are GDI's cosmetic styles (18 pixels on, 6 off; 3 on, 3 off),
//   counted in steps along the line's major axis and carried over the segments
//   of one call. Ellipses and arcs are drawn by QPainter's one-pixel pen.
// - A wider pen is solid with round caps and joins, centred on the pixels of
//   the line; a Dash or Dot pen wider than one pixel draws solid, as GDI's
//   CreatePen makes it. Widths above 2^20 draw 2^20 wide.
// - A fill covers pixel (x, y) when the point (x, y) lies inside, left and top
//   edges in, right and bottom edges out. Rectangle and Ellipse leave out the
//   right column and bottom row of their box, and with no pen the box shrinks by
//   one more pixel to the right and below.
// - Coordinates beyond the image: one-pixel lines need no clipping; wide lines
//   and polygon fills are clipped to the image grown by 1024 pixels plus the pen
//   width (Liang-Barsky and Sutherland-Hodgman in extended precision), so the
//   pixels in the image stay as they would be; rectangles are clamped to that
//   area. An ellipse or arc whose box lies wholly outside it is skipped, and one
//   that reaches beyond +-2^24 has its box clamped to +-2^24: such a figure is
//   distorted, but no coordinate beyond +-2^24 ever reaches QPainter.
// - Pattern brushes tile their image over the device pixels from the brush
//   origin, whatever the world transform; a pattern brush with a null image
//   fills nothing. In the opaque background mode the gaps of one-pixel Dash and
//   Dot lines and the cell behind text take the background colour. FillRect,
//   like Rectangle, takes its corners in any order.
// - Text is antialiased. Height 0 selects the default font: "Arial" (Liberation
//   Sans here), 12-pixel em, a cell of about 14 pixels; any other height the
//   caption font of that cell height. A text whose anchor lies beyond +-2^24 in
//   device space, or that would reach further than 2^24 pixels, is not drawn;
//   nor is any text without a QGuiApplication (Qt's fonts live in it).
// - The world transform maps every point to device space in extended precision
//   before anything else, the result rounded to whole pixels; from there on
//   drawing is as without it, pens wider than one pixel scaled by the square
//   root of the transform's determinant. A rectangle becomes the polygon of its
//   transformed corners (the same fill and outline corners as untransformed).
//   An ellipse or arc under a transform without rotation or shear is drawn in
//   its device box, so a shift draws the shifted pixels; under any other it is
//   mapped as a curve, its points clamped to +-2^24. A transform with a
//   non-finite entry draws nothing.
// - The clip region is kept in device pixels. A rectangle covering the whole
//   image is no clip; rectangles clip the one-pixel lines that are written
//   straight into the image, polygons go through QPainter's clip. A polygon of
//   fewer than three points is an empty region.
// - StretchCopy and DrawRaster map destination pixel d to source pixel
//   s0 + floor((d - x) * sourceSize / size) (sizes of zero or less draw
//   nothing; no mirroring) and touch only the destination
//   pixels that lie in the image and the clip, so their cost is that of what
//   lands in the image. Destination pixels whose source pixel lies outside the
//   source image are left as they were. Rasters in formats other than
//   Format_Mono and Format_MonoLSB draw nothing.

#include "platform/DeviceContext.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <vector>

class QImage;

class TPainterDC : public TDeviceContext {
public:
    // Paints on the image, which must outlive this object; the painter is active
    // from construction to destruction (on a null image nothing is painted).
    explicit TPainterDC(QImage& image);
    ~TPainterDC() override;
    TPainterDC(const TPainterDC&) = delete;
    TPainterDC& operator=(const TPainterDC&) = delete;

    void LineTo(int64_t x, int64_t y) override;
    void Polyline(const TPoint* points, int count) override;
    void Polygon(const TPoint* points, int count) override;
    void Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom) override;
    void Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom) override;
    void Arc(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t xStart,
             int64_t yStart, int64_t xEnd, int64_t yEnd) override;
    void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom,
                  const TBrushSpec& brush) override;
    void TextOut(int64_t x, int64_t y, const std::string& text) override;
    void SetWorldTransform(const TXForm& transform) override;
    void SelectClipPolygon(const TPoint* points, int count) override;
    void SelectClipRect(int64_t left, int64_t top, int64_t right, int64_t bottom) override;
    void StretchCopy(int64_t x, int64_t y, int64_t width, int64_t height, const QImage& source,
                     int64_t sourceX, int64_t sourceY, int64_t sourceWidth,
                     int64_t sourceHeight) override;
    void DrawRaster(int64_t x, int64_t y, int64_t width, int64_t height, const QImage& raster,
                    TColorRef color) override;

private:
    enum class TClipKind { None, Rect, Path };

    bool HasPen() const { return FPen.Style != TPenStyle::None; }
    bool ThinPen() const { return PenWidth() <= 1; }
    // The pen's width in device pixels, the world transform's scale included.
    int PenWidth() const;
    // How far beyond the image geometry is kept for the current pen (pixels).
    int64_t ClipMargin() const;
    bool Transformed() const { return !FIdentity; }
    // Whether anything can be drawn: an image to paint on and a finite transform.
    bool CanDraw() const { return FPainter.isActive() && FFiniteTransform; }
    // The world point mapped to device space, rounded to whole pixels (saturated).
    TPoint ToDevice(int64_t x, int64_t y) const;
    // The points mapped to device space, in FDevicePoints.
    const TPoint* ToDevice(const TPoint* points, int count);
    // The brush as QPainter fills with it; false when it fills nothing.
    bool FillBrush(const TBrushSpec& brush, QBrush& out);
    void DrawPath(const TPoint* points, int count, bool closed);
    void DrawThinPath(const TPoint* points, int count, bool closed);
    void DrawWidePath(const TPoint* points, int count, bool closed);
    void FillPolygon(const TPoint* points, int count, const QBrush& brush);
    void FillBox(int64_t left, int64_t top, int64_t right, int64_t bottom, const QBrush& brush);
    // A curve given relative to the world point (originX, originY), mapped to
    // device space; false when it lies wholly beyond the image and its margin.
    bool CurveToDevice(QPainterPath& path, int64_t originX, int64_t originY, qreal shift) const;
    // Strokes a curve (device space) with the one-pixel or the wide pen, the
    // gaps of a styled one-pixel pen in the background colour when opaque.
    void StrokeCurve(const QPainterPath& path);
    // Whether the gaps of the styled one-pixel pen are filled (opaque mode),
    // and the pen that fills them first, in the background colour.
    bool FillsGaps() const;
    QPen GapQPen() const;
    void TransformedEllipse(int64_t left, int64_t top, int64_t right, int64_t bottom);
    void TransformedArc(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t xStart,
                        int64_t yStart, int64_t xEnd, int64_t yEnd);
    void SetClipBounds(const QRect& rect);
    // Whether one-pixel runs may be written into the image's memory, bypassing
    // QPainter: true while nothing of the painter's state (clip polygon,
    // transform, opacity, composition) would change opaque pixels written there.
    // A clip rectangle is applied to the runs.
    bool CanWritePixels() const;
    // Writes the pixels of a stretched image: destination pixels from (x0, y0),
    // one per entry of columns and rows (the source column and row, -1 for
    // none). row(sy) gives the reader of a source row, which, called with
    // (sx, rgb), sets the colour and returns true, or returns false to leave
    // the pixel as it is.
    template <class TRow>
    void WriteMapped(int x0, int y0, const std::vector<int>& columns, const std::vector<int>& rows,
                     TRow row);
    QPen ThinQPen() const;
    QPen WideQPen() const;

    QImage& FImage;
    QPainter FPainter;
    int FWidth = 0;
    int FHeight = 0;
    bool FIdentity = true;
    bool FFiniteTransform = true;
    long double FPenScale = 1;  // sqrt(|det|) of the transform
    TClipKind FClipKind = TClipKind::None;
    QRect FClipRect;  // TClipKind::Rect: the clip within the image
    // The pattern of the last pattern brush, converted for QPainter.
    qint64 FPatternKey = 0;
    QImage FPattern;
    // The font of the last text.
    bool FHaveQFont = false;
    int FQFontHeight = 0;
    QFont FQFont;
    std::vector<TPoint> FDevicePoints;
    std::vector<QRect> FRuns;          // pixel runs of the one-pixel line being drawn
    std::vector<int> FColumns, FRows;  // source pixels of a stretched image
};
