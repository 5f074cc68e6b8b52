#pragma once
// A device context that paints nothing and keeps every drawing call as a value,
// together with the pen and brush in effect at the call, so that tests can check
// the exact coordinates that drawing asked for.

#include "platform/DeviceContext.h"

#include <iosfwd>
#include <string>
#include <vector>

struct TDrawCall {
    enum class TKind { LineTo, Polyline, Polygon, Rectangle, Ellipse, Arc };

    TKind Kind = TKind::LineTo;
    // LineTo: the current position and the point; Polyline, Polygon: the vertices;
    // Rectangle, Ellipse: (left, top), (right, bottom); Arc: (left, top),
    // (right, bottom), (xStart, yStart), (xEnd, yEnd). Corners are kept as given.
    std::vector<TPoint> Points;
    TPenSpec Pen;
    TBrushSpec Brush;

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

private:
    void Record(TDrawCall::TKind kind, std::vector<TPoint> points);

    TPenSpec FPen;
    TBrushSpec FBrush;
    TPoint FPos;
};
