#pragma once
// A map page: an ordered stack of layers of map objects (layer 0 lies lowest),
// the network levels of the page, the view it is shown through (viewport,
// view origin, zoom, grid) and its geographic reference.

#include "map/MapComm.h"
#include "map/MapGeography.h"
#include "map/MapObjects.h"
#include "map/Params.h"
#include "platform/DeviceContext.h"

#include <QImage>

#include <memory>
#include <vector>

class TMapDocument;
class TMapWindow;

// Fixed page definitions.
enum : int32_t { PageKeyID = 0, PageNameID = 1, PageAdjustmentXID = 2, PageAdjustmentYID = 3 };

// The background picture of a page (not stored in the map file). The library
// fills the bitmap nowhere; an application may load it.
struct TBMP {
    int32_t X = 0, Y = 0;  // map point of the picture's top-left corner
    int32_t Scale = 100;   // picture pixels per 100 map units
    bool Visible = true;
    QImage Bitmap;  // empty: nothing is drawn
    // The picture's drawing surface.
    QImage& GetHandle() { return Bitmap; }
};

// The compass rose: drawn in the bottom-right corner of every view while set.
extern bool ShowCompassRose;
// Its five polylines of 13, 4, 12, 5 and 8 points, pixels from the corner at
// (view width - 52, view height - 52).
extern const TPoint CompassRosePoints[42];

// The selection frame, map units; drawn only when x1 differs from x2 and y1 from y2.
struct TSelectionRect {
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

class TMapPage : public TMapGeography {
public:
    explicit TMapPage(TMapDocument* document);
    ~TMapPage();
    TMapPage(const TMapPage&) = delete;
    TMapPage& operator=(const TMapPage&) = delete;

    // The current layer; -1 none. Written directly by the converter and the
    // layers editor; no layer operation changes it.
    int CurrentLayerIndex = -1;
    // The page's network levels, on the document's marks library. Gone only
    // while the page is being destroyed.
    std::unique_ptr<TMapCommLevels> Levels;
    TBrushSpec BackBrush{TBrushStyle::Solid, 0x7F7F7F};
    TSelectionRect SelectionRect;
    bool SelectionNoHandles = false;
    // The window the page paints into; none draws nothing.
    TMapWindow* Window = nullptr;
    // The viewport in the window, pixels.
    int32_t ViewTop = 0, ViewLeft = 0, ViewWidth = 0, ViewHeight = 0;
    // Visible size in map units: viewport size * 100 / zoom.
    int32_t ExtentWidth = 0, ExtentHeight = 0;
    // Zoom in percent; 100 = one map unit per pixel.
    int32_t ScalePercent = 100;
    // Distance of grid lines in map units; 0 or less = no grid.
    int32_t GridStep = 100;
    // Low byte non-zero: grid lines are labelled; bits 8-15: 1 geographic
    // labels, 0 distance labels.
    int32_t GridFlags = 0x102;
    // Background picture, drawn under the layers.
    TBMP Picture;
    std::unique_ptr<TParams> Params;
    TObjectParam Values;     // 0 PageKey, 1 PageName, 2 Adjustment X, 3 Adjustment Y
    TMapDocument* Document;  // not owned

    int LayerCount() const { return static_cast<int>(FLayers.size()); }
    // Appends a new empty layer; returns its index.
    int AddLayer();
    // Ignored unless 0 <= index <= LayerCount.
    void InsertLayer(int index);
    // -1 when the layer is not on the page.
    int IndexOfLayer(const TMapObjects* layer) const;
    void DeleteLayer(int index);
    // Swap the layer with the next (up: drawn later, on top) or previous one;
    // return its new index, or the index unchanged when it cannot move.
    int MoveLayerUp(int index);
    int MoveLayerDown(int index);
    TMapObjects* CurrentLayer() const { return GetLayer(CurrentLayerIndex); }
    // None outside 0..LayerCount-1.
    TMapObjects* GetLayer(int index) const;

    void SetWindow(TMapWindow* window, int32_t top, int32_t left, int32_t width, int32_t height);
    // 0 gives zoom 100 and an extent equal to the viewport.
    void SetScale(int32_t percent);
    int32_t Scale() const { return ScalePercent; }
    // Bounding box of every object and network line of the page, the origin included.
    void GetExtent(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;

    void InitParams();

    // Has the window show the page; nothing without a window.
    void Paint();
    // Draws the content for the view whose top-left map point is the origin
    // into (0, 0, width, height) of the context at the page's zoom: background,
    // picture, visible layers (rebuilding their Drawn lists), levels and the
    // selection frame (map/PageRender.cpp).
    void Render(TDeviceContext& dc, int64_t originX, int64_t originY, int width, int height);
    // The whole view as the window shows it, into a context of ViewWidth x
    // ViewHeight pixels: Render at the page's offset, the grid with its
    // labels and the compass rose. Window bindings call it.
    void PaintView(TDeviceContext& dc);
    // Grid labels: a distance (kilometres and metres), a latitude, a longitude
    // on the parallel through y.
    std::string FormatDistance(int32_t v) const;
    std::string FormatLatitude(int32_t y) const;
    std::string FormatLongitude(int32_t x, int32_t y) const;

    // Chunk 0x00060002 (0x00060001 without the geographic offsets is read too):
    // i32 EarthRadius, i32 UnitScale, f32 LatitudeOffset, f32 LongitudeOffset,
    // the definitions, the values, u32 layer count, the layers, the levels.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    // Reads into a page the page list has just added.
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    void Init();

    std::vector<std::unique_ptr<TMapObjects>> FLayers;
};
