#include "converter/OvrenaTable.h"

#include "map/Chunk.h"
#include "platform/Exceptions.h"

#include <utility>

namespace {

// The smallest row record: two empty texts (their lengths) and six integers.
constexpr uint64_t MinRowRecordSize = 4 + 4 + 6 * 4;

void WriteText(TFileBuffer& file, const std::string& text)
{
    if (text.size() > UINT32_MAX)
        throw EWriteError("Text too long for the correspondence table");
    file.WriteU32(static_cast<uint32_t>(text.size()));
    file.WriteBytes(text.data(), text.size());
}

}  // namespace

// ---- TOvrenaRec -------------------------------------------------------------

TOvrenaRec::TOvrenaRec(std::string typeName, std::string keyText, int32_t orientation,
                       int32_t scale)
    : TypeName(std::move(typeName))
    , KeyText(std::move(keyText))
    , Orientation(orientation)
    , Scale(scale)
{
}

bool TOvrenaRec::Matches(const std::string& typeName, const std::string& keyText,
                         int32_t orientation, int32_t scale) const
{
    // Byte for byte: no case folding, no trimming.
    return Orientation == orientation && Scale == scale && TypeName == typeName &&
           KeyText == keyText;
}

void TOvrenaRec::WriteToFile(TFileBuffer& file) const
{
    WriteText(file, TypeName);
    WriteText(file, KeyText);
    file.WriteI32(Orientation);
    file.WriteI32(Scale);
    file.WriteI32(OffsetX);
    file.WriteI32(OffsetY);
    file.WriteI32(ObjectIndex);
    file.WriteI32(LibraryIndex);
}

void TOvrenaRec::ReadFromFile(TFileBuffer& file)
{
    // Read whole before anything is assigned, so a record that does not fit
    // leaves the row as it was.
    std::string typeName = ReadChunkText(file, false);
    std::string keyText = ReadChunkText(file, false);
    int32_t v[6];
    for (int32_t& x : v)
        x = file.ReadI32();
    TypeName = std::move(typeName);
    KeyText = std::move(keyText);
    Orientation = v[0];
    Scale = v[1];
    OffsetX = v[2];
    OffsetY = v[3];
    ObjectIndex = v[4];
    LibraryIndex = v[5];
}

// ---- TOvrenaList ------------------------------------------------------------

TOvrenaRec* TOvrenaList::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FList[static_cast<size_t>(index)].get();
}

void TOvrenaList::Add(const std::string& typeName, const std::string& keyText, int32_t orientation,
                      int32_t scale)
{
    if (IndexOf(typeName, keyText, orientation, scale) != -1)
        return;
    FList.push_back(std::make_unique<TOvrenaRec>(typeName, keyText, orientation, scale));
}

void TOvrenaList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    FList.erase(FList.begin() + index);
}

int TOvrenaList::IndexOf(const std::string& typeName, const std::string& keyText,
                         int32_t orientation, int32_t scale) const
{
    for (int i = 0; i < Count(); ++i)
        if (FList[static_cast<size_t>(i)]->Matches(typeName, keyText, orientation, scale))
            return i;
    return -1;
}

void TOvrenaList::WriteToFile(TFileBuffer& file) const
{
    file.WriteU32(static_cast<uint32_t>(FList.size()));
    for (const auto& row : FList)
        row->WriteToFile(file);
}

void TOvrenaList::ReadFromFile(TFileBuffer& file)
{
    const uint32_t count = file.ReadU32();
    // Every record takes at least MinRowRecordSize bytes, so a count the rest
    // of the file cannot hold fails here, before anything is reserved.
    file.CheckCount(count, MinRowRecordSize);
    std::vector<std::unique_ptr<TOvrenaRec>> rows;
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto row = std::make_unique<TOvrenaRec>(std::string(), std::string(), 0, 0);
        row->ReadFromFile(file);
        rows.push_back(std::move(row));
    }
    // Only a whole section joins the table.
    FList.reserve(FList.size() + rows.size());
    for (auto& row : rows)
        FList.push_back(std::move(row));
}
