#include "map/MapDocument.h"

#include "map/Chunk.h"
#include "map/MapWindow.h"
#include "platform/Exceptions.h"

#include <algorithm>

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
    {
        const TMapDocument::TDeletion deletion(Document, *FList[index]);
        FList[index].reset();
    }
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
    // The libraries have no page to reach the document through.
    LibraryLayer->FNoticeDocument = this;
    ElementLibrary->FNoticeDocument = this;
    InitParams();
    Values.SetValue(DocMapNameID, "New map");
    Values.SetValue(DocAutorID, "Undefined");
}

TMapDocument::~TMapDocument()
{
    TellContentDeleting();
    const TQuiet quiet(this);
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

// ---- Listeners -------------------------------------------------------------------

void TMapDocument::AddListener(TMapDocumentListener* listener)
{
    if (listener && std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
        FListeners.push_back(listener);
}

void TMapDocument::RemoveListener(TMapDocumentListener* listener)
{
    const auto at = std::find(FListeners.begin(), FListeners.end(), listener);
    if (!listener || at == FListeners.end())
        return;
    // Inside a notice the list is being walked: the place is emptied and the
    // list closed up when the outermost notice ends.
    if (FTelling > 0)
        *at = nullptr;
    else
        FListeners.erase(at);
}

template <class F>
void TMapDocument::Tell(F&& notice)
{
    struct TWalk {
        TMapDocument& Document;
        explicit TWalk(TMapDocument& document) : Document(document) { ++Document.FTelling; }
        ~TWalk()
        {
            if (--Document.FTelling == 0)
                std::erase(Document.FListeners, nullptr);
        }
    } walk(*this);
    // Those added inside the notice are told from the next one on.
    const size_t count = FListeners.size();
    for (size_t i = 0; i < count; ++i)
        if (TMapDocumentListener* listener = FListeners[i])
            notice(*listener);
}

template <class List>
void TMapDocument::TellEach(List& list)
{
    for (int i = 0; i < list.Count(); ++i)
        TellDeleting(*list.Get(i));
}

void TMapDocument::TellDeleting(TMapPage& page)
{
    if (!Telling())
        return;
    Tell([&](TMapDocumentListener& l) { l.PageDeleting(*this, page); });
    for (int i = 0; i < page.LayerCount(); ++i)
        TellDeleting(*page.GetLayer(i));
    if (page.Levels)
        TellEach(*page.Levels);
}

void TMapDocument::TellDeleting(TMapObjects& layer)
{
    if (!Telling())
        return;
    Tell([&](TMapDocumentListener& l) { l.LayerDeleting(*this, layer); });
    TellEach(layer);
}

void TMapDocument::TellDeleting(TMapObject& object)
{
    if (Telling())
        Tell([&](TMapDocumentListener& l) { l.ObjectDeleting(*this, object); });
}

void TMapDocument::TellDeleting(TMapComms& level)
{
    if (!Telling())
        return;
    Tell([&](TMapDocumentListener& l) { l.LevelDeleting(*this, level); });
    TellEach(level);
}

void TMapDocument::TellDeleting(TMapComm& line)
{
    if (Telling())
        Tell([&](TMapDocumentListener& l) { l.LineDeleting(*this, line); });
}

void TMapDocument::TellContentDeleting()
{
    if (!Telling())
        return;
    Tell([&](TMapDocumentListener& l) { l.ContentDeleting(*this); });
    TellEach(*Pages);
    TellEach(*ElementLibrary);
    TellDeleting(*LibraryLayer);
}
