#include "map/MapComm.h"

#include "map/Chunk.h"

int TMapCommStatus::CurrentIndex() const
{
    const int n = Line->NodeCount();
    for (int s = 0; s < Count(); ++s) {
        const TCommState& state = States[s];
        if (static_cast<int>(state.NodeFlags.size()) != n)
            continue;
        bool match = true;
        for (int k = 0; k < n && match; ++k)
            match = ((state.NodeFlags[k] ^ Line->GetNode(k)->Flags()) & NodeStateBits) == 0;
        if (match)
            return s;
    }
    return -1;
}

int TMapCommStatus::Store(bool force)
{
    const int i = CurrentIndex();
    if (i >= 0 && !force) {
        States[i].MarkIndex = Line->MarkIndex;
        return i;
    }
    TCommState state;
    state.MarkIndex = Line->MarkIndex;
    state.NodeFlags.reserve(Line->NodeCount());
    for (int k = 0; k < Line->NodeCount(); ++k)
        state.NodeFlags.push_back(Line->GetNode(k)->FlagWord());
    States.push_back(std::move(state));
    return Count() - 1;
}

void TMapCommStatus::Delete(int index)
{
    if (index >= 0 && index < Count())
        States.erase(States.begin() + index);
}

void TMapCommStatus::Apply(int index)
{
    if (index < 0 || index >= Count())
        return;
    // SetMark may drop every state, this one with it.
    const TCommState state = States[index];
    Line->SetMark(state.MarkIndex);
    if (Line->MarkIndex != state.MarkIndex || state.MarkIndex < 0)
        return;
    const int n = std::min<int>(Line->NodeCount(), static_cast<int>(state.NodeFlags.size()));
    for (int k = 0; k < n; ++k) {
        uint8_t& flags = Line->GetNode(k)->Flags();
        flags = uint8_t((flags & ~NodeStateBits) | (state.NodeFlags[k] & NodeStateBits));
    }
}

int32_t TMapCommStatus::MarkIndex(int index) const
{
    return index >= 0 && index < Count() ? States[index].MarkIndex : -1;
}

uint32_t TMapCommStatus::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapCommStatus);
        w.U32(static_cast<uint32_t>(States.size()));
        for (const TCommState& state : States) {
            w.I32(state.MarkIndex);
            w.U32s(state.NodeFlags.data(), state.NodeFlags.size());
        }
        return w.Finish();
    });
}

uint32_t TMapCommStatus::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    States.clear();
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapCommStatus}, u8"коммутационных состояний"))
            return r.Finish();
        const uint32_t count = file.ReadU32();
        // A record holds one word per node of the line as it now stands.
        const uint64_t n = static_cast<uint64_t>(Line->NodeCount());
        file.CheckCount(count, 4 * n + 4);
        // Every record is appended and then read over whole, so nothing of
        // what a forced Store would put in it survives.
        States.reserve(count);
        for (uint32_t s = 0; s < count; ++s) {
            TCommState& state = States.emplace_back();
            state.NodeFlags.resize(n);
            state.MarkIndex = file.ReadI32();
            for (uint32_t& word : state.NodeFlags)
                word = file.ReadU32();
        }
        return r.Finish();
    });
}
