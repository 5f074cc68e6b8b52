#include "platform/RecordingDC.h"

#include <cstdio>
#include <ostream>

namespace {

const char* KindName(TDrawCall::TKind kind)
{
    switch (kind) {
    case TDrawCall::TKind::LineTo: return "LineTo";
    case TDrawCall::TKind::Polyline: return "Polyline";
    case TDrawCall::TKind::Polygon: return "Polygon";
    case TDrawCall::TKind::Rectangle: return "Rectangle";
    case TDrawCall::TKind::Ellipse: return "Ellipse";
    case TDrawCall::TKind::Arc: return "Arc";
    }
    return "?";
}

const char* PenStyleName(TPenStyle style)
{
    switch (style) {
    case TPenStyle::Solid: return "Solid";
    case TPenStyle::Dash: return "Dash";
    case TPenStyle::Dot: return "Dot";
    case TPenStyle::None: return "None";
    }
    return "?";
}

std::string ColorText(TColorRef color)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(color));
    return text;
}

} // namespace

std::string ToString(const TDrawCall& call)
{
    std::string text = KindName(call.Kind);
    for (const TPoint& p : call.Points)
        text += " (" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
    text += std::string(" pen ") + PenStyleName(call.Pen.Style) + " " + std::to_string(call.Pen.Width) +
            " " + ColorText(call.Pen.Color);
    text += std::string(" brush ") + (call.Brush.Style == TBrushStyle::Solid ? "Solid" : "None") + " " +
            ColorText(call.Brush.Color);
    return text;
}

std::string ToString(const std::vector<TDrawCall>& calls)
{
    std::string text;
    for (const TDrawCall& call : calls)
        text += ToString(call) + "\n";
    return text;
}

std::ostream& operator<<(std::ostream& out, const TDrawCall& call)
{
    return out << ToString(call);
}

void TRecordingDC::Record(TDrawCall::TKind kind, std::vector<TPoint> points)
{
    Calls.push_back({kind, std::move(points), FPen, FBrush});
}

void TRecordingDC::LineTo(int64_t x, int64_t y)
{
    Record(TDrawCall::TKind::LineTo, {FPos, {x, y}});
    FPos = {x, y};
}

void TRecordingDC::Polyline(const TPoint* points, int count)
{
    Record(TDrawCall::TKind::Polyline,
           points && count > 0 ? std::vector<TPoint>(points, points + count) : std::vector<TPoint>());
}

void TRecordingDC::Polygon(const TPoint* points, int count)
{
    Record(TDrawCall::TKind::Polygon,
           points && count > 0 ? std::vector<TPoint>(points, points + count) : std::vector<TPoint>());
}

void TRecordingDC::Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    Record(TDrawCall::TKind::Rectangle, {{left, top}, {right, bottom}});
}

void TRecordingDC::Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    Record(TDrawCall::TKind::Ellipse, {{left, top}, {right, bottom}});
}

void TRecordingDC::Arc(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t xStart,
                       int64_t yStart, int64_t xEnd, int64_t yEnd)
{
    Record(TDrawCall::TKind::Arc, {{left, top}, {right, bottom}, {xStart, yStart}, {xEnd, yEnd}});
}
