#include "map/MapScript.h"

#include "map/Chunk.h"
#include "platform/Cp1251.h"

namespace {

// The smallest child: a bare chunk header.
constexpr uint64_t MinChildSize = 8;

bool InIcon(int x, int y) { return x >= 0 && x < 16 && y >= 0 && y < 16; }

template <class T>
T* At(const std::vector<std::unique_ptr<T>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[index].get();
}

template <class T>
void EraseAt(std::vector<std::unique_ptr<T>>& list, int index)
{
    if (index >= 0 && index < static_cast<int>(list.size()))
        list.erase(list.begin() + index);
}

template <class T>
void WriteCounted(TFileBuffer& file, TChunkWriter& w, const std::vector<std::unique_ptr<T>>& list)
{
    w.U32(static_cast<uint32_t>(list.size()));
    for (const auto& child : list)
        w.AddChild(child->WriteToFile(file, w.Next()));
}

// A u32 count and that many child chunks from the file's position on, each
// read into a new element appended to the list (a chunk of another type too:
// nothing follows the run in its chunk, so the elements after it are kept).
// A count that cannot fit in the chunk throws before anything is allocated; a
// child that fails leaves what it read and the list goes on after its chunk;
// the list stops at the end of the chunk, which is damage when the count
// promised more.
template <class T, class Read>
void ReadCounted(TFileBuffer& file, TChunkReader& r, std::vector<std::unique_ptr<T>>& list,
                 uint64_t cost, const char8_t* what, Read&& read)
{
    const uint32_t count = file.ReadU32();
    file.CheckCount(count, MinChildSize);
    list.reserve(count);
    ReadChildRun(file, r, static_cast<uint32_t>(file.Position()), count, {}, cost, what,
                 [&](uint32_t p) {
                     list.push_back(std::make_unique<T>());
                     return read(*list.back(), p);
                 });
}

}  // namespace

// ---- TMapMenuItem ---------------------------------------------------------

int TMapMenuItem::Add(const std::string& text)
{
    FItems.push_back(std::make_unique<TMapMenuItem>(text));
    return Count() - 1;
}

void TMapMenuItem::Delete(int index) { EraseAt(FItems, index); }

TMapMenuItem* TMapMenuItem::Get(int index) const { return At(FItems, index); }

uint32_t TMapMenuItem::GetPixel(int x, int y) const
{
    if (!Icon || !InIcon(x, y))
        return 0;
    return (*Icon)[16 * x + y];
}

void TMapMenuItem::SetPixel(int x, int y, uint32_t colour)
{
    if (!InIcon(x, y))
        return;
    if (!Icon)
        Icon = std::make_unique<TMapIcon>();  // all pixels 0
    (*Icon)[16 * x + y] = colour;
}

uint32_t TMapMenuItem::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapMenuItem);
        w.I32(Reserved);
        // The stored order of the texts is not their numbering.
        w.Text(Text2, false);
        w.Text(Text3, false);
        w.Text(Text1, false);
        w.Text(Text4, false);
        w.U8(Icon ? 1 : 0);
        if (Icon)
            w.U32s(Icon->data(), Icon->size());
        WriteCounted(file, w, FItems);
        return w.Finish();
    });
}

uint32_t TMapMenuItem::ReadAt(TFileBuffer& file, uint32_t offset, int depth)
{
    FItems.clear();
    Icon.reset();
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (!r.Expect({ChunkTag::MapMenuItem}, u8"пункта меню"))
            return r.Finish();
        Reserved = file.ReadI32();
        Text2 = ReadChunkText(file, false);
        Text3 = ReadChunkText(file, false);
        Text1 = ReadChunkText(file, false);
        Text4 = ReadChunkText(file, false);
        if (file.ReadU8() & 1) {
            auto icon = std::make_unique<TMapIcon>();
            for (uint32_t& colour : *icon)
                colour = file.ReadU32();
            Icon = std::move(icon);
        }
        if (depth < MaxMenuItemDepth) {
            ReadCounted(
                file, r, FItems, ModelCost::MapMenuItem, u8"пункты меню",
                [&](TMapMenuItem& item, uint32_t p) { return item.ReadAt(file, p, depth + 1); });
        } else {
            // Sub-items would nest deeper than a reader follows: skipped as damage.
            const uint64_t at = file.Position();
            if (file.ReadU32() > 0)
                file.MarkDamaged(at, Cp1251(u8"пункты меню вложены глубже ") +
                                         std::to_string(MaxMenuItemDepth) + Cp1251(u8" уровней"));
        }
        return r.Finish();
    });
}

// ---- TMapMenu -------------------------------------------------------------

int TMapMenu::Add(const std::string& text)
{
    FItems.push_back(std::make_unique<TMapMenuItem>(text));
    return Count() - 1;
}

void TMapMenu::Delete(int index) { EraseAt(FItems, index); }

TMapMenuItem* TMapMenu::Get(int index) const { return At(FItems, index); }

uint32_t TMapMenu::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapMenu);
        w.Text(Name, false);
        WriteCounted(file, w, FItems);
        return w.Finish();
    });
}

uint32_t TMapMenu::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    Clear();
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::MapMenu}, u8"меню")) {
            Name = ReadChunkText(file, false);
            ReadCounted(file, r, FItems, ModelCost::MapMenuItem, u8"пункты меню",
                        [&](TMapMenuItem& item, uint32_t p) { return item.ReadAt(file, p, 1); });
        }
        return r.Finish();
    });
}

// ---- TMapMenus ------------------------------------------------------------

int TMapMenus::Add()
{
    FList.push_back(std::make_unique<TMapMenu>());
    return Count() - 1;
}

void TMapMenus::Delete(int index) { EraseAt(FList, index); }

TMapMenu* TMapMenus::Get(int index) const { return At(FList, index); }

uint32_t TMapMenus::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapMenus);
        WriteCounted(file, w, FList);
        return w.Finish();
    });
}

uint32_t TMapMenus::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    Clear();
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::MapMenus}, u8"списка меню")) {
            ReadCounted(file, r, FList, ModelCost::MapMenu, u8"меню",
                        [&](TMapMenu& menu, uint32_t p) { return menu.ReadFromFile(file, p); });
        }
        return r.Finish();
    });
}

// ---- TMapFunction ---------------------------------------------------------

uint32_t TMapFunction::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapFunction);
        w.Text(Name, false);
        w.Text(Text1, false);
        w.Text(Text2, false);
        return w.Finish();
    });
}

uint32_t TMapFunction::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::MapFunction}, u8"функции")) {
            Name = ReadChunkText(file, false);
            Text1 = ReadChunkText(file, false);
            Text2 = ReadChunkText(file, false);
        }
        return r.Finish();
    });
}

// ---- TMapFunctions --------------------------------------------------------

int TMapFunctions::IndexOf(const std::string& name) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i]->Name == name)
            return static_cast<int>(i);
    return -1;
}

int TMapFunctions::Add(const std::string& name)
{
    if (IndexOf(name) >= 0)
        return -1;
    FList.push_back(std::make_unique<TMapFunction>(name));
    return Count() - 1;
}

void TMapFunctions::Delete(int index) { EraseAt(FList, index); }

TMapFunction* TMapFunctions::Get(int index) const { return At(FList, index); }

uint32_t TMapFunctions::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapFunctions);
        w.I32(Reserved);
        WriteCounted(file, w, FList);
        return w.Finish();
    });
}

uint32_t TMapFunctions::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    Clear();
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::MapFunctions}, u8"списка функций")) {
            Reserved = file.ReadI32();
            // Appended as read, not through Add: repeated names stay.
            ReadCounted(
                file, r, FList, ModelCost::MapFunction, u8"функции",
                [&](TMapFunction& function, uint32_t p) { return function.ReadFromFile(file, p); });
        }
        return r.Finish();
    });
}

// ---- TMapScriptData -------------------------------------------------------

uint32_t TMapScriptData::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::MapScriptData);
        w.AddChild(Menus.WriteToFile(file, w.Next()));
        w.AddChild(Functions.WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TMapScriptData::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::MapScriptData}, u8"данных сценариев")) {
            // Replaced even when a part is missing.
            Menus.Clear();
            Functions.Clear();
            uint32_t p = r.Payload();
            if (r.Holds(p, u8"списка меню")) {
                p = r.AfterChild(p, Menus.ReadFromFile(file, p));
                if (r.Holds(p, u8"списка функций"))
                    r.AfterChild(p, Functions.ReadFromFile(file, p));
            }
        }
        return r.Finish();
    });
}
