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

#include "platform/DeviceContext.h"

#include <QPainter>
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

    void SetPen(const TPenSpec& pen) override { FPen = pen; }
    void SetBrush(const TBrushSpec& brush) override { FBrush = brush; }
    TPenSpec Pen() const override { return FPen; }
    TBrushSpec Brush() const override { return FBrush; }

    void MoveTo(int64_t x, int64_t y) override { FPos = {x, y}; }
    void LineTo(int64_t x, int64_t y) override;
    void Polyline(const TPoint* points, int count) override;
    void Polygon(const TPoint* points, int count) override;
    void Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom) override;
    void Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom) override;
    void Arc(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t xStart,
             int64_t yStart, int64_t xEnd, int64_t yEnd) override;
    void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom,
                  const TBrushSpec& brush) override;
    void SetBrushOrigin(int64_t x, int64_t y) override { FBrushOrigin = {x, y}; }
    void SetBkMode(TBkMode mode) override { FBkMode = mode; }
    TBkMode BkMode() const override { return FBkMode; }
    void SetBkColor(TColorRef color) override { FBkColor = color; }
    TColorRef BkColor() const override { return FBkColor; }
    void SetTextColor(TColorRef color) override { FTextColor = color; }
    TColorRef TextColor() const override { return FTextColor; }
    void SetFont(const TFontSpec& font) override { FFont = font; }
    TFontSpec Font() const override { return FFont; }
    void TextOut(int64_t x, int64_t y, const std::string& text) override;
    void SetWorldTransform(const TXForm& transform) override;
    TXForm WorldTransform() const override { return FTransform; }
    void SelectClipPolygon(const TPoint* points, int count) override;
    void SelectClipRect(int64_t left, int64_t top, int64_t right, int64_t bottom) override;
    void StretchCopy(int64_t x, int64_t y, int64_t width, int64_t height, const QImage& source,
                     int64_t sourceX, int64_t sourceY, int64_t sourceWidth, int64_t sourceHeight) override;
    void DrawRaster(int64_t x, int64_t y, int64_t width, int64_t height, const QImage& raster,
                    TColorRef color) override;

private:
    bool HasPen() const { return FPen.Style != TPenStyle::None; }
    bool ThinPen() const { return FPen.Width <= 1; }
    int PenWidth() const;
    // How far beyond the image geometry is kept for the current pen (pixels).
    int64_t ClipMargin() const;
    void DrawPath(const TPoint* points, int count, bool closed);
    void DrawThinPath(const TPoint* points, int count, bool closed);
    void DrawWidePath(const TPoint* points, int count, bool closed);
    void FillPolygon(const TPoint* points, int count);
    // Whether one-pixel runs may be written into the image's memory, bypassing
    // QPainter: true while nothing of the painter's state (clipping, transform,
    // opacity, composition) would change opaque pixels written there.
    bool CanWritePixels() const;
    QPen ThinQPen() const;
    QPen WideQPen() const;

    QImage& FImage;
    QPainter FPainter;
    int FWidth = 0;
    int FHeight = 0;
    TPenSpec FPen;
    TBrushSpec FBrush;
    TPoint FPos;
    TPoint FBrushOrigin;
    TBkMode FBkMode = TBkMode::Opaque;
    TColorRef FBkColor = 0xFFFFFF;
    TColorRef FTextColor = 0;
    TFontSpec FFont;
    TXForm FTransform;
    std::vector<QRect> FRuns;  // pixel runs of the one-pixel line being drawn
};
