#include "map/MapDocument.h"

#include "map/Chunk.h"
#include "map/MapWindow.h"
#include "platform/Exceptions.h"

// ---- Pages --------------------------------------------------------------------

TMapPages::~TMapPages()
{
    while (!FList.empty())
        Delete(0);
}

TMapPage* TMapPages::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FList[index].get();
}

int TMapPages::Add()
{
    auto page = std::make_unique<TMapPage>(Document);
    page->SetWindow(Window, ViewTop, ViewLeft, ViewWidth, ViewHeight);
    FList.push_back(std::move(page));
    SetCurrent(Count() - 1);
    return CurrentIndex;
}

void TMapPages::Delete(int index)
{
    CheckListIndex(index, Count());
    if (Document && Document->Listener)
        Document->Listener->PageDeleting(*Document, *FList[index]);
    FList[index].reset();
    FList.erase(FList.begin() + index);
    SetCurrent(index - 1);
}

void TMapPages::SetWindow(TMapWindow* window, int32_t top, int32_t left, int32_t width,
                          int32_t height)
{
    Window = window;
    ViewTop = top;
    ViewLeft = left;
    ViewWidth = width;
    ViewHeight = height;
    for (auto& page : FList)
        page->SetWindow(window, top, left, width, height);
}

void TMapPages::SetCurrent(int index)
{
    if (index < -1 || index >= Count())
        return;
    CurrentIndex = index;
    if (index == -1) {
        ShowPageInMapLayersEdit(nullptr);
        return;
    }
    if (!FHoldPaint)
        FList[index]->Paint();
    ShowPageInMapLayersEdit(FList[index].get());
}

uint32_t TMapPages::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapPages);
        for (const auto& page : FList)
            w.AddChild(page->WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapPages::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    while (!FList.empty())
        Delete(0);
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapPages}, u8"списка страниц"))
            return r.Finish();
        ReadChildList(file, r, r.Payload(), ModelCost::MapPage, [&](uint32_t at) {
            Add();
            return FList.back()->ReadFromFile(file, at);
        });
        return r.Finish();
    });
}

// ---- Document --------------------------------------------------------------------

TMapDocument::TMapDocument()
    : LibraryLayer(std::make_unique<TMapObjects>(nullptr, nullptr))
    , Marks(std::make_unique<TMapMarks>())
    , ElementLibrary(std::make_unique<TMapCommLevels>(Marks.get(), nullptr))
    , Pages(std::make_unique<TMapPages>(this))
    , Params(std::make_unique<TParams>())
    , Values(Params.get())
    , ScriptData(std::make_unique<TMapScriptData>())
{
    InitParams();
    Values.SetValue(DocMapNameID, "New map");
    Values.SetValue(DocAutorID, "Undefined");
}

TMapDocument::~TMapDocument()
{
    if (Listener)
        Listener->ContentDeleting(*this);
    LibraryLayer.reset();
    Pages.reset();
    // The element library draws on the marks, which go after it.
    ElementLibrary.reset();
    Marks.reset();
    ScriptData.reset();
}

void TMapDocument::InitParams()
{
    Params->InitParam(DocMapNameID, "Map name");
    Params->InitParam(DocAutorID, "Autor");
    Params->InitParam(DocScaleID, "Scale", ParamInteger);
    Values.CompleteValues();
}

void TMapDocument::SetWindow(TMapWindow* window, int32_t top, int32_t left, int32_t width,
                             int32_t height)
{
    Pages->SetWindow(window, top, left, width, height);
}
