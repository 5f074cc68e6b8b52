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
    case TDrawCall::TKind::FillRect: return "FillRect";
    case TDrawCall::TKind::TextOut: return "TextOut";
    case TDrawCall::TKind::WorldTransform: return "WorldTransform";
    case TDrawCall::TKind::ClipPolygon: return "ClipPolygon";
    case TDrawCall::TKind::ClipRect: return "ClipRect";
    case TDrawCall::TKind::StretchCopy: return "StretchCopy";
    case TDrawCall::TKind::Raster: return "Raster";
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

}  // namespace

std::string ToString(const TDrawCall& call)
{
    std::string text = KindName(call.Kind);
    for (const TPoint& p : call.Points)
        text += " (" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
    text += std::string(" pen ") + PenStyleName(call.Pen.Style) + " " +
            std::to_string(call.Pen.Width) + " " + ColorText(call.Pen.Color);
    const char* brush = call.Brush.Style == TBrushStyle::Solid  ? "Solid"
                        : call.Brush.Style == TBrushStyle::None ? "None"
                                                                : "Pattern";
    text += std::string(" brush ") + brush + " " + ColorText(call.Brush.Color);
    switch (call.Kind) {
    case TDrawCall::TKind::TextOut:
        text += " text \"" + call.Text + "\" font " + std::to_string(call.Font.Height) + " " +
                std::to_string(call.Font.Escapement) + " colour " + ColorText(call.TextColor) +
                (call.BkMode == TBkMode::Opaque ? " opaque " : " transparent ") +
                ColorText(call.BkColor);
        break;
    case TDrawCall::TKind::WorldTransform: {
        char m[160];
        std::snprintf(m, sizeof m, " [%g %g %g %g %g %g]", call.Transform.M11, call.Transform.M12,
                      call.Transform.M21, call.Transform.M22, call.Transform.Dx, call.Transform.Dy);
        text += m;
        break;
    }
    case TDrawCall::TKind::Raster: text += " colour " + ColorText(call.RasterColor); break;
    default: break;
    }
    return text;
}

std::string ToString(const std::vector<TDrawCall>& calls)
{
    std::string text;
    for (const TDrawCall& call : calls)
        text += ToString(call) + "\n";
    return text;
}

std::ostream& operator<<(std::ostream& out, const TDrawCall& call) { return out << ToString(call); }

TDrawCall& TRecordingDC::Record(TDrawCall::TKind kind, std::vector<TPoint> points)
{
    TDrawCall& call = Calls.emplace_back();
    call.Kind = kind;
    call.Points = std::move(points);
    call.Pen = FPen;
    call.Brush = FBrush;
    call.BkMode = FBkMode;
    call.BkColor = FBkColor;
    call.TextColor = FTextColor;
    call.Font = FFont;
    call.Transform = FTransform;
    call.BrushOrigin = FBrushOrigin;
    return call;
}

std::vector<TDrawCall> TRecordingDC::CallsOf(TDrawCall::TKind kind) const
{
    std::vector<TDrawCall> calls;
    for (const TDrawCall& call : Calls)
        if (call.Kind == kind)
            calls.push_back(call);
    return calls;
}

void TRecordingDC::FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom,
                            const TBrushSpec& brush)
{
    Record(TDrawCall::TKind::FillRect, {{left, top}, {right, bottom}}).Brush = brush;
}

void TRecordingDC::TextOut(int64_t x, int64_t y, const std::string& text)
{
    Record(TDrawCall::TKind::TextOut, {{x, y}}).Text = text;
}

void TRecordingDC::SetWorldTransform(const TXForm& transform)
{
    FTransform = transform;
    Record(TDrawCall::TKind::WorldTransform, {});
}

void TRecordingDC::SelectClipPolygon(const TPoint* points, int count)
{
    Record(TDrawCall::TKind::ClipPolygon, points && count > 0
                                              ? std::vector<TPoint>(points, points + count)
                                              : std::vector<TPoint>());
}

void TRecordingDC::SelectClipRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    Record(TDrawCall::TKind::ClipRect, {{left, top}, {right, bottom}});
}

void TRecordingDC::StretchCopy(int64_t x, int64_t y, int64_t width, int64_t height,
                               const QImage& source, int64_t sourceX, int64_t sourceY,
                               int64_t sourceWidth, int64_t sourceHeight)
{
    Record(TDrawCall::TKind::StretchCopy,
           {{x, y}, {width, height}, {sourceX, sourceY}, {sourceWidth, sourceHeight}})
        .Image = source;
}

void TRecordingDC::DrawRaster(int64_t x, int64_t y, int64_t width, int64_t height,
                              const QImage& raster, TColorRef color)
{
    TDrawCall& call = Record(TDrawCall::TKind::Raster, {{x, y}, {width, height}});
    call.Image = raster;
    call.RasterColor = color;
}

void TRecordingDC::LineTo(int64_t x, int64_t y)
{
    Record(TDrawCall::TKind::LineTo, {FPos, {x, y}});
    FPos = {x, y};
}

void TRecordingDC::Polyline(const TPoint* points, int count)
{
    Record(TDrawCall::TKind::Polyline, points && count > 0
                                           ? std::vector<TPoint>(points, points + count)
                                           : std::vector<TPoint>());
}

void TRecordingDC::Polygon(const TPoint* points, int count)
{
    Record(TDrawCall::TKind::Polygon, points && count > 0
                                          ? std::vector<TPoint>(points, points + count)
                                          : std::vector<TPoint>());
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
