#pragma once
// A map object: one drawable element of a layer, of one of four kinds fixed
// when it is made.

#include "map/LayerIndex.h"
#include "map/MapMarks.h"
#include "map/Params.h"
#include "map/ReadOnly.h"
#include "platform/FileBuffer.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TChunkReader;
class TChunkWriter;
class TMapObjects;
class TMapPage;
class TMapDocument;

enum : int {
    ObjectRaster = 0,     // one-bit picture in one colour, clear pixels transparent
    ObjectPolygon = 1,    // polygon (line width 0, filled) or polyline (width 1..255)
    ObjectReference = 2,  // shows an object of the document's library layer in place
    ObjectMark = 3,       // owns a marks library and shows one of its marks
};

// Fixed definitions of a layer's objects.
enum : int32_t { ObjectKeyID = 0, ObjectNameID = 1, ObjectCaptionID = 2 };

struct TMapPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TMapPoint&, const TMapPoint&) = default;
};

class TMapObject {
public:
    // A raster object without a library layer.
    TMapObject(TMapPage* page, TParams* params);
    // An object of the kind whose library layer is the document's (none without one).
    TMapObject(TMapPage* page, TParams* params, int kind, TMapDocument* document);
    TMapObject(const TMapObject&) = delete;
    TMapObject& operator=(const TMapObject&) = delete;

    // Stored first in every object chunk and kept from the file; nothing uses it.
    uint32_t Reserved = 0;
    const int Kind;
    // Top-left corner in map units; for polygons the smallest x and y of the points.
    // X, Y, Width, Height and Points are what the layer's spatial index keeps:
    // read-only, changed only through the operations below, which tell the layer.
    TReadOnly<int32_t, TMapObject> X, Y;
    // Caption anchor in map units from (X, Y).
    int32_t CaptionDX = 0, CaptionDY = 0;
    // Caption escapement, tenths of a degree counter-clockwise.
    int32_t CaptionAngle = 0;
    // Caption font height in map units, scaled by the zoom when drawn.
    int32_t CaptionHeight = 16;
    // Size in map units: the raster's, the points' extent, or the size of what
    // a reference or mark object shows.
    TReadOnly<int32_t, TMapObject> Width, Height;
    // Raster: 32-bit words per row and rows; rows bottom-up, pixel x of a row is
    // bit 7 - (x mod 8) of byte x div 8 of the row.
    int32_t RowDwords = 0, RowCount = 0;
    std::vector<uint32_t> Bits;
    // Polygon points in map units.
    TReadOnlyList<TMapPoint, TMapObject> Points;
    // The document's library layer (not owned) and an index into it: the fill
    // pattern or repeated mark of a polygon, the object a reference shows; -1 none.
    TMapObjects* LibraryLayer = nullptr;
    int32_t LibraryIndex = -1;
    // Mark objects: their own marks library.
    std::unique_ptr<TMapMarks> Marks;
    // The mark shown: into Marks, or into the marks of the referenced mark object; -1 none.
    int32_t MarkIndex = -1;
    // Colour of the set pixels of a fill pattern.
    TColorRef SymbolColor = 0;
    TParams* ObjectParams;  // the owning layer's object definitions, not owned
    TObjectParam Values;    // 0 ObjectKey, 1 ObjectName, 2 Caption
    TMapPage* Page;         // not owned; none for library objects

    int PointCount() const { return static_cast<int>(Points.size()); }

    // Raster objects: a new cleared raster; 0, or 1 when the memory cannot be had.
    int SetSize(int width, int height);
    // The raster pixel (pixels from the top-left); false for other kinds and outside.
    bool GetPixel(int x, int y) const;

    // Sets the colour; mark objects and references to them take the mark from
    // the top byte (0xFF: none).
    void SetColor(TColorRef color);
    TColorRef GetColor() const;
    void SetLabelColor(TColorRef color) { FLabelColor = color & 0x00FFFFFF; }
    TColorRef GetLabelColor() const { return FLabelColor; }

    // Write one field of the bounds and tell the layer. Nothing else follows:
    // a polygon's points stay (its next UpdateBounds takes the bounds from them
    // again), and a raster keeps its raster (SetSize makes a new one).
    void SetX(int32_t x) { SetBound(X, x); }
    void SetY(int32_t y) { SetBound(Y, y); }
    void SetWidth(int32_t width) { SetBound(Width, width); }
    void SetHeight(int32_t height) { SetBound(Height, height); }

    // A reference takes the size of the object it shows.
    void SetLibraryIndex(int index);
    // Polygons: appends a point and recomputes the bounds; -1 for other kinds.
    int AddPoint(int x, int y);
    // Polygons: the point operations, each followed by UpdateBounds. InsertPoint
    // gives the index, or -1 unless 0 <= index <= PointCount; SetPoint and
    // DeletePoint are ignored outside 0..PointCount-1. All are ignored by the
    // other kinds (InsertPoint gives -1).
    int InsertPoint(int index, int32_t x, int32_t y);
    void SetPoint(int index, int32_t x, int32_t y);
    void DeletePoint(int index);
    // Polygons: replaces every point.
    void SetPoints(std::vector<TMapPoint> points);
    // The bounds from the points (none for no points); tells the layer.
    void UpdateBounds();
    // 0 = filled polygon, 1..255 = polyline of that width in map units. The three
    // bytes above it in the stored word are kept from the file.
    uint8_t& LineWidth() { return FLineWidthWord[0]; }
    uint8_t LineWidth() const { return FLineWidthWord[0]; }

    // Raster objects: the raster as an image whose set pixels have one colour and
    // clear pixels the other; a null image for other kinds.
    QImage CreateRasterBitmap(TColorRef setColor, TColorRef clearColor) const;

    // An empty value for every definition the object holds no value for.
    void CompleteValues() { Values.CompleteValues(); }

    // Whether the point (map units) lies on the object.
    bool HitTest(int x, int y) const;

    // Paints the object and its caption for a view whose top-left map point is
    // the origin, of the size in pixels, at the zoom in percent; 0 when the
    // object lies outside the view, is under 2 pixels both ways or is a
    // polygon of fewer than 2 points, else 1 (map/MapObjectDraw.cpp). A
    // reference lends its colour to the library object while drawing it.
    int Draw(TDeviceContext& dc, int64_t originX, int64_t originY, int viewWidth, int viewHeight,
             float zoom);

    // Chunk 0x00040001 + kind.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
    // Mobile object record for the block at (originX, originY) of the size, or 0
    // (map/MobileRecords.h).
    uint32_t WriteMobile(TFileBuffer& file, uint32_t offset, int32_t originX, int32_t originY,
                         int32_t width, int32_t height, std::vector<int>* libraryNumbers,
                         std::vector<std::string>* warnings = nullptr) const;

    // The library object at LibraryIndex, or none.
    TMapObject* LibraryObject() const;

    // The object's index in the layer that made it, kept by the layer's
    // insertions and deletions; -1 for an object outside a layer.
    int LayerPosition() const { return FPosition; }
    // The document whose listeners are told when the object goes: its page's,
    // or for an object of the library layer the document owning that layer;
    // none for an object outside a layer of a document.
    TMapDocument* OwnerDocument() const;

private:
    friend class TMapObjects;
    template <class>
    friend class TBoxIndex;

    // Tells the owning layer that the bounds may have changed.
    void BoundsChanged();
    void SetBound(TReadOnly<int32_t, TMapObject>& field, int32_t value);
    // Width and Height of the mark shown.
    void TakeMarkSize(const TMapMark& mark);
    // No raster: what a raster that cannot be allocated leaves.
    void DropRaster();
    bool HitTestAt(int64_t x, int64_t y, int depth) const;
    bool HitCorridor(int64_t x, int64_t y) const;
    void ReadRaster(TFileBuffer& file, TChunkReader& r, uint32_t offset);
    void ReadPolygon(TFileBuffer& file, TChunkReader& r, uint32_t offset);
    void ReadReference(TFileBuffer& file, TChunkReader& r, uint32_t offset);
    void ReadMarkObject(TFileBuffer& file, TChunkReader& r, uint32_t offset);
    void ReadValues(TFileBuffer& file, TChunkReader& r, uint64_t at);
    void ReadCaption(TFileBuffer& file);
    void WriteCaption(TChunkWriter& w) const;

    // Entry 1 of the colour palette: the complement of the colour, whose top byte
    // is 0xFF except for references (the complement of the colour's top byte).
    uint32_t FPaletteEntry = 0;
    TColorRef FLabelColor = 0;
    std::array<uint8_t, 4> FLineWidthWord{0, 0, 0, 0};
    // The layer that made the object (not owned), the object's index in it and
    // what the layer's spatial index holds about it.
    TMapObjects* FLayer = nullptr;
    int32_t FPosition = -1;
    TLayerIndexEntry FIndexEntry;
};
