#include "map/Params.h"

#include "map/Chunk.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

// ---- TParam ---------------------------------------------------------------

TParam::TParam(int32_t id, std::string name, int32_t type, const std::string& defaultText)
    : ID(id)
    , Type(type)
    , Name(std::move(name))
{
    SetDefault(defaultText);
}

void TParam::SetDefault(const std::string& text)
{
    Default = text;
    DefaultSize = text.empty() ? 0 : static_cast<int32_t>(text.size() + 1);
}

uint32_t TParam::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::Param);
        w.I32(ID);
        w.I32(Type);
        w.U8(Flag);
        w.Text(Name, true);
        if (DefaultSize > 0) {
            w.Text(Default, true);
        } else {
            w.U32(0);
        }
        return w.Finish();
    });
}

uint32_t TParam::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::Param}, u8"определения параметра")) {
            ID = file.ReadI32();
            Type = file.ReadI32();
            Flag = file.ReadU8();
            Name = ReadChunkText(file, true);
            const uint32_t d = file.ReadU32();
            if (d > 0)
                SetDefault(ReadChunkChars(file, d, true));
        }
        return r.Finish();
    });
}

// ---- TParams --------------------------------------------------------------

TParam* TParams::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FList[index].get();
}

TParam* TParams::ByID(int32_t id) const
{
    if (id >= 0 && id < Count() && FList[id]->ID == id)
        return FList[id].get();
    for (const auto& p : FList)
        if (p->ID == id)
            return p.get();
    return nullptr;
}

int TParams::Add(int32_t id, const std::string& name, int32_t type, const std::string& defaultText)
{
    FList.push_back(std::make_unique<TParam>(id, name, type, defaultText));
    return Count() - 1;
}

void TParams::Delete(int index)
{
    CheckListIndex(index, Count());
    FList.erase(FList.begin() + index);
}

void TParams::InitParam(int32_t id, const std::string& name, int32_t type)
{
    if (!ByID(id))
        Add(id, name, type, std::string());
}

uint32_t TParams::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::Params);
        for (const auto& p : FList)
            w.AddChild(p->WriteToFile(file, w.Next()));
        return w.Finish();
    });
}

uint32_t TParams::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    Clear();
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::Params}, u8"определений параметров")) {
            ReadChildList(file, r, r.Payload(), ModelCost::Param, [&](uint32_t p) {
                // A placeholder that a child chunk of another type leaves as it is.
                Add(0xFFFFFF, std::string(), 0, std::string());
                return FList.back()->ReadFromFile(file, p);
            });
        }
        return r.Finish();
    });
}

// ---- TObjectParam ---------------------------------------------------------

namespace {

bool IsKnownType(int32_t type) { return type >= ParamInteger && type <= ParamInteger2; }
bool IsInteger(int32_t type) { return type == ParamInteger || type == ParamInteger2; }

}  // namespace

int32_t TParamValue::Size() const
{
    return Type == ParamText ? static_cast<int32_t>(Text.size() + 1) : 4;
}

TParamValue* TObjectParam::Find(int32_t id)
{
    for (auto& v : FList)
        if (v.ID == id)
            return &v;
    return nullptr;
}

const TParamValue* TObjectParam::Find(int32_t id) const
{
    return const_cast<TObjectParam*>(this)->Find(id);
}

void TObjectParam::Assign(TParamValue& value, const std::string& text)
{
    if (IsInteger(value.Type)) {
        int n = 0;
        if (text.empty())
            value.Number = 0;
        else if (TryStrToInt(text, n))
            value.Number = static_cast<uint32_t>(n);
    } else if (value.Type == ParamFloat) {
        double d = 0;
        if (text.empty()) {
            value.Number = std::bit_cast<uint32_t>(0.0f);
        } else if (TryStrToFloat(text, d) && std::fabs(d) <= FLT_MAX) {
            // A number beyond the single-precision range does not convert either.
            value.Number = std::bit_cast<uint32_t>(static_cast<float>(d));
        }
    } else if (value.Type == ParamText) {
        value.Text = text;
    }
}

int TObjectParam::AddValue(int32_t id, const std::string& text)
{
    const TParam* def = Params ? Params->ByID(id) : nullptr;
    if (!def || !IsKnownType(def->Type))
        return -1;
    TParamValue value;
    value.ID = id;
    value.Type = def->Type;
    Assign(value, text);
    FList.push_back(std::move(value));
    return Count() - 1;
}

void TObjectParam::SetValue(int32_t id, const std::string& text)
{
    if (TParamValue* v = Find(id))
        Assign(*v, text);
}

static std::string TextOf(const TParamValue& v)
{
    if (IsInteger(v.Type))
        return IntToStr(static_cast<int32_t>(v.Number));
    if (v.Type == ParamFloat)
        return FloatToStr(std::bit_cast<float>(v.Number));
    if (v.Type == ParamText)
        return v.Text;
    return std::string();
}

void TObjectParam::SetValueAt(int index, const std::string& text)
{
    CheckListIndex(index, Count());
    Assign(FList[size_t(index)], text);
}

std::string TObjectParam::GetValue(int32_t id) const
{
    const TParamValue* v = Find(id);
    return v ? TextOf(*v) : std::string();
}

std::string TObjectParam::ValueText(int index) const
{
    CheckListIndex(index, Count());
    return TextOf(FList[size_t(index)]);
}

std::string TObjectParam::GetValueByName(const std::string& name) const
{
    if (!Params)
        return std::string();
    for (int i = 0; i < Params->Count(); ++i)
        if (Params->Get(i)->Name == name)
            return GetValue(Params->Get(i)->ID);
    return std::string();
}

std::string TObjectParam::GetName(int32_t id) const
{
    if (!Find(id) || !Params)
        return std::string();
    const TParam* def = Params->ByID(id);
    return def ? def->Name : std::string();
}

int32_t TObjectParam::GetID(int index) const
{
    CheckListIndex(index, Count());
    return FList[index].ID;
}

const TParamValue& TObjectParam::Value(int index) const
{
    CheckListIndex(index, Count());
    return FList[index];
}

void TObjectParam::DeleteValue(int index)
{
    CheckListIndex(index, Count());
    FList.erase(FList.begin() + index);
}

void TObjectParam::CompleteValues()
{
    if (!Params)
        return;
    // One allocation of the size the values will have, not one per doubling.
    if (FList.capacity() < size_t(Params->Count()))
        FList.reserve(size_t(Params->Count()));
    for (int i = 0; i < Params->Count(); ++i) {
        const int32_t id = Params->Get(i)->ID;
        if (!Find(id))
            AddValue(id, std::string());
    }
}

uint32_t TObjectParam::WriteToFile(TFileBuffer& file, uint32_t offset) const
{
    return GuardWrite([&] {
        TChunkWriter w(file, offset, ChunkTag::ObjectParam);
        for (const auto& v : FList) {
            w.I32(v.ID);
            if (v.Type == ParamText) {
                w.Text(v.Text, true);
            } else {
                w.U32(4);
                w.U32(v.Number);
            }
        }
        return w.Finish();
    });
}

uint32_t TObjectParam::ReadFromFile(TFileBuffer& file, uint32_t offset)
{
    FList.clear();
    // Room for a value of every definition, which the completion after reading gives.
    if (Params && FList.capacity() < size_t(Params->Count()))
        FList.reserve(size_t(Params->Count()));
    return GuardRead(file, [&] {
        TChunkReader r(file, offset);
        if (r.Expect({ChunkTag::ObjectParam}, u8"значений параметров")) {
            while (file.Position() < r.End()) {
                const uint64_t at = file.Position();
                const int32_t id = file.ReadI32();
                const uint32_t size = file.ReadU32();
                file.CheckCount(size, 1);
                const TParam* def = Params ? Params->ByID(id) : nullptr;
                // A value without a known definition ends the values; those
                // before it stay.
                if (!def || !IsKnownType(def->Type))
                    throw EReadError(at, Cp1251(def ? u8"значение параметра неизвестного типа "
                                                    : u8"значение параметра без определения ") +
                                             std::to_string(id));
                if (def->Type == ParamText) {
                    // As AddValue, without copying the text.
                    TParamValue value;
                    value.ID = id;
                    value.Type = ParamText;
                    value.Text = ReadChunkChars(file, size, true);
                    FList.push_back(std::move(value));
                } else {
                    // A number has 4 bytes; a stored size other than 4 gives the
                    // bytes that are there, zero-padded, and skips the rest.
                    uint8_t bytes[4] = {0, 0, 0, 0};
                    const uint64_t start = file.Position();
                    file.ReadBytes(bytes, size < 4 ? size : 4);
                    file.Seek(start + size);
                    AddValue(id, std::string());
                    FList.back().Number = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                          uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
                }
            }
        }
        return r.Finish();
    });
}
