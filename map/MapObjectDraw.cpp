// Drawing of a map object and its caption, a function per kind.

#include "map/DrawHelpers.h"
#include "map/MapMarks.h"
#include "map/MapObject.h"
#include "map/MapObjects.h"
#include "map/ViewTransform.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// References are drawn through the library layer; library objects have no
// library layer of their own, so the chain is short, but a hand-made file can
// have a library object show itself: drawing stops at this depth.
constexpr int MaxReferenceDepth = 8;

// The references being drawn on this thread, outermost first.
thread_local int ReferenceDepth = 0;

class TReferenceLevel {
public:
    TReferenceLevel() { ++ReferenceDepth; }
    ~TReferenceLevel() { --ReferenceDepth; }
    TReferenceLevel(const TReferenceLevel&) = delete;
    TReferenceLevel& operator=(const TReferenceLevel&) = delete;
};

// a - b saturated to +-2^62: references shift the origin by their position,
// and a mark adds its own coordinates to the position it is drawn at.
int64_t SubSat(int64_t a, int64_t b)
{
    constexpr long double limit = static_cast<long double>(int64_t(1) << 62);
    return TruncToInt64(std::clamp(static_cast<long double>(a) - b, -limit, limit));
}

// The view a drawing is for: its transform, its size in pixels and the zoom
// as the caller gave it (handed on to marks and to references).
struct TObjectView {
    TViewTransform Transform;
    int Width = 0;
    int Height = 0;
    float Zoom = 100;
};

// Set pixels take the complement of the colour palette's entry (the object's
// colour); clear pixels keep what is there.
void DrawRaster(TDeviceContext& dc, const TMapObject& o, const TObjectView& view)
{
    const QImage raster = o.CreateRasterBitmap(0xFFFFFF, 0x000000);
    if (raster.isNull())
        return;
    const TViewTransform& t = view.Transform;
    dc.DrawRaster(t.PixelX(o.X), t.PixelY(o.Y), t.Pixels(o.Width), t.Pixels(o.Height), raster,
                  o.GetColor() & 0x00FFFFFF);
}

// The first mark of a mark object, when it is more than 2 pixels high: a
// polyline whose library object it is repeats it along the line. A mark
// object without marks, an index naming nothing or any other object gives
// none (the plain line).
const TMapMark* RepeatedMark(const TMapObject* library, const TObjectView& view)
{
    if (!library || library->Kind != ObjectMark || !library->Marks || library->Marks->Count() == 0)
        return nullptr;
    const TMapMark* first = library->Marks->Get(0);
    int extentWidth = 0;
    int extentHeight = 0;
    first->GetExtentSize(extentWidth, extentHeight);
    return view.Transform.Scale(extentHeight) > 2 ? first : nullptr;
}

// A filled polygon (line width 0) or a polyline with its library object
// (fill pattern or repeated mark; may be none); false, with nothing drawn, for
// fewer than 2 points.
bool DrawPolygon(TDeviceContext& dc, const TMapObject& o, const TMapObject* library,
                 const TObjectView& view)
{
    if (o.PointCount() < 2)
        return false;
    const TViewTransform& t = view.Transform;
    std::vector<TPoint> device(o.Points.size());
    for (size_t i = 0; i < o.Points.size(); ++i)
        device[i] = t.Pixel({o.Points[i].X, o.Points[i].Y});
    const int count = static_cast<int>(device.size());
    const TColorRef color = o.GetColor() & 0x00FFFFFF;

    const TDrawingStateGuard keep(dc);
    if (o.LineWidth() == 0) {
        // The fill pattern is the library raster in SymbolColor on the
        // object's colour, tiled from the first point. An index naming
        // nothing, or naming an object that is not a raster (no pattern can
        // be made of it), fills solid in the object's colour.
        TBrushSpec brush{TBrushStyle::Solid, color};
        if (library && library->Kind == ObjectRaster) {
            QImage pattern = library->CreateRasterBitmap(o.SymbolColor, color);
            if (!pattern.isNull())
                brush = TBrushSpec{TBrushStyle::Pattern, color, std::move(pattern)};
        }
        dc.SetBrushOrigin(device[0].X, device[0].Y);
        dc.SetBrush(brush);
    }
    dc.SetPen(TPenSpec{TPenStyle::Solid, TruncToInt32(t.Scale(o.LineWidth())), color});
    dc.SetBkMode(TBkMode::Transparent);

    if (o.LineWidth() == 0) {
        dc.Polygon(device.data(), count);
    } else if (const TMapMark* mark = RepeatedMark(library, view)) {
        DrawMarkAlongLine(dc, device.data(), count, *mark, view.Zoom, MarkModeObject, view.Width,
                          view.Height);
        dc.SelectClipRect(0, 0, view.Width, view.Height);
    } else {
        dc.Polyline(device.data(), count);
    }
    return true;
}

// The library object shown (may be none) is drawn shifted by the reference's
// position in the reference's colour (for a mark object: the mark the
// colour's top byte selects), and gets its own colour back. An index naming
// nothing draws nothing.
void DrawReference(TDeviceContext& dc, const TMapObject& o, TMapObject* shown,
                   const TObjectView& view)
{
    if (!shown || ReferenceDepth >= MaxReferenceDepth)
        return;
    const TReferenceLevel level;
    const TColorRef saved = shown->GetColor();
    const int32_t savedWidth = shown->Width;
    const int32_t savedHeight = shown->Height;
    shown->SetColor(o.GetColor());
    shown->Draw(dc, SubSat(view.Transform.OriginX(), o.X), SubSat(view.Transform.OriginY(), o.Y),
                view.Width, view.Height, view.Zoom);
    shown->SetColor(saved);
    // A mark object showing no mark keeps the size of the last mark it was
    // given: drawing leaves it with its own size.
    if (shown->Width != savedWidth || shown->Height != savedHeight) {
        shown->SetWidth(savedWidth);
        shown->SetHeight(savedHeight);
    }
}

void DrawMarkObject(TDeviceContext& dc, const TMapObject& o, const TObjectView& view)
{
    if (o.Marks && o.MarkIndex >= 0 && o.MarkIndex < o.Marks->Count())
        o.Marks->Get(o.MarkIndex)
            ->Draw(dc, SubSat(o.X, view.Transform.OriginX()), SubSat(o.Y, view.Transform.OriginY()),
                   view.Zoom);
}

// The caption at its anchor, turned by its angle, in the label colour.
void DrawCaption(TDeviceContext& dc, const TMapObject& o, const TObjectView& view)
{
    const std::string caption = o.Values.GetValue(ObjectCaptionID);
    if (caption.empty())
        return;
    const TViewTransform& t = view.Transform;
    const TDrawingStateGuard keep(dc);
    dc.SetBkMode(TBkMode::Transparent);
    DrawRotatedText(dc, t.Pixels(t.MapOffsetX(o.X) + o.CaptionDX),
                    t.Pixels(t.MapOffsetY(o.Y) + o.CaptionDY), o.CaptionAngle, o.GetLabelColor(), 0,
                    TruncToInt32(t.Scale(o.CaptionHeight)), caption);
}

}  // namespace

int TMapObject::Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth,
                     int viewHeight, float zoom)
{
    // A zoom that is not a positive number shows nothing (and would make
    // every test below meaningless).
    if (!std::isfinite(zoom) || !(zoom > 0))
        return 0;
    const TObjectView view{TViewTransform(originX, originY, zoom), viewWidth, viewHeight, zoom};
    const TViewTransform& t = view.Transform;

    // The culling against the view, in map units.
    const long double left = t.MapOffsetX(X);
    const long double top = t.MapOffsetY(Y);
    if (left > t.MapSpan(viewWidth) || top > t.MapSpan(viewHeight) || left + Width < 0 ||
        top + Height < 0)
        return 0;
    if (t.Scale(Width) < 2 && t.Scale(Height) < 2)
        return 0;

    // The fill pattern, the repeated mark or the object shown, read without
    // noting it in the library layer (as TMapObjects::Get would): a reference
    // tells the layer itself of the size it puts back.
    TMapObject* library = LibraryLayer ? LibraryLayer->At(LibraryIndex) : nullptr;
    switch (Kind) {
    case ObjectRaster: DrawRaster(dc, *this, view); break;
    case ObjectPolygon:
        if (!DrawPolygon(dc, *this, library, view))
            return 0;
        break;
    // The result stays that of the culling above, also when nothing shows.
    case ObjectReference: DrawReference(dc, *this, library, view); break;
    case ObjectMark: DrawMarkObject(dc, *this, view); break;
    default: break;
    }
    DrawCaption(dc, *this, view);
    return 1;
}
