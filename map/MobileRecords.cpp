// Writers of the mobile records: marks, map objects, layers, network lines and
// levels. See map/MobileRecords.h for the rules that keep every 16-bit field
// unwrapped.

#include "map/MobileRecords.h"

#include "map/CaptionSegment.h"
#include "map/Chunk.h"
#include "map/MapComm.h"
#include "map/MapMarks.h"
#include "map/MapObject.h"
#include "map/MapObjects.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---- Writer and common encodings ------------------------------------------------------

TMobileWriter::TMobileWriter(TFileBuffer& file, uint32_t offset, uint8_t type, uint8_t subtype)
    : FFile(file)
    , FOffset(offset)
{
    FFile.Seek(offset);
    const uint8_t head[4] = {type, subtype, 0, 0};
    FFile.WriteBytes(head, 4);
}

void TMobileWriter::U8(uint8_t value) { Bytes(&value, 1); }

void TMobileWriter::BE16(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    Bytes(b, 2);
}

void TMobileWriter::BE32(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                          uint8_t(value)};
    Bytes(b, 4);
}

void TMobileWriter::Bytes(const void* data, size_t count)
{
    FFile.Seek(Next());
    FFile.WriteBytes(data, count);
    FLength += count;
}

uint32_t TMobileWriter::Finish()
{
    if (FLength > MobileMaxLength)
        throw EWriteError("mobile record longer than 65535 bytes");
    FFile.Seek(FOffset + 2);
    const uint8_t b[2] = {uint8_t(FLength >> 8), uint8_t(FLength)};
    FFile.WriteBytes(b, 2);
    FFile.Seek(FOffset + 4 + FLength);
    return static_cast<uint32_t>(FLength + 4);
}

uint16_t MobileColor(TColorRef c)
{
    return static_cast<uint16_t>(((c >> 3) & 0x1F) | ((c >> 6) & 0x3E0) | ((c >> 9) & 0x7C00));
}

void TMobileCaption::Write(TMobileWriter& w) const
{
    if (Text.empty()) {
        w.U8(0);
        return;
    }
    w.U8(static_cast<uint8_t>(Text.size() | (Negative ? 0x80 : 0)));
    w.U8(Angle);
    w.I16(DX);
    w.I16(DY);
    w.BE16(Color);
    w.Bytes(Text.data(), Text.size());
}

bool TMobileCaption::Place(int64_t dx, int64_t dy, uint16_t color)
{
    if (!FitsI16(dx) || !FitsI16(dy)) {
        Text.clear();
        return false;
    }
    DX = static_cast<int16_t>(dx);
    DY = static_cast<int16_t>(dy);
    Color = color;
    return true;
}

std::string MobileCaptionText(const std::string& caption)
{
    return caption.substr(0, std::min(caption.size(), MobileMaxCaption));
}

void MobileCaptionAngle(int32_t angle10, bool& negative, uint8_t& degrees)
{
    int32_t a = angle10 / 10;  // toward zero
    // One fold suffices for -540..540; a stored angle of several turns folds too.
    a %= 360;
    if (a < -180)
        a += 360;
    else if (a > 180)
        a -= 360;
    negative = a < 0;
    degrees = static_cast<uint8_t>(a < 0 ? -a : a);
}

int MobileArcAngle(int64_t cx, int64_t cy, int64_t px, int64_t py)
{
    const double ddx = double(cx - px), ddy = double(cy - py);
    const float dist = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
    if (dist == 0.0f)
        return 0;  // on the centre: no direction
    const double ratio = std::min(1.0, std::fabs(ddy) / double(dist));
    const int a = static_cast<int>(std::asin(ratio) * 180.0 / std::numbers::pi);
    if (px >= cx)
        return py < cy ? a : 360 - a;
    return py > cy ? 180 + a : 180 - a;
}

void MobileArcAngles(const TMarkPrimitive& p, int& start, int& sweep)
{
    const int64_t cx = (int64_t(p.X1) + p.X2) / 2, cy = (int64_t(p.Y1) + p.Y2) / 2;
    start = MobileArcAngle(cx, cy, p.X3, p.Y3);
    const int end = MobileArcAngle(cx, cy, p.X4, p.Y4);
    sweep = end >= start ? end - start : 360 - (start - end);
}

std::string MobileFindCaption(const TMapObject& o, int32_t originX, int32_t originY, int32_t width,
                              int32_t height)
{
    const int64_t ax = int64_t(o.X) + o.CaptionDX, ay = int64_t(o.Y) + o.CaptionDY;
    if (!(originX < ax && ax < int64_t(originX) + width && originY < ay &&
          ay < int64_t(originY) + height))
        return std::string();
    return AnsiUpperCase(o.Values.GetValue(ObjectCaptionID));
}

void AddSortedCaption(std::vector<std::string>& captions, std::vector<std::string>& squares,
                      const std::string& caption, const std::string& squareText)
{
    // The two lists are parallel; a square list that fell short is padded so
    // that the indices stay paired.
    if (squares.size() < captions.size())
        squares.resize(captions.size());
    for (const std::string& c : captions)
        if (AnsiCompareText(c, caption) == 0)
            return;  // the first block that reported it is kept
    size_t at = 0;
    for (size_t i = captions.size(); i-- > 0;) {
        if (CompareBytes(caption, captions[i]) >= 0) {
            at = i + 1;
            break;
        }
    }
    captions.insert(captions.begin() + at, caption);
    squares.insert(squares.begin() + at, squareText);
}

// ---- Shared steps -----------------------------------------------------------------------

namespace {

void Warn(std::vector<std::string>* warnings, const std::string& text)
{
    if (warnings)
        warnings->push_back(text);
}

std::string Num(int64_t v) { return std::to_string(v); }

// Whether a record of `length` bytes after its head fits its 16-bit length and
// the room it is given (head included); its whole size when it does, a warning
// when it does not.
bool FitRecord(uint64_t length, uint64_t room, const std::string& leftOut,
               std::vector<std::string>* warnings, uint32_t& size)
{
    if (length > MobileMaxLength || length + 4 > room) {
        Warn(warnings, leftOut);
        return false;
    }
    size = static_cast<uint32_t>(length + 4);
    return true;
}

// Whether the box touches the block; always with MobileNoBlock.
bool TouchesBlock(int32_t x, int32_t y, int32_t w, int32_t h, int32_t originX, int32_t originY,
                  int32_t width, int32_t height)
{
    if (width == MobileNoBlock || height == MobileNoBlock)
        return true;
    const int64_t rx = int64_t(x) - originX, ry = int64_t(y) - originY;
    return rx <= width && ry <= height && rx + w >= 0 && ry + h >= 0;
}

// The number of a symbol under first-use numbering: the entry when set, else
// one more than the largest entry, stored only when assign is true (a record
// that is checked before it is written takes its number when written).
int64_t SymbolNumber(std::vector<int>& table, int index, bool assign)
{
    int& entry = table[static_cast<size_t>(index)];
    if (entry >= 0)
        return entry;
    int largest = -1;
    for (int v : table)
        largest = std::max(largest, v);
    if (assign)
        entry = largest + 1;
    return int64_t(largest) + 1;
}

// All block-relative coordinates of a point list fit 16 bits.
template <class Points, class GetX, class GetY>
bool PointsFit(const Points& points, int32_t originX, int32_t originY, GetX gx, GetY gy)
{
    for (const auto& p : points)
        if (!FitsI16(int64_t(gx(p)) - originX) || !FitsI16(int64_t(gy(p)) - originY))
            return false;
    return true;
}

// Whether a mark record can be written: its length and every coordinate fit.
bool MarkFits(const TMapMark& mark, std::vector<std::string>* warnings)
{
    if (uint64_t(mark.Count()) * 19 > MobileMaxLength) {
        Warn(warnings, Cp1251(u8"Знак пропущен: больше 3449 примитивов"));
        return false;
    }
    for (const TMarkPrimitive& p : mark.Primitives) {
        const bool arc = p.Kind == MarkArc;
        for (int32_t v : {p.X1, p.Y1, p.X2, p.Y2, p.Y3, p.Y4, arc ? 0 : p.X3, arc ? 0 : p.X4}) {
            if (!FitsI16(v)) {
                Warn(warnings, Cp1251(u8"Знак пропущен: координата ") + Num(v) +
                                   Cp1251(u8" не помещается в 16 бит"));
                return false;
            }
        }
    }
    return true;
}

// The whole size of an object's record (head included) or 0 when it is not
// written; room is the most bytes it may take.
struct TObjectPlan {
    uint8_t Subtype = 0;
    TMobileCaption Caption;
    const TMapMark* Mark = nullptr;  // mark objects; none for an empty mark
    uint32_t Size = 0;
};

std::string ObjectName(const TMapObject& o) { return Cp1251(u8"Объект ") + Num(o.LayerPosition()); }

bool PlanObject(const TMapObject& o, int32_t originX, int32_t originY, int32_t width,
                int32_t height, std::vector<int>* numbers, uint64_t room,
                std::vector<std::string>* warnings, TObjectPlan& plan)
{
    if (!TouchesBlock(o.X, o.Y, o.Width, o.Height, originX, originY, width, height))
        return false;
    uint64_t geometry = 0;
    switch (o.Kind) {
    case ObjectPolygon:
        plan.Subtype = MobileRecord::ObjectPolygon;
        if (o.Points.size() >= 65535) {
            Warn(warnings, ObjectName(o) + Cp1251(u8" пропущен: больше 65534 точек"));
            return false;
        }
        if (!PointsFit(
                o.Points, originX, originY, [](const TMapPoint& p) { return p.X; },
                [](const TMapPoint& p) { return p.Y; })) {
            Warn(warnings, ObjectName(o) + Cp1251(u8" пропущен: точка дальше 32767 от угла блока"));
            return false;
        }
        geometry = 3 + 4 * uint64_t(o.Points.size());
        break;
    case ObjectMark: {
        plan.Subtype = MobileRecord::ObjectMark;
        // A mark index outside the object's marks is an empty mark.
        if (o.Marks && o.MarkIndex >= 0 && o.MarkIndex < o.Marks->Count())
            plan.Mark = o.Marks->Get(o.MarkIndex);
        if (plan.Mark && !MarkFits(*plan.Mark, warnings))
            return false;
        geometry = 4 + 4 + (plan.Mark ? 19 * uint64_t(plan.Mark->Count()) : 0);
        break;
    }
    case ObjectReference: {
        const TMapObject* target = o.LibraryObject();
        if (!target || target->Kind == ObjectRaster)
            return false;
        plan.Subtype = MobileRecord::ObjectReference;
        if (numbers) {
            if (o.LibraryIndex >= int64_t(numbers->size())) {
                Warn(warnings, ObjectName(o) + Cp1251(u8" пропущен: нет в таблице номеров"));
                return false;
            }
            if (SymbolNumber(*numbers, o.LibraryIndex, false) > 0xFFFF) {
                Warn(warnings, ObjectName(o) + Cp1251(u8" пропущен: номер больше 65535"));
                return false;
            }
        } else if (o.LibraryIndex > 0xFFFF) {
            return false;
        }
        geometry = 6;
        break;
    }
    default: return false;
    }
    if (o.Kind != ObjectPolygon &&
        (!FitsI16(int64_t(o.X) - originX) || !FitsI16(int64_t(o.Y) - originY))) {
        Warn(warnings,
             ObjectName(o) + Cp1251(u8" пропущен: координата дальше 32767 от угла блока"));
        return false;
    }
    plan.Caption.Text = MobileCaptionText(o.Values.GetValue(ObjectCaptionID));
    if (!plan.Caption.Text.empty()) {
        MobileCaptionAngle(o.CaptionAngle, plan.Caption.Negative, plan.Caption.Angle);
        if (!plan.Caption.Place(o.CaptionDX, o.CaptionDY, MobileColor(o.GetLabelColor())))
            Warn(warnings,
                 ObjectName(o) + Cp1251(u8": подпись не помещается в 16 бит и не записана"));
    }
    return FitRecord(2 + plan.Caption.Size() + geometry, room,
                     ObjectName(o) + Cp1251(u8" пропущен: запись длиннее 65535 байт"), warnings,
                     plan.Size);
}

}  // namespace

uint32_t WriteMobileObject(const TMapObject& o, TFileBuffer& file, uint32_t offset, int32_t originX,
                           int32_t originY, int32_t width, int32_t height,
                           std::vector<int>* numbers, uint64_t room,
                           std::vector<std::string>* warnings)
{
    return GuardWrite([&]() -> uint32_t {
        TObjectPlan plan;
        if (!PlanObject(o, originX, originY, width, height, numbers, room, warnings, plan))
            return 0;
        TMobileWriter w(file, offset, MobileRecord::Object, plan.Subtype);
        // A mark object's colour holds only its mark index.
        w.BE16(o.Kind == ObjectMark ? 0 : MobileColor(o.GetColor()));
        plan.Caption.Write(w);
        switch (o.Kind) {
        case ObjectPolygon:
            w.U8(o.LineWidth());
            w.BE16(static_cast<uint16_t>(o.Points.size()));
            for (const TMapPoint& p : o.Points)
                w.I16(static_cast<int16_t>(int64_t(p.X) - originX));
            for (const TMapPoint& p : o.Points)
                w.I16(static_cast<int16_t>(int64_t(p.Y) - originY));
            break;
        case ObjectMark:
            w.I16(static_cast<int16_t>(int64_t(o.X) - originX));
            w.I16(static_cast<int16_t>(int64_t(o.Y) - originY));
            if (plan.Mark) {
                w.AddChild(plan.Mark->WriteMobile(file, w.Next(), warnings));
            } else {
                TMobileWriter empty(file, w.Next(), MobileRecord::Mark, 0x01);
                w.AddChild(empty.Finish());
            }
            break;
        case ObjectReference:
            w.BE16(static_cast<uint16_t>(numbers ? SymbolNumber(*numbers, o.LibraryIndex, true)
                                                 : o.LibraryIndex));
            w.I16(static_cast<int16_t>(int64_t(o.X) - originX));
            w.I16(static_cast<int16_t>(int64_t(o.Y) - originY));
            break;
        }
        const uint32_t size = w.Finish();
        return size == plan.Size ? size : 0;
    });
}

// ---- Network lines ------------------------------------------------------------------------

namespace {

std::string LineName(const TMapComm& line) { return Cp1251(u8"Линия ") + Num(line.Index()); }

struct TLinePlan {
    TMobileCaption Caption;
    uint32_t Size = 0;
};

bool PlanLine(const TMapComm& line, int32_t originX, int32_t originY, int32_t width, int32_t height,
              std::vector<int>* numbers, uint64_t room, std::vector<std::string>* warnings,
              TLinePlan& plan)
{
    const bool polyline = line.MarkIndex < 0;
    if (polyline && line.NodeCount() > 32767)
        return false;
    if (!TouchesBlock(line.X, line.Y, line.Width, line.Height, originX, originY, width, height))
        return false;
    uint64_t geometry;
    if (polyline) {
        for (int i = 0; i < line.NodeCount(); ++i) {
            const TMapCommNode& n = *line.GetNode(i);
            if (!FitsI16(int64_t(n.X) - originX) || !FitsI16(int64_t(n.Y) - originY)) {
                Warn(warnings,
                     LineName(line) + Cp1251(u8" пропущена: узел дальше 32767 от угла блока"));
                return false;
            }
        }
        geometry = 4 + 4 * uint64_t(line.NodeCount());
    } else {
        const TMapMarks* marks = line.LevelSet ? line.LevelSet->Marks() : nullptr;
        if (!marks || line.MarkIndex >= marks->Count() || !numbers ||
            line.MarkIndex >= int64_t(numbers->size())) {
            Warn(warnings, LineName(line) + Cp1251(u8" пропущена: знака нет в библиотеке"));
            return false;
        }
        if (SymbolNumber(*numbers, line.MarkIndex, false) > 0xFFFF) {
            Warn(warnings, LineName(line) + Cp1251(u8" пропущена: номер знака больше 65535"));
            return false;
        }
        if (!FitsI16(int64_t(line.X) - originX) || !FitsI16(int64_t(line.Y) - originY)) {
            Warn(warnings,
                 LineName(line) + Cp1251(u8" пропущена: координата дальше 32767 от угла блока"));
            return false;
        }
        geometry = 6;
    }
    plan.Caption.Text = MobileCaptionText(line.Values.GetValue(CommCaptionID));
    if (!plan.Caption.Text.empty()) {
        TMobilePlacement at;
        if (!MobileLinePlacement(line, originX, originY, plan.Caption.Text.size(), at)) {
            Warn(warnings, LineName(line) +
                               Cp1251(u8": отрезок подписи не образуется, записана без подписи"));
            plan.Caption.Text.clear();
        } else {
            plan.Caption.Negative = at.Angle10 < 0;
            plan.Caption.Angle = static_cast<uint8_t>(std::abs(at.Angle10) / 10);
            if (!plan.Caption.Place(at.DX, at.DY,
                                    MobileColor(static_cast<TColorRef>(line.Label().Color))))
                Warn(warnings,
                     LineName(line) + Cp1251(u8": подпись не помещается в 16 бит и не записана"));
        }
    }
    return FitRecord(2 + plan.Caption.Size() + geometry, room,
                     LineName(line) + Cp1251(u8" пропущена: запись длиннее 65535 байт"), warnings,
                     plan.Size);
}

}  // namespace

uint32_t WriteMobileLine(const TMapComm& line, TFileBuffer& file, uint32_t offset, int32_t originX,
                         int32_t originY, int32_t width, int32_t height, std::vector<int>* numbers,
                         uint64_t room, std::vector<std::string>* warnings)
{
    return GuardWrite([&]() -> uint32_t {
        TLinePlan plan;
        if (!PlanLine(line, originX, originY, width, height, numbers, room, warnings, plan))
            return 0;
        TMobileWriter w(file, offset, MobileRecord::Line, 0x01);
        w.BE16(MobileColor(line.Color));
        plan.Caption.Write(w);
        if (line.MarkIndex < 0) {
            w.BE16(0xFFFF);
            w.BE16(static_cast<uint16_t>(line.NodeCount()));
            for (int i = 0; i < line.NodeCount(); ++i)
                w.I16(static_cast<int16_t>(int64_t(line.GetNode(i)->X) - originX));
            for (int i = 0; i < line.NodeCount(); ++i)
                w.I16(static_cast<int16_t>(int64_t(line.GetNode(i)->Y) - originY));
        } else {
            w.BE16(static_cast<uint16_t>(SymbolNumber(*numbers, line.MarkIndex, true)));
            w.I16(static_cast<int16_t>(int64_t(line.X) - originX));
            w.I16(static_cast<int16_t>(int64_t(line.Y) - originY));
        }
        const uint32_t size = w.Finish();
        return size == plan.Size ? size : 0;
    });
}

bool MobileLinePlacement(const TMapComm& line, int32_t originX, int32_t originY, size_t textLength,
                         TMobilePlacement& out)
{
    const TLabelPlacement& label = line.Label();
    const bool polyline = line.MarkIndex < 0;
    const std::optional<TCaptionSegment> segment = CaptionSegment(
        !polyline, label.NodeIndex, line.Width, line.Height, [&](int k) -> std::optional<TPoint> {
            const TMapCommNode* n = line.GetNode(k);
            if (!n)
                return std::nullopt;
            return TPoint{int64_t(n->X) - originX, int64_t(n->Y) - originY};
        });
    if (!segment)
        return false;
    int64_t ax = segment->From.X, ay = segment->From.Y;
    const int64_t dx = segment->To.X - ax, dy = segment->To.Y - ay;
    const int64_t len =
        static_cast<int64_t>(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
    if (len == 0)
        return false;
    const double ratio = std::clamp(double(dy) / double(len), -1.0, 1.0);
    out.Angle10 = -static_cast<int32_t>(std::asin(ratio) * 1800.0 / std::numbers::pi);

    const int64_t w = 6 * int64_t(textLength);
    int64_t s = 0;
    switch (label.Alignment & 0x03) {
    case 0: s = (len - w) / 2; break;
    case 2: s = len - w; break;
    default: s = 0; break;
    }
    ax += dx * s / len;
    ay += dy * s / len;

    const int64_t thickness = polyline ? line.LineWidth : int32_t(line.Height);
    switch ((label.Alignment >> 2) & 0x03) {
    case 0: {
        const int64_t d = label.FontSize / 2 + 2;
        ax += dy * d / len;
        ay -= dx * d / len;
        break;
    }
    case 1: {
        const int64_t d = label.FontSize + thickness / 2 + 2;
        ax += dy * d / len;
        ay -= dx * d / len;
        break;
    }
    case 2: {
        const int64_t d = thickness / 2;
        ax -= dy * d / len;
        ay += dx * d / len;
        break;
    }
    default: break;
    }
    out.DX = ax - (int64_t(line.X) - originX);
    out.DY = ay - (int64_t(line.Y) - originY);
    return true;
}

// ---- Record writers of the model classes -----------------------------------------------------

uint32_t TMapMark::WriteMobile(TFileBuffer& file, uint32_t offset,
                               std::vector<std::string>* warnings) const
{
    return GuardWrite([&]() -> uint32_t {
        if (!MarkFits(*this, warnings))
            return 0;
        TMobileWriter w(file, offset, MobileRecord::Mark, 0x01);
        for (const TMarkPrimitive& p : Primitives) {
            w.U8(static_cast<uint8_t>(p.Kind));
            for (int32_t v : {p.X1, p.Y1, p.X2, p.Y2})
                w.I16(static_cast<int16_t>(v));
            if (p.Kind == MarkArc) {
                int start, sweep;
                MobileArcAngles(p, start, sweep);
                w.BE16(static_cast<uint16_t>(start));
                w.I16(static_cast<int16_t>(p.Y3));
                w.BE16(static_cast<uint16_t>(sweep));
                w.I16(static_cast<int16_t>(p.Y4));
            } else {
                for (int32_t v : {p.X3, p.Y3, p.X4, p.Y4})
                    w.I16(static_cast<int16_t>(v));
            }
            w.BE16(MobileColor(static_cast<TColorRef>(p.PenColor)));
        }
        return w.Finish();
    });
}

uint32_t TMapObject::WriteMobile(TFileBuffer& file, uint32_t offset, int32_t originX,
                                 int32_t originY, int32_t width, int32_t height,
                                 std::vector<int>* libraryNumbers,
                                 std::vector<std::string>* warnings) const
{
    return WriteMobileObject(*this, file, offset, originX, originY, width, height, libraryNumbers,
                             MobileMaxLength + 4, warnings);
}

uint32_t TMapObjects::WriteMobile(TFileBuffer& file, uint32_t offset, int32_t originX,
                                  int32_t originY, int32_t width, int32_t height,
                                  std::vector<std::string>* captions,
                                  std::vector<std::string>* squares, const std::string& squareText,
                                  std::vector<int>* libraryNumbers,
                                  std::vector<std::string>* warnings) const
{
    return GuardWrite([&]() -> uint32_t {
        TMobileWriter w(file, offset, MobileRecord::Layer, 0x01);
        for (const auto& object : FObjects) {
            const TMapObject& o = *object;
            const uint32_t size =
                WriteMobileObject(o, file, w.Next(), originX, originY, width, height,
                                  libraryNumbers, MobileMaxLength - w.Length(), warnings);
            if (size == 0)
                continue;
            w.AddChild(size);
            if (!captions || !squares)
                continue;
            const std::string caption = MobileFindCaption(o, originX, originY, width, height);
            if (!caption.empty())
                AddSortedCaption(*captions, *squares, caption, squareText);
        }
        return w.Finish();
    });
}

uint32_t TMapComm::WriteMobile(TFileBuffer& file, uint32_t offset, int32_t originX, int32_t originY,
                               int32_t width, int32_t height, std::vector<int>* markNumbers,
                               std::vector<std::string>* warnings) const
{
    return WriteMobileLine(*this, file, offset, originX, originY, width, height, markNumbers,
                           MobileMaxLength + 4, warnings);
}

uint32_t TMapComms::WriteMobile(TFileBuffer& file, uint32_t offset, int32_t originX,
                                int32_t originY, int32_t width, int32_t height,
                                std::vector<int>* markNumbers,
                                std::vector<std::string>* warnings) const
{
    return GuardWrite([&]() -> uint32_t {
        TMobileWriter w(file, offset, MobileRecord::Level, 0x01);
        for (const auto& line : FLines) {
            const uint32_t size =
                WriteMobileLine(*line, file, w.Next(), originX, originY, width, height, markNumbers,
                                MobileMaxLength - w.Length(), warnings);
            w.AddChild(size);
        }
        return w.Finish();
    });
}
