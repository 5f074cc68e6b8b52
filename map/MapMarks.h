#pragma once
// Marks: small vector symbols built of drawing primitives, and the marks
// library that holds them. A mark's index in its library is its number
// everywhere (network lines, mark objects, the mobile export).

#include "map/Params.h"
#include "platform/DeviceContext.h"
#include "platform/FileBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

// Primitive kinds.
enum : int32_t {
    MarkLine = 1,        // from point 1 to point 2
    MarkRectangle = 2,   // opposite corners point 1 and point 2
    MarkEllipse = 3,     // inscribed in the rectangle of points 1 and 2
    MarkQuadrangle = 4,  // closed polygon through points 1..4
    MarkTriangle = 5,    // closed polygon through points 1..3
    MarkArc = 6,         // of the ellipse of points 1 and 2, from the ray to point 3
                         // to the ray to point 4, counter-clockwise; outline only
};

// One drawing primitive: a 48-byte record of twelve little-endian i32, stored
// unchanged in the mark chunk. Coordinates in mark units (one map unit; one
// pixel at zoom 100). A kind outside 1..6 is kept, stored, never drawn or hit.
struct TMarkPrimitive {
    int32_t Kind = 0;
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
    int32_t PenColor = 0;    // 0x00BBGGRR; -1 no outline
    int32_t BrushColor = 0;  // 0x00BBGGRR; -1 hollow
    int32_t PenWidth = 0;    // mark units
    friend bool operator==(const TMarkPrimitive&, const TMarkPrimitive&) = default;
};

// Fixed definitions of a marks library.
enum : int32_t { MarkKeyID = 0, MarkNameID = 1, MarkCaptionID = 2 };

// Drawing modes: 1 for marks drawn by themselves and repeated along map
// objects (a line thinner than a pixel vanishes), 0 for marks repeated along
// network lines (such a line keeps one pixel).
enum : int { MarkModeLine = 0, MarkModeObject = 1 };

class TMapMark {
public:
    explicit TMapMark(TParams* params);
    TMapMark(const TMapMark&) = delete;
    TMapMark& operator=(const TMapMark&) = delete;

    std::vector<TMarkPrimitive> Primitives;
    TParams* Params;  // the library's definitions, not owned
    TObjectParam Values;

    // Raises the list's index error outside 0..Count-1; callers may change the record.
    TMarkPrimitive& GetPrimitive(int index);
    int Count() const { return static_cast<int>(Primitives.size()); }
    void AddPrimitive(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                      int32_t y3, int32_t x4, int32_t y4, int32_t penColor, int32_t brushColor,
                      int32_t penWidth);
    // Ignored outside 0..Count-1.
    void DeletePrimitive(int index);

    // Only for a mark with at least one primitive. The maxima start at 0, not
    // at a point of the mark.
    void GetExtents(int& minX, int& minY, int& maxX, int& maxY) const;
    // The layout size: largest plus smallest coordinate per axis; a result of
    // exactly 0 becomes 1; (1, 1) without primitives.
    void GetSize(int& width, int& height) const;
    // The drawn extent: largest minus smallest coordinate per axis.
    void GetExtentSize(int& width, int& height) const;

    // x and y are added to every mark point before scaling by zoom (percent).
    void Draw(TDeviceContext& dc, int64_t x, int64_t y, float zoom) const
    {
        DrawEx(dc, x, y, zoom, MarkModeObject);
    }
    void DrawEx(TDeviceContext& dc, int64_t x, int64_t y, float zoom, int mode) const;

    // Index of the topmost primitive under the point (mark units from the
    // mark's origin), or -1.
    int HitTest(int x, int y) const;
    // Index of the topmost primitive one of whose defining points lies within
    // the 6 x 6 square centred on the point, or -1.
    int HitTestHandles(int x, int y) const;

    void CompleteValues() { Values.CompleteValues(); }

    // Chunk 0x00120001: u32 count, the 48-byte primitives, the values chunk.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);
    // Mobile mark record (map/MobileRecords.h); 19 x Count() + 4 bytes, or 0.
    uint32_t WriteMobile(TFileBuffer& file, uint32_t offset,
                         std::vector<std::string>* warnings = nullptr) const;

private:
    void CombineExtents(int sign, int& width, int& height) const;
};

class TMapMarks {
public:
    TMapMarks();
    TMapMarks(const TMapMarks&) = delete;
    TMapMarks& operator=(const TMapMarks&) = delete;
    ~TMapMarks();

    // Owned; declared first so that it outlives the marks bound to it.
    std::unique_ptr<TParams> Params;

    // Raises the list's index error outside 0..Count-1.
    TMapMark* Get(int index) const;
    int Count() const { return static_cast<int>(FList.size()); }
    // Appends a new empty mark; returns its index.
    int Add();
    // Ignored outside 0..Count-1.
    void Delete(int index);
    void Clear() { FList.clear(); }
    // Creates the fixed definitions that Params lacks.
    void InitParams();

    // Chunk 0x00130002: the definitions chunk, then one mark chunk per mark, no
    // count. The older 0x00130001 (read only) has no definitions chunk.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    std::vector<std::unique_ptr<TMapMark>> FList;
};
