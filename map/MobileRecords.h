#pragma once
// The records of the mobile map format: a tree of small big-endian records
// inside every block file and symbol file. Each record has a 4-byte head (type,
// subtype, u16 length of what follows the head); a writer returns the record's
// whole size (length + 4), or 0 when it wrote nothing.
//
// Nothing is ever written wrapped: a record whose 16-bit length would pass
// 65535, a point or coordinate that does not fit a signed 16-bit field
// relative to the block corner, a count or number above 65535 make the writer
// leave the record out (result 0) and add a line to the warnings list when one
// is given. A layer or level keeps the records that fit and leaves out (with a
// warning) any child that would carry its own length past 65535. A writer
// checks everything before it writes a byte, so a record left out leaves no
// bytes behind in the file.

#include "platform/DeviceContext.h"
#include "platform/FileBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

class TMapComm;
class TMapObject;
struct TMarkPrimitive;

namespace MobileRecord {
constexpr uint8_t Object = 0x04;           // subtypes below
constexpr uint8_t ObjectPolygon = 0x02;    // polygon or polyline
constexpr uint8_t ObjectReference = 0x03;  // reference to a library object
constexpr uint8_t ObjectMark = 0x04;       // mark object, its mark record in place
constexpr uint8_t Layer = 0x05;
constexpr uint8_t Line = 0x08;
constexpr uint8_t Level = 0x09;
constexpr uint8_t Mark = 0x12;
}  // namespace MobileRecord

// The largest length a record head can hold.
constexpr uint32_t MobileMaxLength = 0xFFFF;
// Captions are cut to this many characters (the length byte keeps bit 7 for the sign).
constexpr size_t MobileMaxCaption = 127;
// As block width (or height): write the object without the test whether it
// touches the block (the file of library objects).
constexpr int32_t MobileNoBlock = -1;

// Writes one record at an absolute offset: the constructor seeks there and
// writes the head with a length of 0, fields follow, Finish patches the length
// and leaves the file after the record. All fields big-endian.
class TMobileWriter {
public:
    TMobileWriter(TFileBuffer& file, uint32_t offset, uint8_t type, uint8_t subtype);

    // Where the next field or child goes.
    uint32_t Next() const { return static_cast<uint32_t>(FOffset + 4 + FLength); }
    uint32_t Length() const { return static_cast<uint32_t>(FLength); }
    // Counts a child that its own writer wrote at Next().
    void AddChild(uint32_t size) { FLength += size; }

    void U8(uint8_t value);
    void BE16(uint16_t value);
    void I16(int16_t value) { BE16(static_cast<uint16_t>(value)); }
    void BE32(uint32_t value);
    void Bytes(const void* data, size_t count);

    // Patches the length (EWriteError above 65535, never reached by the
    // writers, which check first); returns length + 4.
    uint32_t Finish();

private:
    TFileBuffer& FFile;
    uint64_t FOffset;
    uint64_t FLength = 0;
};

// 16-bit colour: red in bits 0-4, green 5-9, blue 10-14, each channel's top
// five bits; -1 ("none") gives 0x7FFF.
uint16_t MobileColor(TColorRef color);

// Whether a value fits a signed 16-bit field.
inline bool FitsI16(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// The caption block of object and line records. Empty text: the single byte 0.
struct TMobileCaption {
    std::string Text;       // already cut to 127
    bool Negative = false;  // clockwise
    uint8_t Angle = 0;      // absolute, whole degrees
    int16_t DX = 0, DY = 0;
    uint16_t Color = 0;
    uint32_t Size() const { return Text.empty() ? 1 : static_cast<uint32_t>(Text.size() + 8); }
    void Write(TMobileWriter& w) const;
    // Takes the offsets and colour; offsets beyond 16 bits are never written
    // wrapped: the caption is dropped (Text emptied) and false returned.
    bool Place(int64_t dx, int64_t dy, uint16_t color);
};

// The caption text of an element value: its first 127 characters.
std::string MobileCaptionText(const std::string& caption);

// The angle of a map object's caption, tenths of a degree counter-clockwise,
// as sign and whole degrees 0..180: the quotient by 10 toward zero folded into
// -180..180 (any number of turns).
void MobileCaptionAngle(int32_t angle10, bool& negative, uint8_t& degrees);

// The angle in whole degrees (1..360, counter-clockwise on the screen, y down)
// of the ray from the centre of an arc's ellipse to the point; a point level
// with the centre on its right gives 360. A point on the centre has no
// direction and gives 0.
int MobileArcAngle(int64_t cx, int64_t cy, int64_t px, int64_t py);
// Start and sweep angle of an arc primitive.
void MobileArcAngles(const TMarkPrimitive& p, int& start, int& sweep);

// Where a network line's caption goes, in block-relative coordinates turned
// into offsets from the line's box corner, for a caption of textLength
// characters; false when the caption segment cannot be formed (no node after
// the label node, a missing node, a segment of zero length).
struct TMobilePlacement {
    int64_t DX = 0, DY = 0;  // may not fit 16 bits; the writer checks
    int32_t Angle10 = 0;     // tenths of a degree, counter-clockwise
};
bool MobileLinePlacement(const TMapComm& line, int32_t originX, int32_t originY, size_t textLength,
                         TMobilePlacement& out);

// The record of an object or a line for a block, as their WriteMobile, but in
// at most `room` bytes (head included): a record that needs more is left out
// with a warning and takes no symbol number.
uint32_t WriteMobileObject(const TMapObject& o, TFileBuffer& file, uint32_t offset, int32_t originX,
                           int32_t originY, int32_t width, int32_t height,
                           std::vector<int>* numbers, uint64_t room,
                           std::vector<std::string>* warnings);
uint32_t WriteMobileLine(const TMapComm& line, TFileBuffer& file, uint32_t offset, int32_t originX,
                         int32_t originY, int32_t width, int32_t height, std::vector<int>* numbers,
                         uint64_t room, std::vector<std::string>* warnings);

// The caption an object reports to the find list of a block: its caption in
// upper case when its anchor lies strictly inside the block, else empty.
std::string MobileFindCaption(const TMapObject& o, int32_t originX, int32_t originY, int32_t width,
                              int32_t height);

// Inserts a caption with the name of its block into the two parallel lists,
// which stay in ascending unsigned byte order with one entry per caption text
// regardless of letter case; the block kept is the first that reported it.
void AddSortedCaption(std::vector<std::string>& captions, std::vector<std::string>& squares,
                      const std::string& caption, const std::string& squareText);
