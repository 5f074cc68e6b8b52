// Drawing of a map object and its caption, by kind.

#include "map/DrawHelpers.h"
#include "map/MapMarks.h"
#include "map/MapObject.h"
#include "map/MapObjects.h"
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

// The map distance d (map units, extended precision) in pixels: trunc(zoom * d * 0.01).
int64_t ToDevice(long double d, float zoom) { return TruncToInt64(zoom * d * 0.01L); }

}  // namespace

int TMapObject::Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth,
                     int viewHeight, float zoom)
{
    // A zoom that is not a positive number shows nothing (and would make
    // every test below meaningless).
    if (!std::isfinite(zoom) || !(zoom > 0))
        return 0;

    // The view in map units, and the culling against it.
    const long double viewW = std::trunc(viewWidth * 100.0L / zoom);
    const long double viewH = std::trunc(viewHeight * 100.0L / zoom);
    const long double left = static_cast<long double>(X) - originX;
    const long double top = static_cast<long double>(Y) - originY;
    if (left > viewW || top > viewH || left + Width < 0 || top + Height < 0)
        return 0;
    if (Width * static_cast<long double>(zoom) * 0.01L < 2 &&
        Height * static_cast<long double>(zoom) * 0.01L < 2)
        return 0;

    switch (Kind) {
    case ObjectRaster: {
        // Set pixels take the complement of the colour palette's entry (the
        // object's colour); clear pixels keep what is there.
        const QImage raster = CreateRasterBitmap(0xFFFFFF, 0x000000);
        if (!raster.isNull())
            dc.DrawRaster(ToDevice(left, zoom), ToDevice(top, zoom), ToDevice(Width, zoom),
                          ToDevice(Height, zoom), raster, ~FPaletteEntry & 0x00FFFFFF);
        break;
    }
    case ObjectPolygon: {
        if (PointCount() < 2)
            return 0;
        std::vector<TPoint> device(Points.size());
        for (size_t i = 0; i < Points.size(); ++i)
            device[i] = {ToDevice(static_cast<long double>(Points[i].X) - originX, zoom),
                         ToDevice(static_cast<long double>(Points[i].Y) - originY, zoom)};
        const int count = static_cast<int>(device.size());
        const TColorRef color = GetColor() & 0x00FFFFFF;
        const TMapObject* library = LibraryLayer ? LibraryLayer->At(LibraryIndex) : nullptr;

        const TPenSpec savedPen = dc.Pen();
        const TBrushSpec savedBrush = dc.Brush();
        const TBkMode savedMode = dc.BkMode();
        if (LineWidth() == 0) {
            // The fill pattern is the library raster in SymbolColor on the
            // object's colour, tiled from the first point. An index naming
            // nothing, or naming an object that is not a raster (no pattern
            // can be made of it), fills solid in the object's colour.
            TBrushSpec brush{TBrushStyle::Solid, color};
            if (library && library->Kind == ObjectRaster) {
                QImage pattern = library->CreateRasterBitmap(SymbolColor, color);
                if (!pattern.isNull())
                    brush = TBrushSpec{TBrushStyle::Pattern, color, std::move(pattern)};
            }
            dc.SetBrushOrigin(device[0].X, device[0].Y);
            dc.SetBrush(brush);
        }
        dc.SetPen(TPenSpec{TPenStyle::Solid,
                           TruncToInt32(LineWidth() * static_cast<long double>(zoom) * 0.01L),
                           color});
        dc.SetBkMode(TBkMode::Transparent);

        if (LineWidth() == 0) {
            dc.Polygon(device.data(), count);
        } else {
            // A polyline whose library object is a mark object repeats its
            // first mark along the line once that mark is more than 2 pixels
            // high; a mark object without marks, an index naming nothing or
            // any other object leaves the plain line.
            const TMapMark* mark = nullptr;
            if (library && library->Kind == ObjectMark && library->Marks &&
                library->Marks->Count() > 0) {
                const TMapMark* first = library->Marks->Get(0);
                int extentWidth = 0;
                int extentHeight = 0;
                first->GetExtentSize(extentWidth, extentHeight);
                if (extentHeight * static_cast<long double>(zoom) * 0.01L > 2)
                    mark = first;
            }
            if (mark) {
                DrawMarkAlongLine(dc, device.data(), count, *mark, zoom, MarkModeObject, viewWidth,
                                  viewHeight);
                dc.SelectClipRect(0, 0, viewWidth, viewHeight);
            } else {
                dc.Polyline(device.data(), count);
            }
        }
        dc.SetBkMode(savedMode);
        dc.SetPen(savedPen);
        dc.SetBrush(savedBrush);
        break;
    }
    case ObjectReference: {
        // The library object is drawn shifted by the reference's position in
        // the reference's colour (for a mark object: the mark the colour's top
        // byte selects), and gets its own colour back. An index naming nothing
        // draws nothing; the result stays that of the culling above.
        TMapObject* shown = LibraryLayer ? LibraryLayer->At(LibraryIndex) : nullptr;
        if (shown && ReferenceDepth < MaxReferenceDepth) {
            const TReferenceLevel level;
            const TColorRef saved = shown->GetColor();
            const int32_t savedWidth = shown->Width;
            const int32_t savedHeight = shown->Height;
            shown->SetColor(GetColor());
            shown->Draw(dc, SubSat(originX, X), SubSat(originY, Y), viewWidth, viewHeight, zoom);
            shown->SetColor(saved);
            // A mark object showing no mark keeps the size of the last mark it
            // was given: drawing leaves it with its own size.
            if (shown->Width != savedWidth || shown->Height != savedHeight) {
                shown->Width = savedWidth;
                shown->Height = savedHeight;
                shown->BoundsChanged();
            }
        }
        break;
    }
    case ObjectMark:
        if (Marks && MarkIndex >= 0 && MarkIndex < Marks->Count())
            Marks->Get(MarkIndex)->Draw(dc, SubSat(X, originX), SubSat(Y, originY), zoom);
        break;
    default: break;
    }

    const std::string caption = Values.GetValue(ObjectCaptionID);
    if (!caption.empty()) {
        const TBkMode savedMode = dc.BkMode();
        dc.SetBkMode(TBkMode::Transparent);
        DrawRotatedText(dc, ToDevice(left + CaptionDX, zoom), ToDevice(top + CaptionDY, zoom),
                        CaptionAngle, GetLabelColor(), 0,
                        TruncToInt32(CaptionHeight * static_cast<long double>(zoom) * 0.01L),
                        caption);
        dc.SetBkMode(savedMode);
    }
    return 1;
}
