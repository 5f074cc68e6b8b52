#include "map/MapObject.h"

#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapObjects.h"
#include "map/Regions.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A raster larger than this (in 32-bit words, 1 GiB) is refused like memory
// that cannot be had.
constexpr int64_t MaxRasterWords = int64_t(1) << 28;

// Hit tests follow references through the library layer; library objects have
// no library layer of their own, so the chain is short, but a bound keeps any
// hand-made cycle finite.
constexpr int MaxReferenceDepth = 8;

// A mark index taken from the colour's top byte: 0..254, 255 meaning none.
int MarkOfColor(TColorRef color)
{
    const int m = static_cast<int>(color >> 24);
    return m == 255 ? -1 : m;
}

}  // namespace

TMapObject::TMapObject(TMapPage* page, TParams* params)
    : TMapObject(page, params, ObjectRaster, nullptr)
{
}

TMapObject::TMapObject(TMapPage* page, TParams* params, int kind, TMapDocument* document)
    : Kind(kind)
    , ObjectParams(params)
    , Values(params)
    , Page(page)
{
    LibraryLayer = document ? document->LibraryLayer.get() : nullptr;
    if (Kind == ObjectMark)
        Marks = std::make_unique<TMapMarks>();
    SetColor(0xFFFFFFFF);
}

int TMapObject::SetSize(int width, int height)
{
    if (Kind != ObjectRaster)
        return 0;
    Bits.clear();
    Bits.shrink_to_fit();
    const int64_t rowDwords = (int64_t(width) + 31) / 32;
    const int64_t words = rowDwords * height;
    bool allocated = width >= 0 && height >= 0 && words <= MaxRasterWords;
    if (allocated) {
        try {
            Bits.assign(static_cast<size_t>(words), 0);
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    if (!allocated) {
        DropRaster();
        BoundsChanged();
        return 1;
    }
    RowDwords = static_cast<int32_t>(rowDwords);
    RowCount = height;
    Width = width;
    Height = height;
    BoundsChanged();
    return 0;
}

void TMapObject::DropRaster()
{
    Bits.clear();
    Bits.shrink_to_fit();
    RowDwords = RowCount = Width = Height = 0;
}

bool TMapObject::GetPixel(int x, int y) const
{
    if (Kind != ObjectRaster || x < 0 || y < 0 || x / 32 >= RowDwords || y >= RowCount)
        return false;
    const size_t row = static_cast<size_t>(RowCount - 1 - y);  // rows are stored bottom-up
    const uint32_t word = Bits[row * RowDwords + static_cast<size_t>(x / 32)];
    const int byteInWord = (x / 8) % 4;  // words are little-endian
    const uint8_t byte = static_cast<uint8_t>(word >> (8 * byteInWord));
    return (byte >> (7 - x % 8)) & 1;
}

void TMapObject::SetColor(TColorRef color)
{
    if (Kind == ObjectMark) {
        const int m = MarkOfColor(color);
        if (m < Marks->Count()) {
            MarkIndex = m;
            if (m >= 0)
                TakeMarkSize(*Marks->Get(m));
        }
    }
    FPaletteEntry = (~color & 0x00FFFFFF) | 0xFF000000;
    if (Kind == ObjectReference) {
        FPaletteEntry = (FPaletteEntry & 0x00FFFFFF) | (~color & 0xFF000000);
        const TMapObject* r = LibraryObject();
        if (r && r->Kind == ObjectMark) {
            const int j = MarkOfColor(color);
            if (j < r->Marks->Count()) {
                MarkIndex = j;
                if (j >= 0)
                    TakeMarkSize(*r->Marks->Get(j));
            } else {
                MarkIndex = -1;  // unlike a mark object, a reference drops a mark it cannot show
            }
        }
    }
    BoundsChanged();  // a mark takes the size of the mark it shows
}

void TMapObject::TakeMarkSize(const TMapMark& mark)
{
    int32_t width = 0, height = 0;
    mark.GetSize(width, height);
    Width = width;
    Height = height;
}

TColorRef TMapObject::GetColor() const
{
    if (Kind == ObjectMark)
        return static_cast<TColorRef>(MarkIndex & 0xFF) << 24;
    return ~FPaletteEntry;
}

TMapDocument* TMapObject::OwnerDocument() const
{
    if (FLayer)
        return FLayer->FNoticeDocument;
    return Page ? Page->Document : nullptr;
}

TMapObject* TMapObject::LibraryObject() const
{
    return LibraryLayer ? LibraryLayer->Get(LibraryIndex) : nullptr;
}

void TMapObject::BoundsChanged()
{
    if (FLayer)
        FLayer->ObjectChanged(*this);
}

void TMapObject::SetLibraryIndex(int index)
{
    LibraryIndex = index;
    if (Kind != ObjectReference)
        return;
    if (const TMapObject* r = LibraryObject()) {
        Width = r->Width;
        Height = r->Height;
    } else {
        Width = Height = 0;
    }
    BoundsChanged();
}

void TMapObject::SetBound(TReadOnly<int32_t, TMapObject>& field, int32_t value)
{
    field = value;
    BoundsChanged();
}

int TMapObject::AddPoint(int x, int y)
{
    if (Kind != ObjectPolygon)
        return -1;
    Points.FItems.push_back({x, y});
    UpdateBounds();
    return PointCount() - 1;
}

int TMapObject::InsertPoint(int index, int32_t x, int32_t y)
{
    if (Kind != ObjectPolygon || index < 0 || index > PointCount())
        return -1;
    Points.FItems.insert(Points.FItems.begin() + index, TMapPoint{x, y});
    UpdateBounds();
    return index;
}

void TMapObject::SetPoint(int index, int32_t x, int32_t y)
{
    if (Kind != ObjectPolygon || index < 0 || index >= PointCount())
        return;
    Points.FItems[size_t(index)] = {x, y};
    UpdateBounds();
}

void TMapObject::DeletePoint(int index)
{
    if (Kind != ObjectPolygon || index < 0 || index >= PointCount())
        return;
    Points.FItems.erase(Points.FItems.begin() + index);
    UpdateBounds();
}

void TMapObject::SetPoints(std::vector<TMapPoint> points)
{
    if (Kind != ObjectPolygon)
        return;
    Points.FItems = std::move(points);
    UpdateBounds();
}

void TMapObject::UpdateBounds()
{
    if (Points.empty())
        return;
    int32_t minX = Points[0].X, minY = Points[0].Y, maxX = minX, maxY = minY;
    for (const TMapPoint& p : Points) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    X = minX;
    Y = minY;
    Width = ClampToInt32(int64_t(maxX) - minX);
    Height = ClampToInt32(int64_t(maxY) - minY);
    BoundsChanged();
}

QImage TMapObject::CreateRasterBitmap(TColorRef setColor, TColorRef clearColor) const
{
    if (Kind != ObjectRaster || Width <= 0 || Height <= 0)
        return QImage();
    QImage image(Width, Height, QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable({ColorToQColor(clearColor).rgb(), ColorToQColor(setColor).rgb()});
    image.fill(0);
    // A stored row is the image's row byte for byte (the leftmost pixel in the
    // top bit, the words little-endian); rows are stored bottom-up. Pixels
    // beyond what the rows hold stay clear, and so do the bits past Width.
    const size_t rowBytes = size_t(RowDwords) * 4;
    const size_t copy = std::min(rowBytes, size_t(Width + 7) / 8);
    const auto* bytes = reinterpret_cast<const uint8_t*>(Bits.data());
    const int rows =
        Bits.size() >= size_t(RowCount) * size_t(RowDwords) ? std::min<int>(Height, RowCount) : 0;
    for (int y = 0; y < rows; ++y) {
        uchar* line = image.scanLine(y);
        std::memcpy(line, bytes + size_t(RowCount - 1 - y) * rowBytes, copy);
        if (Width % 8 && copy == size_t(Width + 7) / 8)
            line[copy - 1] &= uchar(0xFF00 >> (Width % 8));
    }
    return image;
}

// ---- Hit test -------------------------------------------------------------

bool TMapObject::HitTest(int x, int y) const { return HitTestAt(x, y, 0); }

bool TMapObject::HitTestAt(int64_t x, int64_t y, int depth) const
{
    // Every kind first requires the bounds, inclusive, with no tolerance.
    if (x < X || x > int64_t(X) + Width || y < Y || y > int64_t(Y) + Height)
        return false;
    switch (Kind) {
    case ObjectRaster: return GetPixel(static_cast<int>(x - X), static_cast<int>(y - Y));
    case ObjectPolygon:
        if (LineWidth() == 0 && Points.size() > 2)
            return PtInPolygonRegion(Points.data(), Points.size(), x, y);
        return HitCorridor(x, y);
    case ObjectReference: {
        const TMapObject* r = LibraryLayer ? LibraryLayer->Get(LibraryIndex) : nullptr;
        if (!r || depth >= MaxReferenceDepth)
            return false;
        if (r->Kind != ObjectMark)
            return r->HitTestAt(x - X, y - Y, depth + 1);
        // A reference to a mark object is hit anywhere in the bounds of the mark
        // it shows, as the mark object itself is.
        return MarkIndex >= 0 && MarkIndex < r->Marks->Count();
    }
    case ObjectMark: return MarkIndex >= 0 && MarkIndex < Marks->Count();
    default: return false;
    }
}

bool TMapObject::HitCorridor(int64_t x, int64_t y) const
{
    if (Points.size() < 2)
        return false;
    const int64_t c = LineWidth() <= 6 ? 3 : LineWidth() / 2;
    const size_t n = Points.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const TMapPoint& a = Points[i];
        const TMapPoint& b = Points[i + 1];
        // Segments after the first count only within their own bounds, ends included.
        if (i > 0 && (x < std::min(a.X, b.X) || x > std::max(a.X, b.X) || y < std::min(a.Y, b.Y) ||
                      y > std::max(a.Y, b.Y)))
            continue;
        const int64_t dx = int64_t(b.X) - a.X;
        const int64_t dy = int64_t(b.Y) - a.Y;
        // The squared length exceeds 32 bits for long segments.
        const long double sq =
            static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy;
        const float len = static_cast<float>(std::sqrt(sq));
        if (!(len > 0))
            continue;  // two equal points add nothing
        const long double ox = static_cast<long double>(c * dy) / len;
        const long double oy = static_cast<long double>(c * dx) / len;
        const TPoint quad[4] = {
            {TruncToInt64(a.X + ox), TruncToInt64(a.Y - oy)},
            {TruncToInt64(a.X - ox), TruncToInt64(a.Y + oy)},
            {TruncToInt64(b.X - ox), TruncToInt64(b.Y + oy)},
            {TruncToInt64(b.X + ox), TruncToInt64(b.Y - oy)},
        };
        if (PtInPolygonRegion(quad, 4, x, y))
            return true;
    }
    return false;
}

// ---- Chunks ---------------------------------------------------------------

void TMapObject::WriteCaption(TChunkWriter& w) const
{
    w.I32(CaptionDX);
    w.I32(CaptionDY);
    w.I32(CaptionAngle);
    w.I32(CaptionHeight);
    w.U32(GetLabelColor());
}

void TMapObject::ReadCaption(TFileBuffer& file)
{
    CaptionDX = file.ReadI32();
    CaptionDY = file.ReadI32();
    CaptionAngle = file.ReadI32();
    CaptionHeight = file.ReadI32();
    SetLabelColor(file.ReadU32());
}

uint32_t TMapObject::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapObjectRaster + static_cast<uint32_t>(Kind));
        w.U32(Reserved);
        switch (Kind) {
        case ObjectRaster: {
            w.I32(X);
            w.I32(Y);
            w.I32(Width);
            w.I32(Height);
            w.I32(RowDwords);
            w.I32(RowCount);
            w.U32(GetColor());
            WriteCaption(w);
            w.U32s(Bits.data(), Bits.size());
            break;
        }
        case ObjectPolygon: {
            w.U32(GetColor());
            WriteCaption(w);
            w.U32(SymbolColor);
            w.I32(LibraryIndex);
            w.Bytes(FLineWidthWord.data(), 4);
            w.U32(static_cast<uint32_t>(Points.size()));
            WriteWordRecords<2>(w, Points);  // x, y
            break;
        }
        case ObjectReference:
            w.I32(X);
            w.I32(Y);
            w.U32(GetColor());
            WriteCaption(w);
            w.I32(LibraryIndex);
            break;
        case ObjectMark:
            w.I32(X);
            w.I32(Y);
            w.U32(GetColor());
            WriteCaption(w);
            w.AddChild(Marks->WriteToFile(file, w.Next()));
            break;
        default: throw EWriteError("Unknown object kind");
        }
        w.AddChild(Values.WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

// The values chunk that ends every object chunk, then the values the
// definitions still lack.
void TMapObject::ReadValues(TFileBuffer& file, TChunkReader& r, uint64_t at)
{
    // A values reader that fails has marked the damage.
    if (at <= UINT32_MAX && r.Holds(static_cast<uint32_t>(at), u8"значений параметров"))
        Values.ReadFromFile(file, static_cast<uint32_t>(at));
    CompleteValues();
}

void TMapObject::ReadRaster(TFileBuffer& file, TChunkReader& r, uint32_t offset)
{
    X = file.ReadI32();
    Y = file.ReadI32();
    const int32_t width = file.ReadI32();
    const int32_t height = file.ReadI32();
    const int32_t storedRowDwords = file.ReadI32();
    const int32_t storedRows = file.ReadI32();
    const TColorRef color = file.ReadU32();
    // The stored raster must lie within the chunk before anything is allocated
    // for it, and so must the raster the width and height make.
    if (storedRowDwords < 0 || storedRows < 0)
        throw EReadError(uint64_t(offset) + 28, Cp1251(u8"отрицательный размер растра"));
    const uint64_t storedWords = uint64_t(storedRowDwords) * uint64_t(storedRows);
    file.CheckCount(storedWords, 4);
    // A raster larger than the chunk could fill is treated as one that cannot
    // be allocated: it receives nothing, and the rest of the object is read.
    const uint64_t ownWords =
        width > 0 && height > 0 ? uint64_t((int64_t(width) + 31) / 32) * uint64_t(height) : 0;
    if (ownWords > file.Remaining() / 4) {
        file.MarkDamaged(uint64_t(offset) + 20, Cp1251(u8"растр ") + std::to_string(width) + "x" +
                                                    std::to_string(height) +
                                                    Cp1251(u8" больше фрагмента объекта"));
        DropRaster();
    } else {
        SetSize(width, height);
    }
    SetColor(color);
    ReadCaption(file);
    // A raster whose stored size disagrees with its width and height is filled
    // only up to its own size.
    const uint64_t take = std::min<uint64_t>(storedWords, Bits.size());
    for (uint64_t i = 0; i < take; ++i)
        Bits[i] = file.ReadU32();
    ReadValues(file, r, uint64_t(offset) + 60 + storedWords * 4);
}

void TMapObject::ReadPolygon(TFileBuffer& file, TChunkReader& r, uint32_t offset)
{
    SetColor(file.ReadU32());
    ReadCaption(file);
    SymbolColor = file.ReadU32();
    LibraryIndex = file.ReadI32();  // stored unchanged, without a size update
    file.ReadBytes(FLineWidthWord.data(), 4);
    const uint32_t count = file.ReadU32();
    file.CheckCount(count, 8);
    Points.FItems.clear();
    Points.FItems.resize(count);
    ReadWordRecords<2>(file, Points.FItems);
    UpdateBounds();
    ReadValues(file, r, uint64_t(offset) + 52 + 8 * uint64_t(count));
}

void TMapObject::ReadReference(TFileBuffer& file, TChunkReader& r, uint32_t offset)
{
    X = file.ReadI32();
    Y = file.ReadI32();
    const TColorRef color = file.ReadU32();
    ReadCaption(file);
    SetLibraryIndex(file.ReadI32());
    SetColor(color);  // after the index, so that a referenced mark object's mark is chosen
    ReadValues(file, r, uint64_t(offset) + 48);
}

void TMapObject::ReadMarkObject(TFileBuffer& file, TChunkReader& r, uint32_t offset)
{
    if (!Marks)
        throw EReadError(offset, Cp1251(u8"объект знака читается в объект другого вида"));
    X = file.ReadI32();
    Y = file.ReadI32();
    const TColorRef color = file.ReadU32();
    ReadCaption(file);
    const uint32_t marksAt = offset + 44;
    const uint32_t valuesAt = r.AfterChild(marksAt, Marks->ReadFromFile(file, marksAt));
    ReadValues(file, r, valuesAt);
    SetColor(color);  // chooses the mark and takes its size
}

uint32_t TMapObject::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    const uint32_t end = GuardRead(file, [&] {
        TChunkReader r(file, offset);
        // The tag, not the object's kind, says what is read; another tag reads nothing.
        const uint32_t tagKind = r.Tag() - ChunkTag::MapObjectRaster;
        if (tagKind > ObjectMark) {
            r.Expect({}, u8"объекта карты");
            return r.Finish();
        }
        Reserved = file.ReadU32();
        switch (tagKind) {
        case ObjectRaster: ReadRaster(file, r, offset); break;
        case ObjectPolygon: ReadPolygon(file, r, offset); break;
        case ObjectReference: ReadReference(file, r, offset); break;
        default: ReadMarkObject(file, r, offset); break;
        }
        return r.Finish();
    });
    BoundsChanged();  // also when the reading failed half-way
    return end;
}
