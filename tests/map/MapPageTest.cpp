#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapWindow.h"
#include "platform/Exceptions.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Records what the model shows the layers editor.
struct TEditorProbe : TMapLayersView {
    TMapPage* Shown = nullptr;
    int Calls = 0;
    TEditorProbe() { MapLayersEdit = this; }
    ~TEditorProbe() override { MapLayersEdit = nullptr; }
    TMapPage* ShownPage() const override { return Shown; }
    void SetPage(TMapPage* page) override
    {
        Shown = page;
        ++Calls;
    }
};

}  // namespace

TEST(MapPage, NewPage)
{
    TMapDocument doc;
    TMapPage page(&doc);
    EXPECT_EQ(page.HalfCircumference, 2001518720);
    EXPECT_EQ(page.Values.GetValue(PageNameID), "New page");
    EXPECT_EQ(page.Params->ByID(PageAdjustmentXID)->Type, ParamInteger);
    EXPECT_EQ(page.Params->ByID(PageAdjustmentYID)->Name, "Adjustment Y");
    EXPECT_EQ(page.Levels->Count(), 0);
    EXPECT_EQ(page.Levels->Marks(), doc.Marks.get());
    EXPECT_EQ(page.LayerCount(), 0);
    EXPECT_EQ(page.CurrentLayerIndex, -1);
    EXPECT_EQ(page.CurrentLayer(), nullptr);
    EXPECT_EQ(page.BackBrush.Color, 0x7F7F7Fu);
    EXPECT_EQ(page.GridFlags, 0x102);
}

TEST(MapPage, ScaleAndExtent)
{
    TMapDocument doc;
    TMapPage page(&doc);
    page.SetWindow(nullptr, 0, 0, 400, 300);
    page.SetScale(50);
    EXPECT_EQ(std::pair(page.ExtentWidth, page.ExtentHeight), std::pair(800, 600));
    page.SetScale(0);
    EXPECT_EQ(page.Scale(), 100);
    EXPECT_EQ(std::pair(page.ExtentWidth, page.ExtentHeight), std::pair(400, 300));

    int32_t x, y, w, h;
    page.GetExtent(x, y, w, h);
    EXPECT_EQ(std::tuple(x, y, w, h), std::tuple(0, 0, 0, 0));
    TMapComms& level = *page.Levels->Get(page.Levels->Add());
    TMapComm& line = *level.Get(level.Add(0));
    line.AddNode(100, 100);
    line.AddNode(200, 150);
    page.GetExtent(x, y, w, h);
    EXPECT_EQ(std::tuple(x, y, w, h), std::tuple(0, 0, 200, 150));  // the origin is included
    // The first object seeds the box; then everything widens it.
    TMapObjects& layer = *page.GetLayer(page.AddLayer());
    TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
    o.AddPoint(-50, 120);
    o.AddPoint(-10, 130);
    page.GetExtent(x, y, w, h);
    EXPECT_EQ(std::tuple(x, y, w, h), std::tuple(-50, 100, 250, 50));
}

TEST(MapPage, LayerOperationsRefreshTheLayersEditor)
{
    TEditorProbe editor;
    TMapDocument doc;
    TMapPage page(&doc);
    editor.Shown = &page;
    for (int i = 0; i < 3; ++i)
        page.AddLayer();
    EXPECT_EQ(editor.Calls, 3);
    TMapObjects* second = page.GetLayer(1);
    page.CurrentLayerIndex = 2;
    EXPECT_EQ(page.MoveLayerUp(2), 2);  // the last layer cannot move up
    EXPECT_EQ(page.MoveLayerDown(0), 0);
    EXPECT_EQ(editor.Calls, 3);  // and nothing is refreshed
    EXPECT_EQ(page.MoveLayerUp(1), 2);
    EXPECT_EQ(page.GetLayer(2), second);
    EXPECT_EQ(page.MoveLayerDown(2), 1);
    EXPECT_EQ(page.IndexOfLayer(second), 1);
    EXPECT_EQ(editor.Calls, 5);
    page.DeleteLayer(7);  // outside the list: refreshed all the same
    EXPECT_EQ(editor.Calls, 6);
    page.InsertLayer(4);  // outside 0..count: nothing
    EXPECT_EQ(page.LayerCount(), 3);
    page.DeleteLayer(2);
    EXPECT_EQ(page.CurrentLayerIndex, 2);  // unchanged; it now names no layer
    EXPECT_EQ(page.CurrentLayer(), nullptr);
    EXPECT_EQ(editor.Shown, &page);
}

TEST(MapPage, ChunkOfBothVersions)
{
    TMapDocument doc;
    TMapPage page(&doc);
    page.EarthRadius = 637000000;
    page.UnitScale = 50;
    page.LatitudeOffset = 55.5f;
    page.LongitudeOffset = -3.25f;
    page.Values.SetValue(PageAdjustmentXID, "-7");
    page.AddLayer();
    page.GetLayer(page.AddLayer())->Values.SetValue(LayerNameID, "Top");
    page.Levels->Add();
    const auto bytes = Written(page);

    TMapPage back(&doc);
    TFileBuffer f(bytes);
    EXPECT_EQ(back.ReadFromFile(f, 0), bytes.size());
    EXPECT_FALSE(f.Damaged());
    EXPECT_EQ(Written(back), bytes);
    EXPECT_EQ(back.CurrentLayerIndex, 1);  // the last layer read
    EXPECT_EQ(back.HalfCircumference, int32_t(float(637000000 * 3.14159265358979323846)));

    // Version 1 has no geographic offsets: they read as 0 and the page is
    // written back as version 2.
    const auto v1 = WithoutField(bytes, 16, 8, 1);
    TMapPage old(&doc);
    TFileBuffer g(v1);
    EXPECT_EQ(old.ReadFromFile(g, 0), v1.size());
    EXPECT_EQ(old.LatitudeOffset, 0.0f);
    EXPECT_EQ(old.LayerCount(), 2);
    EXPECT_EQ(old.Levels->Count(), 1);
    auto expected = bytes;
    for (int k = 16; k < 24; ++k)
        expected[k] = 0;
    EXPECT_EQ(Written(old), expected);

    // A layer count the chunk cannot hold adds no layer past the chunk's end.
    auto damaged = bytes;
    const size_t countAt = 24 + Written(*page.Params).size() + Written(page.Values).size();
    damaged[countAt] = 0xFF;
    damaged[countAt + 1] = 0xFF;
    TMapPage hostile(&doc);
    TFileBuffer h(damaged);
    EXPECT_EQ(hostile.ReadFromFile(h, 0), bytes.size());
    EXPECT_TRUE(h.Damaged());
    EXPECT_LE(hostile.LayerCount(), 3);
}

TEST(MapPages, AddDeleteAndTheCurrentPage)
{
    TEditorProbe editor;
    TImageWindow window;
    TMapDocument doc;
    EXPECT_EQ(doc.Pages->CurrentIndex, -1);
    doc.SetWindow(&window, 0, 0, 400, 300);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(doc.Pages->Add(), i);
    TMapPage& last = *doc.Pages->Get(2);
    EXPECT_EQ(std::pair(last.ViewWidth, last.ViewHeight), std::pair(400, 300));
    EXPECT_EQ(std::pair(last.ExtentWidth, last.ExtentHeight), std::pair(400, 300));
    EXPECT_EQ(last.Window, &window);
    EXPECT_EQ(window.PaintCount, 3);  // each new page is painted as it becomes current
    EXPECT_EQ(window.Image.size(), QSize(400, 300));
    EXPECT_EQ(editor.Shown, &last);

    doc.Pages->SetCurrent(3);
    doc.Pages->SetCurrent(-2);
    EXPECT_EQ(doc.Pages->CurrentIndex, 2);
    EXPECT_THROW(doc.Pages->Delete(3), EListError);
    EXPECT_EQ(doc.Pages->Count(), 3);

    doc.Pages->Delete(1);
    EXPECT_EQ(doc.Pages->CurrentIndex, 0);  // the page before the deleted one
    doc.Pages->Delete(1);
    EXPECT_EQ(doc.Pages->CurrentIndex, 0);
    doc.Pages->Add();
    doc.Pages->Delete(0);
    EXPECT_EQ(doc.Pages->CurrentIndex, -1);  // page 0 leaves none, pages remain
    EXPECT_EQ(doc.Pages->Count(), 1);
    EXPECT_EQ(editor.Shown, nullptr);

    // A pages chunk of length 0: no page, none current.
    const auto empty = TLeBytes().Chunk(ChunkTag::MapPages, TLeBytes()).Bytes();
    TFileBuffer f(empty);
    EXPECT_EQ(doc.Pages->ReadFromFile(f, 0), empty.size());
    EXPECT_EQ(doc.Pages->Count(), 0);
    EXPECT_EQ(doc.Pages->CurrentIndex, -1);
}

TEST(MapDocument, NewDocument)
{
    TMapDocument doc;
    EXPECT_EQ(doc.Pages->Count(), 0);
    EXPECT_EQ(doc.Values.GetValue(DocMapNameID), "New map");
    EXPECT_EQ(doc.Values.GetValue(DocAutorID), "Undefined");
    EXPECT_TRUE(doc.Values.HasValue(DocScaleID));
    EXPECT_EQ(doc.Values.GetValue(DocScaleID), "0");
    EXPECT_EQ(doc.Params->ByID(DocAutorID)->Name, "Autor");
    EXPECT_EQ(doc.Params->ByID(DocScaleID)->Type, ParamInteger);
    EXPECT_EQ(doc.ElementLibrary->Count(), 0);
    EXPECT_EQ(doc.ElementLibrary->Page, nullptr);
    EXPECT_EQ(doc.Marks->Count(), 0);
    EXPECT_EQ(doc.LibraryLayer->Count(), 0);
}

TEST(MapDocument, ListenerIsToldBeforePagesAndContentGo)
{
    struct TProbe : TMapDocumentListener {
        std::vector<std::string> Events;
        void PageDeleting(TMapDocument&, TMapPage& page) override
        {
            // The page is still whole when the notice comes.
            Events.push_back("page " + page.Values.GetValue(PageNameID));
        }
        void ContentDeleting(TMapDocument& doc) override
        {
            Events.push_back("content " + std::to_string(doc.Pages->Count()));
        }
    } probe;
    auto doc = std::make_unique<TMapDocument>();
    doc->AddListener(&probe);
    doc->Pages->Get(doc->Pages->Add())->Values.SetValue(PageNameID, "A");
    doc->Pages->Get(doc->Pages->Add())->Values.SetValue(PageNameID, "B");
    TFileBuffer saved;
    doc->WriteMap(saved);
    doc->Pages->Delete(0);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"page A"}));
    probe.Events.clear();
    EXPECT_EQ(doc->ReadMap(saved), MapFileOK);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"content 1", "page B"}));
    probe.Events.clear();
    doc.reset();
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"content 2", "page A", "page B"}));
}
