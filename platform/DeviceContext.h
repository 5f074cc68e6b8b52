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

#include <QColor>

// A colour 0x00BBGGRR, as stored in every map record.
using TColorRef = uint32_t;
// The only way a model colour becomes a QColor (the integer is never handed to QColor).
QColor ColorToQColor(TColorRef color);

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

enum class TBrushStyle { Solid, None };

struct TBrushSpec {
    TBrushStyle Style = TBrushStyle::Solid;
    TColorRef Color = 0xFFFFFF;
    friend bool operator==(const TBrushSpec&, const TBrushSpec&) = default;
};

class TDeviceContext {
public:
    virtual ~TDeviceContext() = default;

    // The pen and brush in effect for the following calls (GDI's select).
    virtual void SetPen(const TPenSpec& pen) = 0;
    virtual void SetBrush(const TBrushSpec& brush) = 0;
    virtual TPenSpec Pen() const = 0;
    virtual TBrushSpec Brush() const = 0;

    // The current position and a line from it to a point (the end point is not drawn).
    virtual void MoveTo(int64_t x, int64_t y) = 0;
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
};
