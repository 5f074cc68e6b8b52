#pragma once
// The canvas the owner-drawn menu look draws on: the few operations of a menu
// item's drawing with their meaning on a GDI canvas. Colours are 0x00BBGGRR.
// Two implementations: one paints with a QPainter in the menu's font, one
// records the calls so that tests can check every coordinate and colour.

#include "platform/DeviceContext.h"

#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <string>
#include <vector>

class QPainter;

// A rectangle from (Left, Top) to (Right, Bottom), right and bottom excluded.
struct TMenuRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TMenuRect&, const TMenuRect&) = default;
};

class TMenuCanvas {
public:
    virtual ~TMenuCanvas() = default;

    void SetBrushColor(TColorRef color) { FBrushColor = color; }
    TColorRef BrushColor() const { return FBrushColor; }
    void SetPenColor(TColorRef color) { FPenColor = color; }
    TColorRef PenColor() const { return FPenColor; }
    // Pixels; 1 or less is the thinnest pen.
    void SetPenWidth(int width) { FPenWidth = width; }
    int PenWidth() const { return FPenWidth; }
    void SetFontColor(TColorRef color) { FFontColor = color; }
    TColorRef FontColor() const { return FFontColor; }

    // Fills the rectangle with the brush and writes the text in the font colour
    // with the top-left of its cell at (x, y), clipped to the rectangle.
    virtual void TextRect(const TMenuRect& rect, int x, int y, const QString& text) = 0;
    // Writes the text with the top-left of its cell at (x, y), the cell filled
    // with the brush. An empty text draws nothing.
    virtual void TextOut(int x, int y, const QString& text) = 0;
    // The width of the text in the canvas's font, pixels.
    virtual int TextWidth(const QString& text) = 0;
    // The rectangle outlined in the pen and filled with the brush.
    virtual void Rectangle(const TMenuRect& rect) = 0;
    // The ellipse inscribed in the rectangle, outlined in the pen and filled
    // with the brush.
    virtual void Ellipse(const TMenuRect& rect) = 0;
    // Segments joining the points in order, in the pen.
    virtual void Polyline(const std::vector<QPoint>& points) = 0;
    // The picture at its own size with its top-left at (x, y).
    virtual void Draw(int x, int y, const QPixmap& picture) = 0;

protected:
    TColorRef FBrushColor = 0xFFFFFF;
    TColorRef FPenColor = 0;
    int FPenWidth = 1;
    TColorRef FFontColor = 0;
};

// Paints with the painter in the given font; geometry is aliased and text
// antialiased. The painter's state is restored after each call.
class TPainterMenuCanvas : public TMenuCanvas {
public:
    TPainterMenuCanvas(QPainter& painter, const QFont& font);

    void TextRect(const TMenuRect& rect, int x, int y, const QString& text) override;
    void TextOut(int x, int y, const QString& text) override;
    int TextWidth(const QString& text) override;
    void Rectangle(const TMenuRect& rect) override;
    void Ellipse(const TMenuRect& rect) override;
    void Polyline(const std::vector<QPoint>& points) override;
    void Draw(int x, int y, const QPixmap& picture) override;

private:
    void WriteText(int x, int y, const QString& text);

    QPainter& FPainter;
    QFont FFont;
};

// Keeps every call as one line of text, e.g.
//   "TextRect (0,0)-(120,19) at (28,0) \"Открыть\" font 0x000000 brush 0xFFFFFF"
//   "Rectangle (0,0)-(20,19) pen 0xFFE0E0 1 brush 0xFFE0E0"
// Every character is CharWidth pixels wide.
class TRecordingMenuCanvas : public TMenuCanvas {
public:
    static constexpr int CharWidth = 6;
    std::vector<std::string> Calls;

    void TextRect(const TMenuRect& rect, int x, int y, const QString& text) override;
    void TextOut(int x, int y, const QString& text) override;
    int TextWidth(const QString& text) override;
    void Rectangle(const TMenuRect& rect) override;
    void Ellipse(const TMenuRect& rect) override;
    void Polyline(const std::vector<QPoint>& points) override;
    void Draw(int x, int y, const QPixmap& picture) override;
};
