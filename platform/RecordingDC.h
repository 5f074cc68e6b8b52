#pragma once
// A device context that paints nothing and keeps every drawing call as a value,
// together with the pen and brush in effect at the call, so that tests can check
// the exact coordinates that drawing asked for.

#include "platform/DeviceContext.h"

#include <iosfwd>
#include <string>
#include <vector>

struct TDrawCall {
    enum class TKind {
        LineTo,
        Polyline,
        Polygon,
        Rectangle,
        Ellipse,
        Arc,
        FillRect,
        TextOut,
        WorldTransform,
        ClipPolygon,
        ClipRect,
        StretchCopy,
        Raster
    };

    TKind Kind = TKind::LineTo;
    // LineTo: the current position and the point; Polyline, Polygon, ClipPolygon:
    // the vertices; Rectangle, Ellipse, FillRect, ClipRect: (left, top), (right,
    // bottom); Arc: (left, top), (right, bottom), (xStart, yStart), (xEnd, yEnd);
    // TextOut: (x, y); Raster: (x, y), (width, height); StretchCopy: (x, y),
    // (width, height), (sourceX, sourceY), (sourceWidth, sourceHeight).
    // Corners are kept as given.
    std::vector<TPoint> Points;
    TPenSpec Pen;
    // FillRect: the brush it was given.
    TBrushSpec Brush;
    // The rest of the context's state at the call (WorldTransform: the new transform).
    TBkMode BkMode = TBkMode::Opaque;
    TColorRef BkColor = 0xFFFFFF;
    TColorRef TextColor = 0;
    TFontSpec Font = TFontSpec();
    TXForm Transform = TXForm();
    TPoint BrushOrigin = TPoint();
    std::string Text = std::string();  // TextOut
    TColorRef RasterColor = 0;         // Raster
    QImage Image = QImage();           // StretchCopy: the source; Raster: the raster

    friend bool operator==(const TDrawCall&, const TDrawCall&) = default;
};

// "Rectangle (1,2) (30,40) pen Solid 0 0x000000FF brush None 0x00FFFFFF"
std::string ToString(const TDrawCall& call);
// One call per line.
std::string ToString(const std::vector<TDrawCall>& calls);
// Used by GoogleTest to print calls in failure messages.
std::ostream& operator<<(std::ostream& out, const TDrawCall& call);

class TRecordingDC : public TDeviceContext {
public:
    std::vector<TDrawCall> Calls;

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

    // The calls of one kind, in order.
    std::vector<TDrawCall> CallsOf(TDrawCall::TKind kind) const;

private:
    TDrawCall& Record(TDrawCall::TKind kind, std::vector<TPoint> points);
};
