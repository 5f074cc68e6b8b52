#include "map/MapPage.h"

#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapWindow.h"
#include "map/ViewTransform.h"
#include "platform/Cp1251.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <bit>

TMapPage::TMapPage(TMapDocument* document)
    : Params(std::make_unique<TParams>())
    , Values(Params.get())
    , Document(document)
{
    EarthRadius = DefaultEarthRadius;
    UnitScale = 100;
    Init();
}

void TMapPage::Init()
{
    FLayers.clear();
    CurrentLayerIndex = -1;
    LatitudeOffset = 0.0f;
    LongitudeOffset = 0.0f;
    Levels = std::make_unique<TMapCommLevels>(Document ? Document->Marks.get() : nullptr, this);
    BackBrush = TBrushSpec{TBrushStyle::Solid, 0x7F7F7F};
    Window = nullptr;
    ViewTop = ViewLeft = ViewWidth = ViewHeight = 0;
    OffsetX = OffsetY = 0;
    ExtentWidth = ExtentHeight = 0;
    ScalePercent = 100;
    GridStep = 100;
    GridFlags = 0x102;
    Picture = TBMP();
    InitParams();
    Values.SetValue(PageNameID, "New page");
    InitHalfCircumference(true);
    SelectionRect = TSelectionRect{};
    SelectionNoHandles = false;
}

TMapPage::~TMapPage()
{
    // The levels go first: the layers then leave without fixing node references.
    Levels.reset();
    Picture = TBMP();
    // The page's deletion has told its layers already. They go in their
    // order, with no list moved after each one and the layers editor
    // refreshed once: a page of many layers closes in time linear in them.
    for (auto& layer : FLayers)
        layer.reset();
    FLayers.clear();
    RefreshMapLayersEdit();
}

void TMapPage::InitParams()
{
    Params->InitParam(PageKeyID, "PageKey");
    Params->InitParam(PageNameID, "PageName");
    Params->InitParam(PageAdjustmentXID, "Adjustment X", ParamInteger);
    Params->InitParam(PageAdjustmentYID, "Adjustment Y", ParamInteger);
    Values.CompleteValues();
}

// ---- Layers -------------------------------------------------------------------

TMapObjects* TMapPage::GetLayer(int index) const
{
    if (index < 0 || index >= LayerCount())
        return nullptr;
    return FLayers[index].get();
}

int TMapPage::IndexOfLayer(const TMapObjects* layer) const
{
    for (int i = 0; i < LayerCount(); ++i)
        if (FLayers[i].get() == layer)
            return i;
    return -1;
}

int TMapPage::AddLayer()
{
    FLayers.push_back(std::make_unique<TMapObjects>(Document, this));
    RefreshMapLayersEdit();
    return LayerCount() - 1;
}

void TMapPage::InsertLayer(int index)
{
    if (index < 0 || index > LayerCount())
        return;
    if (Levels)
        Levels->ShiftLayerRefs(-1, -1, index, LayerCount() - 1, +1);
    FLayers.insert(FLayers.begin() + index, std::make_unique<TMapObjects>(Document, this));
    RefreshMapLayersEdit();
}

void TMapPage::DeleteLayer(int index)
{
    if (index >= 0 && index < LayerCount()) {
        const TMapDocument::TDeletion deletion(Document, *FLayers[index]);
        if (Levels)
            Levels->ShiftLayerRefs(index, -1, index + 1, LayerCount() - 1, -1);
        // Destroyed before it leaves the list: nothing meets a half-changed list.
        FLayers[index].reset();
        FLayers.erase(FLayers.begin() + index);
    }
    RefreshMapLayersEdit();
}

int TMapPage::MoveLayerUp(int index)
{
    if (index < 0 || index > LayerCount() - 2)
        return index;
    if (Levels)
        Levels->ShiftLayerRefs(index, index + 1, index + 1, index + 1, -1);
    std::swap(FLayers[index], FLayers[index + 1]);
    RefreshMapLayersEdit();
    return index + 1;
}

int TMapPage::MoveLayerDown(int index)
{
    if (index < 1 || index > LayerCount() - 1)
        return index;
    if (Levels)
        Levels->ShiftLayerRefs(index, index - 1, index - 1, index - 1, +1);
    std::swap(FLayers[index], FLayers[index - 1]);
    RefreshMapLayersEdit();
    return index - 1;
}

// ---- View ------------------------------------------------------------------------

void TMapPage::SetWindow(TMapWindow* window, int32_t top, int32_t left, int32_t width,
                         int32_t height)
{
    Window = window;
    ViewTop = top;
    ViewLeft = left;
    ViewWidth = width;
    ViewHeight = height;
    SetScale(ScalePercent);
}

void TMapPage::SetScale(int32_t percent)
{
    if (percent == 0) {
        ScalePercent = 100;
        ExtentWidth = ViewWidth;
        ExtentHeight = ViewHeight;
        return;
    }
    ScalePercent = percent;
    const TViewTransform view(OffsetX, OffsetY, percent);
    ExtentWidth = ClampToInt32(view.ToMapLength(ViewWidth));
    ExtentHeight = ClampToInt32(view.ToMapLength(ViewHeight));
}

void TMapPage::GetExtent(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    const auto widen = [&](int32_t ox, int32_t oy, int32_t ow, int32_t oh) {
        left = std::min<int64_t>(left, ox);
        top = std::min<int64_t>(top, oy);
        right = std::max<int64_t>(right, int64_t(ox) + ow);
        bottom = std::max<int64_t>(bottom, int64_t(oy) + oh);
    };
    for (const auto& layer : FLayers) {
        if (layer->Count() > 0) {
            const TMapObject& o = *layer->Get(0);
            left = o.X;
            top = o.Y;
            right = int64_t(o.X) + o.Width;
            bottom = int64_t(o.Y) + o.Height;
            break;
        }
    }
    for (const auto& layer : FLayers)
        for (int i = 0; i < layer->Count(); ++i) {
            const TMapObject& o = *layer->Get(i);
            widen(o.X, o.Y, o.Width, o.Height);
        }
    if (Levels)
        for (int l = 0; l < Levels->Count(); ++l) {
            const TMapComms& level = *Levels->Get(l);
            for (int j = 0; j < level.Count(); ++j) {
                const TMapComm& line = *level.Get(j);
                widen(line.X, line.Y, line.Width, line.Height);
            }
        }
    x = ClampToInt32(left);
    y = ClampToInt32(top);
    width = ClampToInt32(right - left);
    height = ClampToInt32(bottom - top);
}

void TMapPage::Paint()
{
    if (Window)
        Window->PaintPage(*this);
}

// ---- Chunk ------------------------------------------------------------------------

uint32_t TMapPage::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapPage);
        w.I32(EarthRadius);
        w.I32(UnitScale);
        w.U32(std::bit_cast<uint32_t>(LatitudeOffset));
        w.U32(std::bit_cast<uint32_t>(LongitudeOffset));
        w.AddChild(Params->WriteToFile(file, w.Next()));
        w.AddChild(Values.WriteToFile(file, w.Next()));
        w.U32(static_cast<uint32_t>(FLayers.size()));
        for (const auto& layer : FLayers)
            w.AddChild(layer->WriteToFile(file, w.Next()));
        w.AddChild(Levels->WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapPage::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapPage, ChunkTag::MapPageV1}, u8"страницы"))
            return r.Finish();
        EarthRadius = file.ReadI32();
        UnitScale = file.ReadI32();
        InitHalfCircumference(false);
        uint32_t p = r.Payload() + 8;
        if (r.Tag() == ChunkTag::MapPage) {
            LatitudeOffset = std::bit_cast<float>(file.ReadU32());
            LongitudeOffset = std::bit_cast<float>(file.ReadU32());
            p += 8;
        }
        if (r.Holds(p, u8"определений параметров страницы"))
            p = r.AfterChild(p, Params->ReadFromFile(file, p));
        if (r.Holds(p, u8"значений параметров страницы"))
            p = r.AfterChild(p, Values.ReadFromFile(file, p));
        InitParams();
        if (uint64_t(p) + 4 > r.End()) {
            file.MarkDamaged(p, Cp1251(u8"страница кончается раньше числа слоёв"));
            return r.Finish();
        }
        file.Seek(p);
        const uint32_t count = file.ReadU32();
        p += 4;
        // The count is not trusted: the layers end at the end of the chunk or
        // at the first chunk that is no layer (the level set, which is then
        // still read as the level set).
        p = ReadChildRun(file, r, p, count, {ChunkTag::MapObjects}, ModelCost::MapObjects,
                         u8"слои страницы", [&](uint32_t at) {
                             CurrentLayerIndex = AddLayer();
                             return FLayers.back()->ReadFromFile(file, at);
                         });
        if (r.Holds(p, u8"набора сетевых уровней"))
            p = r.AfterChild(p, Levels->ReadFromFile(file, p));
        return r.Finish();
    });
}
