// Network levels and the level set.
#include "map/MapComm.h"

#include "map/Chunk.h"
#include "map/MapDocument.h"
#include "map/MapWindow.h"

#include <algorithm>
#include <new>

// ---- Level ---------------------------------------------------------------------

TMapComms::TMapComms(TMapCommLevels* levelSet, TMapPage* page)
    : LevelSet(levelSet)
    , Page(page)
    , Params(std::make_unique<TParams>())
    , Values(Params.get())
    , LineParams(std::make_unique<TParams>())
    , FLineIndex(std::make_unique<TLineIndex>(FLines))
{
    InitParams();
    InitLineParams();
}

TMapComms::~TMapComms()
{
    Destroying = true;
    // The index goes whole, not line by line.
    FLineIndex.reset();
    while (!FLines.empty())
        Delete(Count() - 1);
}

void TMapComms::InitParams()
{
    Params->InitParam(LevelKeyID, "LevelKey");
    Params->InitParam(LevelNameID, "LevelName");
    Values.CompleteValues();
}

void TMapComms::InitLineParams()
{
    LineParams->InitParam(CommKeyID, "ObjectKey");
    LineParams->InitParam(CommNameID, "ObjectName");
    LineParams->InitParam(CommCaptionID, "Caption");
}

TMapComm* TMapComms::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FLines[index].get();
}

std::pair<int, int> TMapComms::GetIndex(const TMapComm* line) const
{
    const int j = line && line->Level == this && line->FIndex >= 0 && line->FIndex < Count() &&
                          FLines[line->FIndex].get() == line
                      ? line->FIndex
                      : -1;
    return {FIndex, j};
}

int TMapComms::Add(int kind)
{
    auto line = std::make_unique<TMapComm>(LineParams.get(), LevelSet, this, Page, kind);
    line->FIndex = Count();
    line->CompleteValues();
    if (LevelSet)
        LevelSet->FLinkIndex.LineAdded(FIndex, line->FIndex, *line);
    FLines.push_back(std::move(line));
    LineChanged(*FLines.back());
    return Count() - 1;
}

int TMapComms::AddCopy(const TMapComm& source, int32_t x, int32_t y)
{
    const int index = Add(0);
    FLines[index]->CopyFrom(source, x, y);
    return index;
}

void TMapComms::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    const TMapDocument::TDeletion deletion(LevelSet ? LevelSet->FNoticeDocument : nullptr,
                                           *FLines[index]);
    if (!Destroying && LevelSet) {
        LevelSet->ChangeLinks(TLinkChange::RemoveToLine(FIndex, index));
        LevelSet->ChangeLinks(TLinkChange::ShiftLines(FIndex, index, -1));
    }
    if (FLineIndex) {
        FLineIndex->Remove(FLines[index].get());
        if (index + 1 < Count())
            FLineIndex->Renumbered();
    }
    // The line leaves the list only once it is gone, so that nothing sees a
    // half-changed list while its nodes let go of the indices.
    FLines[index].reset();
    FLines.erase(FLines.begin() + index);
    for (int j = index; j < Count(); ++j)
        FLines[j]->FIndex = j;
}

void TMapComms::LineChanged(TMapComm& line) const
{
    if (FLineIndex)
        FLineIndex->Touch(&line);
}

TLineIndex& TMapComms::ReadyIndex() const { return TLineIndex::Ready(FLineIndex, FLines); }

void TMapComms::ChangeLinks(const TLinkChange& change)
{
    for (auto& line : FLines)
        line->ChangeLinks(change);
}

TMapComm* TMapComms::CommAt(int32_t x, int32_t y) const
{
    if (!Visible)
        return nullptr;
    if (!PlainLineSearch) {
        try {
            const int found = ReadyIndex().Find(x, y, true);
            return found >= 0 ? FLines[size_t(found)].get() : nullptr;
        } catch (const std::bad_alloc&) {
            // Without the memory for the index the level is walked; the next
            // search builds the index anew.
            FLineIndex.reset();
        }
    }
    for (const auto& line : FLines)
        if (line->HitTest(x, y))
            return line.get();
    return nullptr;
}

uint32_t TMapComms::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapComms);
        w.U32(Visible ? 1 : 0);
        w.AddChild(Params->WriteToFile(file, w.Next()));
        w.AddChild(Values.WriteToFile(file, w.Next()));
        w.AddChild(LineParams->WriteToFile(file, w.Next()));
        for (const auto& line : FLines)
            w.AddChild(line->WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapComms::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    // The index is built anew from what is read, at the end.
    FLineIndex.reset();
    // Emptied from the back: each deletion then renumbers nothing behind it.
    while (!FLines.empty())
        Delete(Count() - 1);
    const uint32_t end = GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapComms}, u8"сетевого уровня"))
            return r.Finish();
        Visible = file.ReadU32() != 0;
        uint32_t p = r.Payload() + 4;
        if (r.Holds(p, u8"определений параметров уровня"))
            p = r.AfterChild(p, Params->ReadFromFile(file, p));
        if (r.Holds(p, u8"значений параметров уровня"))
            p = r.AfterChild(p, Values.ReadFromFile(file, p));
        InitParams();
        if (r.Holds(p, u8"определений параметров линий"))
            p = r.AfterChild(p, LineParams->ReadFromFile(file, p));
        InitLineParams();
        // Every line is completed with a value for every line definition.
        const uint64_t cost = ModelCost::MapComm + ModelCost::Value * uint64_t(LineParams->Count());
        ReadChildList(file, r, p, cost,
                      [&](uint32_t at) { return FLines[Add(0)]->ReadFromFile(file, at); });
        return r.Finish();
    });
    // The spatial index is built with the load, so that the first view drawn
    // or line searched does not wait for it; without the memory for it, the
    // first query builds it.
    try {
        ReadyIndex();
    } catch (const std::bad_alloc&) {
        FLineIndex.reset();
    }
    return end;
}

// ---- Level set ------------------------------------------------------------------------

TMapCommLevels::TMapCommLevels(TMapMarks* marks, TMapPage* page)
    : MarkLibrary(marks)
    , Page(page)
    , FNoticeDocument(page ? page->Document : nullptr)
{
}

TMapCommLevels::~TMapCommLevels()
{
    // The set goes whole, with both its indices: no link is renumbered or
    // dropped, and no node leaves the indices, one at a time.
    FTearingDown = true;
    while (!FLevels.empty())
        Delete(Count() - 1);
}

TMapComms* TMapCommLevels::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FLevels[index].get();
}

int TMapCommLevels::IndexOf(const TMapComms* level) const
{
    if (level && level->LevelSet == this && level->FIndex >= 0 && level->FIndex < Count() &&
        FLevels[level->FIndex].get() == level)
        return level->FIndex;
    return -1;
}

void TMapCommLevels::RenumberLevels(int from)
{
    for (int l = std::max(from, 0); l < Count(); ++l)
        FLevels[l]->FIndex = l;
}

void TMapCommLevels::RefreshLayersEdit() { RefreshMapLayersEdit(); }

int TMapCommLevels::Add()
{
    FLevels.push_back(std::make_unique<TMapComms>(this, Page));
    RenumberLevels(Count() - 1);
    RefreshLayersEdit();
    return Count() - 1;
}

void TMapCommLevels::Insert(int index)
{
    if (index < 0 || index > Count())
        return;
    ChangeLinks(TLinkChange::ShiftLevels(index, +1));
    FLevels.insert(FLevels.begin() + index, std::make_unique<TMapComms>(this, Page));
    RenumberLevels(index);
    RefreshLayersEdit();
}

void TMapCommLevels::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    const TMapDocument::TDeletion deletion(FNoticeDocument, *FLevels[index]);
    if (!FTearingDown) {
        ChangeLinks(TLinkChange::RemoveToLevel(index));
        ChangeLinks(TLinkChange::ShiftLevels(index, -1));
    }
    FLevels[index].reset();
    FLevels.erase(FLevels.begin() + index);
    RenumberLevels(index);
    RefreshLayersEdit();
}

template <class F>
void TMapCommLevels::ForEachHolder(int32_t level, int32_t line, F&& f)
{
    const std::vector<TMapCommNode*>* holders = FLinkIndex.Holders(level, line);
    if (!holders || holders->empty())
        return;
    // The holders change while their links go; work on a copy, each holder once.
    std::vector<TMapCommNode*> nodes(*holders);
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    for (TMapCommNode* n : nodes)
        f(*n);
}

void TMapCommLevels::ChangeLinks(const TLinkChange& change)
{
    if (!PlainNodeSearch && change.IntoOneLine()) {
        ForEachHolder(change.Key[0], change.Key[1],
                      [&](TMapCommNode& n) { n.ChangeLinks(change); });
        return;
    }
    for (auto& level : FLevels)
        level->ChangeLinks(change);
}

void TMapCommLevels::ShiftLayerRefs(int32_t layer, int32_t replacement, int32_t low, int32_t high,
                                    int32_t delta)
{
    ForEachNode([&](TMapCommNode& n) {
        if (n.LayerIndex == layer) {
            n.LayerIndex = replacement;
            if (replacement == -1)
                n.ObjectIndex = -1;
        } else if (low <= n.LayerIndex && n.LayerIndex <= high) {
            n.LayerIndex += delta;
        }
    });
}

void TMapCommLevels::ShiftObjectRefs(int32_t layer, int32_t object, int32_t replacement,
                                     int32_t low, int32_t high, int32_t delta)
{
    ForEachNode([&](TMapCommNode& n) {
        if (n.LayerIndex != layer)
            return;
        if (n.ObjectIndex == object) {
            n.ObjectIndex = replacement;
            if (replacement == -1)
                n.LayerIndex = -1;
        } else if (low <= n.ObjectIndex && n.ObjectIndex <= high) {
            n.ObjectIndex += delta;
        }
    });
}

uint32_t TMapCommLevels::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapCommLevels);
        for (const auto& level : FLevels)
            w.AddChild(level->WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapCommLevels::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    while (!FLevels.empty())
        Delete(0);
    FNodeIndex.HoldBack();
    const uint32_t end = GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapCommLevels}, u8"набора сетевых уровней"))
            return r.Finish();
        ReadChildList(file, r, r.Payload(), ModelCost::MapComms,
                      [&](uint32_t at) { return FLevels[Add()]->ReadFromFile(file, at); });
        return r.Finish();
    });
    try {
        FNodeIndex.EnterHeld(*this);
    } catch (...) {
        // Without the memory for the index the nodes not entered yet stay out
        // of it (nothing placed later links to them); the load says so.
        MarkReadFailure(file);
    }
    return end;
}
