#pragma once
// The device context that all drawing goes through. It keeps the meaning of
// the GDI calls that the drawing code is written against (pens, brushes,
// lines, rectangles with exclusive right and bottom edges, ellipses, polygons
// filled by the alternate rule, counter-clockwise arcs) and has two
// implementations: one that paints with QPainter on a QImage, and one that
// records the calls so that tests can check the exact arithmetic of drawing.
//
// Device coordinates are 64-bit: drawing code computes them in 64 bits and the
// painting implementation clips them to the view before they reach QPainter.

#include <cstdint>
#include <string>

#include <QColor>
#include <QImage>

// A colour 0x00BBGGRR, as stored in every map record.
using TColorRef = uint32_t;
// The only way a model colour becomes a QColor (the integer is never handed to QColor).
QColor ColorToQColor(TColorRef color);
// The other way, for colours that the platform hands over (palette colours).
TColorRef QColorToColor(const QColor& color);

struct TPoint {
    int64_t X = 0;
    int64_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

enum class TPenStyle { Solid, Dash, Dot, None };

// A pen of Width pixels; a width of 0 or less is the thinnest pen (one pixel).
struct TPenSpec {
    TPenStyle Style = TPenStyle::Solid;
    int Width = 0;
    TColorRef Color = 0;
    friend bool operator==(const TPenSpec&, const TPenSpec&) = default;
};

// Pattern: Pattern tiled over the plane from the brush origin, in its own
// colours (Color is not used).
enum class TBrushStyle { Solid, None, Pattern };

struct TBrushSpec {
    TBrushStyle Style = TBrushStyle::Solid;
    TColorRef Color = 0xFFFFFF;
    QImage Pattern = QImage();
    friend bool operator==(const TBrushSpec&, const TBrushSpec&) = default;
};

// Opaque: the gaps of dashed and dotted pens and the cell behind text are
// filled with the background colour; Transparent: they are left as they were.
enum class TBkMode { Transparent, Opaque };

// Height 0 is the context's own small default font (grid labels); any other
// height is the caption font (platform/CaptionFont.h) of that cell height in
// pixels. The escapement turns the text counter-clockwise, tenths of a degree.
struct TFontSpec {
    int Height = 0;
    int Escapement = 0;
    friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

// The world transform of GDI's advanced graphics mode: a world point (x, y) is
// drawn at (x * M11 + y * M21 + Dx, x * M12 + y * M22 + Dy). Pen widths, fills
// and text turn with it; clipping stays in device space.
struct TXForm {
    float M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    bool IsIdentity() const { return *this == TXForm(); }
    friend bool operator==(const TXForm&, const TXForm&) = default;
};

class TDeviceContext {
public:
    virtual ~TDeviceContext() = default;

    // The pen and brush in effect for the following calls (GDI's select).
    void SetPen(const TPenSpec& pen) { FPen = pen; }
    void SetBrush(const TBrushSpec& brush) { FBrush = brush; }
    const TPenSpec& Pen() const { return FPen; }
    const TBrushSpec& Brush() const { return FBrush; }

    // The current position and a line from it to a point (the end point is not drawn).
    void MoveTo(int64_t x, int64_t y) { FPos = {x, y}; }
    virtual void LineTo(int64_t x, int64_t y) = 0;
    virtual void Polyline(const TPoint* points, int count) = 0;
    // Closed, outlined with the pen and filled with the brush by the alternate rule.
    virtual void Polygon(const TPoint* points, int count) = 0;
    // The rectangle from (left, top) to (right, bottom), right and bottom excluded.
    virtual void Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom) = 0;
    // The ellipse inscribed in that rectangle.
    virtual void Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom) = 0;
    // Part of the ellipse inscribed in the rectangle, counter-clockwise from its
    // ray towards (xStart, yStart) to its ray towards (xEnd, yEnd); outline only.
    virtual void Arc(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t xStart,
                     int64_t yStart, int64_t xEnd, int64_t yEnd) = 0;
    // Fills the rectangle with the brush (no outline), right and bottom excluded.
    virtual void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom,
                          const TBrushSpec& brush) = 0;

    // Where a pattern brush's tile starts, device pixels (GDI's brush origin).
    void SetBrushOrigin(int64_t x, int64_t y) { FBrushOrigin = {x, y}; }

    // Background mode and colour, text colour; a new context is Opaque, white
    // background, black text.
    void SetBkMode(TBkMode mode) { FBkMode = mode; }
    TBkMode BkMode() const { return FBkMode; }
    void SetBkColor(TColorRef color) { FBkColor = color; }
    TColorRef BkColor() const { return FBkColor; }
    void SetTextColor(TColorRef color) { FTextColor = color; }
    TColorRef TextColor() const { return FTextColor; }
    void SetFont(const TFontSpec& font) { FFont = font; }
    const TFontSpec& Font() const { return FFont; }
    // Writes the text (code page 1251 bytes) in the current font and text
    // colour with (x, y) the top-left corner of its unrotated cell; the font's
    // escapement turns it about that point. An empty text writes nothing.
    virtual void TextOut(int64_t x, int64_t y, const std::string& text) = 0;

    // The world transform applied to every later drawing call; identity ends it.
    virtual void SetWorldTransform(const TXForm& transform) { FTransform = transform; }
    const TXForm& WorldTransform() const { return FTransform; }

    // The clip region, in device pixels whatever the world transform: a polygon
    // by the alternate rule, or a rectangle (right and bottom excluded). A new
    // context clips to nothing but its own surface.
    virtual void SelectClipPolygon(const TPoint* points, int count) = 0;
    virtual void SelectClipRect(int64_t left, int64_t top, int64_t right, int64_t bottom) = 0;

    // Copies the source rectangle of the image stretched onto the destination
    // rectangle, as a plain copy (GDI's StretchBlt with SRCCOPY); device
    // pixels, not transformed.
    virtual void StretchCopy(int64_t x, int64_t y, int64_t width, int64_t height,
                             const QImage& source, int64_t sourceX, int64_t sourceY,
                             int64_t sourceWidth, int64_t sourceHeight) = 0;
    // Stretches the whole one-bit raster (a QImage::Format_Mono image, index 1
    // = set) onto the destination rectangle: pixels under set bits take the
    // colour, the others keep what was there. Device pixels, not transformed.
    virtual void DrawRaster(int64_t x, int64_t y, int64_t width, int64_t height,
                            const QImage& raster, TColorRef color) = 0;

protected:
    // The state both implementations keep, read by their drawing calls.
    TPenSpec FPen;
    TBrushSpec FBrush;
    TPoint FPos;
    TPoint FBrushOrigin;
    TBkMode FBkMode = TBkMode::Opaque;
    TColorRef FBkColor = 0xFFFFFF;
    TColorRef FTextColor = 0;
    TFontSpec FFont;
    TXForm FTransform;
};

// Saves the context's drawing state (pen, brush, background mode and colour,
// text colour, font) and puts it back when the guard goes out of scope,
// whichever way the scope is left, or earlier through Restore. The current
// position, the brush origin, the world transform and the clip region are not
// part of it: each drawing sets those it needs before it draws.
class TDrawingStateGuard {
public:
    explicit TDrawingStateGuard(TDeviceContext& dc)
        : FDc(dc)
        , FPen(dc.Pen())
        , FBrush(dc.Brush())
        , FBkMode(dc.BkMode())
        , FBkColor(dc.BkColor())
        , FTextColor(dc.TextColor())
        , FFont(dc.Font())
    {
    }
    ~TDrawingStateGuard() { Restore(); }
    TDrawingStateGuard(const TDrawingStateGuard&) = delete;
    TDrawingStateGuard& operator=(const TDrawingStateGuard&) = delete;

    // Puts the saved state back now; the guard restores it again at its end.
    void Restore()
    {
        FDc.SetPen(FPen);
        FDc.SetBrush(FBrush);
        FDc.SetBkMode(FBkMode);
        FDc.SetBkColor(FBkColor);
        FDc.SetTextColor(FTextColor);
        FDc.SetFont(FFont);
    }

private:
    TDeviceContext& FDc;
    TPenSpec FPen;
    TBrushSpec FBrush;
    TBkMode FBkMode;
    TColorRef FBkColor;
    TColorRef FTextColor;
    TFontSpec FFont;
};
