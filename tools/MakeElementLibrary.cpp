// make_element_library <output file>
//
// Writes the element library file that ships in the program folder
// ("defaultc1.mrk"): the marks of the devices of a distribution network and
// the network templates the converter places for them, on two library levels.
//
// Every template is a mark line drawn upright: node 0 is the mark's origin
// (the top-left corner of its box), the other nodes are the terminals. The
// converter scales schematic coordinates by 8 and centres a copy on the
// element's insertion point, so every terminal lies on a multiple of 8 from
// the box origin and every box is a multiple of 16 wide and high: the box
// centre is then on the grid too, and the ends of converted lines meet the
// terminals. Switching devices hold two stored states: 0 on (closed, all
// terminals conducting) and 1 off (open, none conducting); the converter
// applies state 1 to devices the schematic shows switched off.
#include "map/MapDocument.h"
#include "platform/Cp1251.h"
#include "platform/WholeFile.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Colours 0x00BBGGRR.
constexpr int32_t Black = 0x00000000;
constexpr int32_t White = 0x00FFFFFF;
constexpr int32_t NoColor = -1;
// Outline width in map units: a width-1 line vanishes below zoom 100 in
// marks drawn by themselves, a width-2 line only below zoom 50.
constexpr int32_t Pen = 2;

// Draws into one mark. The first primitive of every mark is an invisible
// frame over the whole box: it fixes the layout size (largest plus smallest
// coordinate, so the box runs from 0 to the given width and height) whatever
// the drawing, gives the on and off drawings of a device the same size, and
// makes the whole box answer a click, not only the ends of its strokes.
class TPen {
public:
    TPen(TMapMark& mark, int32_t width, int32_t height) : FMark(mark)
    {
        FMark.AddPrimitive(MarkRectangle, 0, 0, width, height, 0, 0, 0, 0, NoColor, NoColor, 0);
    }
    TPen& Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width = Pen)
    {
        FMark.AddPrimitive(MarkLine, x1, y1, x2, y2, 0, 0, 0, 0, Black, NoColor, width);
        return *this;
    }
    TPen& Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fill)
    {
        FMark.AddPrimitive(MarkRectangle, x1, y1, x2, y2, 0, 0, 0, 0, Black, fill, Pen);
        return *this;
    }
    TPen& Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fill)
    {
        FMark.AddPrimitive(MarkEllipse, x1, y1, x2, y2, 0, 0, 0, 0, Black, fill, Pen);
        return *this;
    }
    TPen& Triangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                   int32_t fill)
    {
        FMark.AddPrimitive(MarkTriangle, x1, y1, x2, y2, x3, y3, x3, y3, Black, fill, Pen);
        return *this;
    }
    // The part of the ellipse in the box from the ray to (x3, y3) to the ray
    // to (x4, y4), counter-clockwise on the screen.
    TPen& Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
              int32_t y4)
    {
        FMark.AddPrimitive(MarkArc, x1, y1, x2, y2, x3, y3, x4, y4, Black, NoColor, Pen);
        return *this;
    }

private:
    TMapMark& FMark;
};

using TDrawing = std::function<void(TPen&)>;

struct TTerminal {
    int32_t X, Y;       // from the box origin
    uint8_t Extra = 0;  // flags besides Conducting (Source for a feeding terminal)
};

struct TDevice {
    const char* Key;        // line key, also the stem of the mark keys
    const char8_t* Name;    // line name
    int32_t Width, Height;  // the mark's box
    std::vector<TTerminal> Terminals;
    TDrawing On;
    // Switching devices only: the drawing in the off state and the names of
    // both marks.
    TDrawing Off = nullptr;
    const char8_t* OnName = nullptr;
    const char8_t* OffName = nullptr;
};

struct TLevel {
    const char* Key;
    const char8_t* Name;
    std::vector<TDevice> Devices;
};

// ---- The drawings ---------------------------------------------------------------
// All upright, 16 wide and 32 high unless stated; the terminals of a two-way
// device are the top and bottom middle of its box.

const std::vector<TTerminal> UpDown16x32 = {{8, 0}, {8, 32}};

// Circuit breaker: a square on the line, filled when closed.
void BreakerOn(TPen& p) { p.Line(8, 0, 8, 8).Line(8, 24, 8, 32).Rectangle(0, 8, 16, 24, Black); }
void BreakerOff(TPen& p) { p.Line(8, 0, 8, 8).Line(8, 24, 8, 32).Rectangle(0, 8, 16, 24, White); }

// Disconnector: a blade hinged at the bottom contact, with the bar of the
// fixed contact across the top; open, the blade stands aside.
void DisconnectorOn(TPen& p)
{
    p.Line(8, 0, 8, 8).Line(3, 8, 13, 8).Line(8, 8, 8, 24).Line(8, 24, 8, 32);
}
void DisconnectorOff(TPen& p)
{
    p.Line(8, 0, 8, 8).Line(3, 8, 13, 8).Line(8, 24, 1, 11).Line(8, 24, 8, 32);
}

// Load switch: a blade with the small circle of the switching function at the
// fixed contact.
void LoadSwitchOn(TPen& p)
{
    p.Line(8, 0, 8, 4).Ellipse(5, 4, 11, 10, White).Line(8, 10, 8, 24).Line(8, 24, 8, 32);
}
void LoadSwitchOff(TPen& p)
{
    p.Line(8, 0, 8, 4).Ellipse(5, 4, 11, 10, White).Line(8, 24, 1, 12).Line(8, 24, 8, 32);
}

// Fuse: a rectangle with the line through it; a blown or removed fuse has
// its body empty.
void FuseOn(TPen& p) { p.Rectangle(3, 6, 13, 26, White).Line(8, 0, 8, 32); }
void FuseOff(TPen& p) { p.Line(8, 0, 8, 6).Rectangle(3, 6, 13, 26, White).Line(8, 26, 8, 32); }

// Transformer, 32 x 48: two overlapping windings.
void Transformer(TPen& p)
{
    p.Line(16, 0, 16, 4)
        .Ellipse(4, 4, 28, 28, NoColor)
        .Ellipse(4, 20, 28, 44, NoColor)
        .Line(16, 44, 16, 48);
}

// Busbar section, 48 x 16: a heavy bar with a terminal at each end.
void Busbar(TPen& p) { p.Rectangle(0, 6, 48, 10, Black); }

// Load: an arrow down at the end of its feeder.
void Load(TPen& p) { p.Line(8, 0, 8, 18).Triangle(2, 18, 14, 18, 8, 30, Black); }

// Source, 32 x 32: a circle with an alternating-current wave, feeding down.
void Source(TPen& p)
{
    p.Ellipse(4, 0, 28, 24, White)
        .Arc(8, 8, 16, 16, 16, 12, 8, 12)    // upper half: from 3 to 9 o'clock
        .Arc(16, 8, 24, 16, 16, 12, 24, 12)  // lower half: from 9 to 3 o'clock
        .Line(16, 24, 16, 32);
}

std::vector<TLevel> Library()
{
    return {
        {"SWITCHGEAR",
         u8"Коммутационные аппараты",
         {
             {"QF", u8"Выключатель", 16, 32, UpDown16x32, BreakerOn, BreakerOff,
              u8"Выключатель включен", u8"Выключатель отключен"},
             {"QS", u8"Разъединитель", 16, 32, UpDown16x32, DisconnectorOn, DisconnectorOff,
              u8"Разъединитель включен", u8"Разъединитель отключен"},
             {"QW", u8"Выключатель нагрузки", 16, 32, UpDown16x32, LoadSwitchOn, LoadSwitchOff,
              u8"Выключатель нагрузки включен", u8"Выключатель нагрузки отключен"},
             {"FU", u8"Предохранитель", 16, 32, UpDown16x32, FuseOn, FuseOff,
              u8"Предохранитель включен", u8"Предохранитель снят"},
         }},
        {"EQUIPMENT",
         u8"Оборудование",
         {
             {"T", u8"Трансформатор", 32, 48, {{16, 0}, {16, 48}}, Transformer},
             {"SB", u8"Секция шин", 48, 16, {{0, 8}, {48, 8}}, Busbar},
             {"LOAD", u8"Нагрузка", 16, 32, {{8, 0}}, Load},
             {"G", u8"Источник", 32, 32, {{16, 32, NodeSource}}, Source},
         }},
    };
}

// ---- Building -------------------------------------------------------------------

int AddMark(TMapMarks& marks, const std::string& key, const char8_t* name, const TDevice& d,
            const TDrawing& draw)
{
    const int index = marks.Add();
    TMapMark& mark = *marks.Get(index);
    mark.Values.SetValue(MarkKeyID, key);
    mark.Values.SetValue(MarkNameID, Cp1251(name));
    TPen pen(mark, d.Width, d.Height);
    draw(pen);
    return index;
}

// Templates stand 100 map units apart, one row per level, so that no terminal
// of one meets a terminal of another and node placement links nothing.
constexpr int32_t Spacing = 100;

void AddTemplate(TMapDocument& doc, TMapComms& level, int32_t x, int32_t y, const TDevice& d)
{
    const bool switching = static_cast<bool>(d.Off);
    const int on = AddMark(*doc.Marks, std::string(d.Key) + (switching ? "_ON" : ""),
                           switching ? d.OnName : d.Name, d, d.On);
    const int off =
        switching ? AddMark(*doc.Marks, std::string(d.Key) + "_OFF", d.OffName, d, d.Off) : -1;

    TMapComm& line = *level.Get(level.Add(0));
    line.Values.SetValue(CommKeyID, d.Key);
    line.Values.SetValue(CommNameID, Cp1251(d.Name));
    line.Color = Black;
    // The mark first: nodes added to a mark line are never merged, and node 0
    // (the origin, no terminal) takes no links.
    line.SetMark(on);
    line.AddNode(x, y);
    for (const TTerminal& t : d.Terminals) {
        const int k = line.AddNode(x + t.X, y + t.Y);
        line.GetNode(k)->Flags() |= uint8_t(NodeConducting | t.Extra);
    }
    // The origin carries nothing: a copy's node 0 may be linked to a line that
    // ends there, and it must not pass energy into the device.
    line.GetNode(0)->Flags() &= uint8_t(~NodeConducting);
    if (!switching)
        return;
    // Adding nodes dropped any states; they are stored now that the nodes stand.
    if (line.StoreState() != 0)
        throw std::runtime_error(std::string(d.Key) + ": state 0 not stored");
    line.SetMark(off);
    for (int k = 1; k < line.NodeCount(); ++k)
        line.GetNode(k)->Flags() &= uint8_t(~NodeConducting);
    if (line.StoreState() != 1)
        throw std::runtime_error(std::string(d.Key) + ": state 1 not stored");
    line.ApplyState(0);
}

void Build(TMapDocument& doc)
{
    const std::vector<TLevel> levels = Library();
    for (size_t l = 0; l < levels.size(); ++l) {
        TMapComms& level = *doc.ElementLibrary->Get(doc.ElementLibrary->Add());
        level.Values.SetValue(LevelKeyID, levels[l].Key);
        level.Values.SetValue(LevelNameID, Cp1251(levels[l].Name));
        const auto& devices = levels[l].Devices;
        for (size_t j = 0; j < devices.size(); ++j)
            AddTemplate(doc, level, int32_t(j) * Spacing, int32_t(l) * Spacing, devices[j]);
    }
}

// The library must hold no links (templates are placed one by one, their
// links would name lines of the library), and must read back as written.
void Verify(const TMapDocument& doc, const std::vector<uint8_t>& bytes)
{
    int links = 0;
    doc.ElementLibrary->ForEachNode([&](const TMapCommNode& n) { links += n.LinkCount(); });
    if (links != 0)
        throw std::runtime_error("the templates hold " + std::to_string(links) + " links");
    TMapDocument back;
    TFileBuffer in(bytes);
    if (ReadElementLibrary(back, in) != ElementLibraryOK)
        throw std::runtime_error("the library does not read back");
    TFileBuffer again;
    WriteElementLibrary(back, again);
    if (again.Bytes() != bytes)
        throw std::runtime_error("the library read back writes other bytes");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_element_library <output file>\n");
        return 1;
    }
    try {
        TMapDocument doc;
        Build(doc);
        const QString name = QString::fromLocal8Bit(argv[1]);
        std::string error;
        if (!SaveElementLibrary(doc, name, &error)) {
            std::fprintf(stderr, "make_element_library: %s\n",
                         FromCp1251(error).toLocal8Bit().constData());
            return 1;
        }
        // What reached the disk is what is checked.
        TFileBuffer written;
        if (!LoadBytesFromFile(name, written))
            throw std::runtime_error("the library file cannot be read back");
        Verify(doc, written.Bytes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_element_library: %s\n", e.what());
        return 1;
    }
    return 0;
}
