#include "map/MapMarks.h"

#include "map/Chunk.h"
#include "map/Regions.h"
#include "map/ViewTransform.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {

constexpr uint32_t PrimitiveSize = 48;

// The twelve fields of a primitive in their stored order.
void PutPrimitive(uint32_t* out, const TMarkPrimitive& p)
{
    const int32_t fields[12] = {p.Kind, p.X1, p.Y1, p.X2,       p.Y2,         p.X3,
                                p.Y3,   p.X4, p.Y4, p.PenColor, p.BrushColor, p.PenWidth};
    for (int i = 0; i < 12; ++i)
        out[i] = static_cast<uint32_t>(fields[i]);
}

TMarkPrimitive GetPrimitiveRecord(TFileBuffer& file)
{
    TMarkPrimitive p;
    int32_t* fields[12] = {&p.Kind, &p.X1, &p.Y1, &p.X2,       &p.Y2,         &p.X3,
                           &p.Y3,   &p.X4, &p.Y4, &p.PenColor, &p.BrushColor, &p.PenWidth};
    for (int32_t* f : fields)
        *f = file.ReadI32();
    return p;
}

// A size component: exactly 0 becomes 1, a negative result stays.
int NonZero(int64_t v) { return v == 0 ? 1 : ClampToInt32(v); }

bool InSquare(int64_t cx, int64_t cy, int64_t x, int64_t y)
{
    return PtInRectRegion(cx - 3, cy - 3, cx + 3, cy + 3, x, y);
}

}  // namespace

// ---- TMapMark -------------------------------------------------------------

TMapMark::TMapMark(TParams* params) : Params(params), Values(params) { Values.CompleteValues(); }

TMarkPrimitive& TMapMark::GetPrimitive(int index)
{
    CheckListIndex(index, Count());
    return Primitives[index];
}

void TMapMark::AddPrimitive(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t x3, int32_t y3, int32_t x4, int32_t y4, int32_t penColor,
                            int32_t brushColor, int32_t penWidth)
{
    Primitives.push_back({kind, x1, y1, x2, y2, x3, y3, x4, y4, penColor, brushColor, penWidth});
}

void TMapMark::DeletePrimitive(int index)
{
    if (index >= 0 && index < Count())
        Primitives.erase(Primitives.begin() + index);
}

void TMapMark::GetExtents(int& minX, int& minY, int& maxX, int& maxY) const
{
    if (Primitives.empty())
        return;
    minX = Primitives[0].X1;
    minY = Primitives[0].Y1;
    maxX = 0;
    maxY = 0;
    auto widen = [&](int32_t x, int32_t y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (const TMarkPrimitive& p : Primitives) {
        widen(p.X1, p.Y1);
        widen(p.X2, p.Y2);
        // The fourth point of a triangle counts although it is not drawn; an
        // arc counts only the rectangle of its ellipse.
        if (p.Kind == MarkQuadrangle || p.Kind == MarkTriangle) {
            widen(p.X3, p.Y3);
            widen(p.X4, p.Y4);
        }
    }
}

// Largest plus (sign +1) or minus (sign -1) smallest coordinate per axis.
void TMapMark::CombineExtents(int sign, int& width, int& height) const
{
    if (Primitives.empty()) {
        width = height = 1;
        return;
    }
    int minX, minY, maxX, maxY;
    GetExtents(minX, minY, maxX, maxY);
    width = NonZero(int64_t(maxX) + int64_t(sign) * minX);
    height = NonZero(int64_t(maxY) + int64_t(sign) * minY);
}

void TMapMark::GetSize(int& width, int& height) const { CombineExtents(+1, width, height); }

void TMapMark::GetExtentSize(int& width, int& height) const { CombineExtents(-1, width, height); }

void TMapMark::DrawEx(TDeviceContext& dc, int64_t x, int64_t y, float zoom, int mode) const
{
    // The mark point (x + px, y + py) lands on pixel trunc((x + px) * zoom * 0.01).
    const TViewTransform scale(0, 0, zoom);
    auto sx = [&](int32_t px) { return scale.Pixels(x + px); };
    auto sy = [&](int32_t py) { return scale.Pixels(y + py); };

    TDrawingStateGuard keep(dc);
    for (const TMarkPrimitive& p : Primitives) {
        if (p.Kind < MarkLine || p.Kind > MarkArc)
            continue;
        const int w = TruncToInt32(scale.Scale(p.PenWidth));
        TPenSpec pen;
        if (p.PenColor == -1 || (p.Kind == MarkLine && w <= 0 && mode == MarkModeObject))
            pen.Style = TPenStyle::None;
        pen.Width = w > 0 ? w : 0;
        pen.Color = static_cast<TColorRef>(p.PenColor);
        TBrushSpec brush;
        brush.Style = p.BrushColor == -1 ? TBrushStyle::None : TBrushStyle::Solid;
        brush.Color = static_cast<TColorRef>(p.BrushColor);
        dc.SetPen(pen);
        dc.SetBrush(brush);

        switch (p.Kind) {
        case MarkLine:
            dc.MoveTo(sx(p.X1), sy(p.Y1));
            dc.LineTo(sx(p.X2), sy(p.Y2));
            break;
        case MarkRectangle: dc.Rectangle(sx(p.X1), sy(p.Y1), sx(p.X2), sy(p.Y2)); break;
        case MarkEllipse: dc.Ellipse(sx(p.X1), sy(p.Y1), sx(p.X2), sy(p.Y2)); break;
        case MarkQuadrangle:
        case MarkTriangle: {
            const TPoint pts[4] = {{sx(p.X1), sy(p.Y1)},
                                   {sx(p.X2), sy(p.Y2)},
                                   {sx(p.X3), sy(p.Y3)},
                                   {sx(p.X4), sy(p.Y4)}};
            dc.Polygon(pts, p.Kind == MarkQuadrangle ? 4 : 3);
            break;
        }
        case MarkArc:
            dc.Arc(sx(p.X1), sy(p.Y1), sx(p.X2), sy(p.Y2), sx(p.X3), sy(p.Y3), sx(p.X4), sy(p.Y4));
            break;
        }
        // The pen and brush made for the primitive are released after it.
        keep.Restore();
    }
}

int TMapMark::HitTest(int x, int y) const
{
    for (int i = Count() - 1; i >= 0; --i) {
        const TMarkPrimitive& p = Primitives[i];
        bool hit = false;
        switch (p.Kind) {
        case MarkLine:
            // Only the squares around the two ends; the segment between them is not hit.
            hit = InSquare(p.X1, p.Y1, x, y) || InSquare(p.X2, p.Y2, x, y);
            break;
        case MarkRectangle: hit = PtInRectRegion(p.X1, p.Y1, p.X2, p.Y2, x, y); break;
        case MarkEllipse:
        case MarkArc:  // an arc is hit on its whole ellipse
            hit = PtInEllipseRegion(p.X1, p.Y1, p.X2, p.Y2, x, y);
            break;
        case MarkQuadrangle:
        case MarkTriangle: {
            const TPoint pts[4] = {{p.X1, p.Y1}, {p.X2, p.Y2}, {p.X3, p.Y3}, {p.X4, p.Y4}};
            hit = PtInPolygonRegion(pts, p.Kind == MarkQuadrangle ? 4 : 3, x, y);
            break;
        }
        default: break;
        }
        if (hit)
            return i;
    }
    return -1;
}

int TMapMark::HitTestHandles(int x, int y) const
{
    for (int i = Count() - 1; i >= 0; --i) {
        const TMarkPrimitive& p = Primitives[i];
        bool hit = InSquare(p.X1, p.Y1, x, y) || InSquare(p.X2, p.Y2, x, y);
        if (p.Kind == MarkQuadrangle || p.Kind == MarkTriangle || p.Kind == MarkArc)
            hit = hit || InSquare(p.X3, p.Y3, x, y);
        if (p.Kind == MarkQuadrangle || p.Kind == MarkArc)
            hit = hit || InSquare(p.X4, p.Y4, x, y);
        if (hit)
            return i;
    }
    return -1;
}

uint32_t TMapMark::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapMark);
        w.U32(static_cast<uint32_t>(Primitives.size()));
        std::vector<uint32_t> words(Primitives.size() * 12);
        for (size_t i = 0; i < Primitives.size(); ++i)
            PutPrimitive(words.data() + i * 12, Primitives[i]);
        w.U32s(words.data(), words.size());
        w.AddChild(Values.WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapMark::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    Primitives.clear();
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::MapMark}, u8"знака")) {
            const uint32_t count = file.ReadU32();
            file.CheckCount(count, PrimitiveSize);
            Primitives.reserve(count);
            for (uint32_t i = 0; i < count; ++i)
                Primitives.push_back(GetPrimitiveRecord(file));
            // The values follow only when the chunk has room beyond the primitives;
            // otherwise the mark keeps the values it had.
            const uint64_t valuesAt = uint64_t(offset) + 12 + uint64_t(PrimitiveSize) * count;
            if (uint64_t(r.Length()) > 4 + uint64_t(PrimitiveSize) * count && valuesAt < r.End()) {
                // A values reader that fails has marked the damage.
                Values.ReadFromFile(file, static_cast<uint32_t>(valuesAt));
                CompleteValues();
            }
        }
        return r.Finish();
    });
}

// ---- TMapMarks ------------------------------------------------------------

TMapMarks::TMapMarks() : Params(std::make_unique<TParams>()) { InitParams(); }

TMapMarks::~TMapMarks()
{
    FList.clear();  // the marks go before the definitions they are bound to
}

TMapMark* TMapMarks::Get(int index) const
{
    CheckListIndex(index, Count());
    return FList[index].get();
}

int TMapMarks::Add()
{
    FList.push_back(std::make_unique<TMapMark>(Params.get()));
    return Count() - 1;
}

void TMapMarks::Delete(int index)
{
    if (index >= 0 && index < Count())
        FList.erase(FList.begin() + index);
}

void TMapMarks::InitParams()
{
    Params->InitParam(MarkKeyID, "MarkKey");
    Params->InitParam(MarkNameID, "MarkName");
    Params->InitParam(MarkCaptionID, "Caption");
}

uint32_t TMapMarks::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapMarks);
        w.AddChild(Params->WriteToFile(file, w.Next()));
        for (const auto& mark : FList)
            w.AddChild(mark->WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapMarks::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    Clear();
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::MapMarks, ChunkTag::MapMarksV1}, u8"библиотеки знаков")) {
            uint32_t p = r.Payload();
            if (r.Tag() == ChunkTag::MapMarks && r.Holds(p, u8"определений параметров"))
                p = r.AfterChild(p, Params->ReadFromFile(file, p));
            InitParams();
            const uint64_t cost = ModelCost::MapMark + ModelCost::Value * uint64_t(Params->Count());
            ReadChildList(file, r, p, cost,
                          [&](uint32_t at) { return Get(Add())->ReadFromFile(file, at); });
            for (int i = 0; i < Count(); ++i)
                if (FList[i]->Values.GetValue(MarkNameID).empty())
                    FList[i]->Values.SetValue(MarkNameID, "Mark_" + IntToStr(i));
        }
        return r.Finish();
    });
}
