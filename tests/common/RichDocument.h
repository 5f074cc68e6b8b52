#pragma once
// A document that uses every part of the map file: objects of every kind,
// network lines with links and stored states, marks, the element library,
// script data and several pages.

#include "map/MapDocument.h"
#include "platform/Cp1251.h"

#include <memory>

inline std::unique_ptr<TMapDocument> MakeRichDocument()
{
    auto doc = std::make_unique<TMapDocument>();
    doc->Values.SetValue(DocMapNameID, Cp1251(u8"Подстанция 110/10"));
    doc->Values.SetValue(DocScaleID, "500");

    TMapMark& mark = *doc->Marks->Get(doc->Marks->Add());
    mark.AddPrimitive(MarkRectangle, 0, 0, 16, 16, 0, 0, 0, 0, 0, 0xFFFFFF, 1);
    mark.AddPrimitive(MarkLine, 0, 8, 16, 8, 0, 0, 0, 0, 0, -1, 2);
    TMapMark& open = *doc->Marks->Get(doc->Marks->Add());
    open.AddPrimitive(MarkLine, 0, 8, 14, 0, 0, 0, 0, 0, 0, -1, 2);
    // Named: a load names unnamed marks "Mark_<index>".
    mark.Values.SetValue(MarkNameID, "Closed");
    open.Values.SetValue(MarkNameID, "Open");

    // Library layer: a pattern raster and a polygon that references point at.
    TMapObject& pattern = *doc->LibraryLayer->Get(doc->LibraryLayer->Add(ObjectRaster));
    pattern.SetSize(8, 8);
    pattern.Bits[0] = 0xAA000000u;
    TMapObject& shape = *doc->LibraryLayer->Get(doc->LibraryLayer->Add(ObjectPolygon));
    for (auto [x, y] : {std::pair(0, 0), {20, 0}, {10, 20}})
        shape.AddPoint(x, y);

    // Element library: a switch with two states.
    TMapComms& lib = *doc->ElementLibrary->Get(doc->ElementLibrary->Add());
    lib.Values.SetValue(LevelNameID, Cp1251(u8"Аппараты"));
    TMapComm& sw = *lib.Get(lib.Add(0));
    sw.SetMark(0);
    sw.AddNode(0, 8);
    sw.AddNode(16, 8);
    sw.StoreState();
    sw.GetNode(1)->Flags() &= ~NodeConducting;
    sw.SetMark(1);
    sw.StoreState();
    sw.ApplyState(0);
    sw.Values.SetValue(CommNameID, Cp1251(u8"Выключатель"));

    for (int p = 0; p < 3; ++p) {
        TMapPage& page = *doc->Pages->Get(doc->Pages->Add());
        page.Values.SetValue(PageNameID, "Page " + std::to_string(p));
        page.Values.SetValue(PageAdjustmentXID, "12");
        page.LatitudeOffset = 55.75f;
        page.LongitudeOffset = 37.5f;
        if (p == 2)
            continue;  // an empty page
        TMapObjects& layer = *page.GetLayer(page.AddLayer());
        layer.Values.SetValue(LayerNameID, Cp1251(u8"Здания"));
        TMapObject& poly = *layer.Get(layer.Add(ObjectPolygon));
        for (auto [x, y] : {std::pair(0, 0), {400, 0}, {400, 300}, {0, 300}})
            poly.AddPoint(x, y);
        poly.SetColor(0x00C0C0C0);
        poly.LibraryIndex = 0;
        poly.Values.SetValue(ObjectCaptionID, Cp1251(u8"ТП-12"));
        TMapObject& wire = *layer.Get(layer.Add(ObjectPolygon));
        wire.AddPoint(0, 500);
        wire.AddPoint(300, 520);
        wire.LineWidth() = 3;
        TMapObject& ref = *layer.Get(layer.Add(ObjectReference));
        ref.SetX(50);
        ref.SetY(60);
        ref.SetLibraryIndex(1);
        TMapObject& markObject = *layer.Get(layer.Add(ObjectMark));
        markObject.Marks->Add();
        markObject.Marks->Get(0)->AddPrimitive(MarkEllipse, 0, 0, 10, 10, 0, 0, 0, 0, 0xFF, 0xFF,
                                               1);
        markObject.Marks->Get(0)->Values.SetValue(MarkNameID, "Dot");
        markObject.MarkIndex = 0;
        TMapObject& raster = *layer.Get(layer.Add(ObjectRaster));
        raster.SetSize(16, 2);
        raster.Bits[1] = 0x0F0F0000u;
        layer.Insert(0, ObjectPolygon);  // a background below everything
        page.AddLayer();
        page.GetLayer(1)->Visible = false;

        TMapComms& level = *page.Levels->Get(page.Levels->Add());
        level.Values.SetValue(LevelNameID, "10 kV");
        TMapComm& bus = *level.Get(level.Add(0));
        bus.AddNode(0, 100);
        bus.AddNode(200, 100);
        bus.SetLineWidth(4);
        bus.Color = 0x000000FF;
        bus.Label().FontSize = 12;
        bus.Values.SetValue(CommCaptionID, Cp1251(u8"Шина 1"));
        level.AddCopy(sw, 200, 92);
        TMapComm& feeder = *level.Get(level.Add(0));
        feeder.AddNode(216, 100);
        feeder.AddNode(216, 400);
        feeder.GetNode(1)->Flags() |= NodeCoupled;
        feeder.GetNode(1)->LayerIndex = 0;
        feeder.GetNode(1)->ObjectIndex = 1;
        feeder.GetNode(0)->AddLink(0, 0, 0, 2);  // a link type made only by files
        TMapComms& low = *page.Levels->Get(page.Levels->Add());
        low.Visible = false;
        TMapComm& src = *low.Get(low.Add(0));
        src.AddNode(0, 100);  // meets the bus across levels
        src.GetNode(0)->Flags() |= NodeSource;
    }
    doc->Pages->SetCurrent(1);

    TMapMenus& menus = doc->ScriptData->Menus;
    TMapMenu& menu = *menus.Get(menus.Add());
    menu.Name = Cp1251(u8"Сервис");
    TMapMenuItem& item = *menu.Get(menu.Add("Trace"));
    item.Text1 = "t1";
    item.SetPixel(3, 4, 0x00FF00);
    item.Get(item.Add("Sub"))->Text4 = "x";
    TMapFunctions& fns = doc->ScriptData->Functions;
    fns.Get(fns.Add("OnOpen"))->Text1 = "begin end";
    return doc;
}

inline std::vector<uint8_t> MapBytes(const TMapDocument& doc)
{
    TFileBuffer f;
    doc.WriteMap(f);
    return f.Bytes();
}
