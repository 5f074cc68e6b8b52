#pragma once
// The conversion of page 0 of a schematic into the map document: polygons,
// rectangles and lines become map objects, network elements become network
// lines, other types become placed copies of element-library templates; then
// the caption pass and the background rectangle. Also the element-type
// collection that fills the correspondence table when a schematic is opened.
// No widgets: the main window's commands call these and repaint the map.
//
// Errors (a failed call into the schematic model, a colour or width text that
// is no integer) stop the conversion with their exception; the document keeps
// what was converted up to that element.

#include "platform/DeviceContext.h"

#include <cstdint>
#include <functional>
#include <string>

class ISDEDocument;
class Params;
class SDEObject2;
class SDEObjects2;
class TConversionSettings;
class TMapDocument;

// The width and height in pixels of a caption text (code page 1251) in the
// caption font of the given height.
using TMeasureText =
    std::function<void(int& width, int& height, int fontHeight, const std::string& text)>;

class TConversion {
public:
    // measure: the caption boxes' measuring; the caption font's when empty.
    TConversion(TMapDocument& document, TConversionSettings& settings, TMeasureText measure = {});

    // Every conversion writes into this document.
    TMapDocument& MapDocument;
    TConversionSettings& Settings;
    // The colour of schematic page 0, taken at the start of each conversion;
    // it colours the background and answers "авто" and "прозрачный".
    TColorRef PageColor = 0;

    // Empties the document and converts page 0 of the schematic into one new
    // page with one layer and one network level, captions and background.
    void Convert(const ISDEDocument& schematic);
    void ConvertObjects(const SDEObjects2& elements);
    // The caption objects of every label and text, at any depth.
    void ConvertLabels(const SDEObjects2& elements);
    // Adds a correspondence row for every element type and orientation that
    // the built-in rules do not take, at any depth.
    void CollectTypes(const SDEObjects2& elements);

    // The colour of a colour name, or of an integer text (top byte cleared);
    // EConvertError for anything else.
    TColorRef ColorByName(const std::string& text) const;

private:
    void ConvertPolygon(const SDEObject2& e);
    void ConvertRectangle(const SDEObject2& e);
    void ConvertLine(const SDEObject2& e);
    void ConvertNetworkLine(const SDEObject2& e, const std::string& type);
    void InsertBusTaps(const SDEObject2& e, class TMapComm& line);
    void PlaceTemplate(const SDEObject2& e, const std::string& type);
    void ConvertLabel(const SDEObject2& e, bool isLabel);

    TMeasureText FMeasure;
};

// The index of the parameter with that exact name (1251), from index 1 up to
// Count-1 (index 0 is the element's name); -1 when none.
int FindParamIndex(const Params& params, const std::string& name);
