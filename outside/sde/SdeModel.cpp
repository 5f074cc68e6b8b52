#include "outside/sde/SdeModel.h"

#include "outside/sde/SchematicLoader.h"
#include "platform/Cp1251.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {

// " (всего 3)": the valid range of an index in a message.
std::string OfCount(int count) { return Cp1251(u8" (всего ") + IntToStr(count) + ")"; }

// The element a parameter collection belongs to, by its first parameter "имя".
std::string OwnerOf(const std::vector<Param>& list)
{
    if (list.empty() || list.front().Value.isEmpty())
        return Cp1251(u8" у элемента без id");
    return Cp1251(u8" у элемента с id ") + SchematicQuote(list.front().Value);
}

}  // namespace

const Param& Params::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw ESDEError(Cp1251(u8"Нет параметра с индексом ") + IntToStr(index) + OwnerOf(FList) +
                        OfCount(Count()));
    return FList[index];
}

const Param& Params::Item(const QString& name) const
{
    for (const Param& p : FList)
        if (p.Name == name)
            return p;
    throw ESDEError(Cp1251(u8"Нет параметра ") + SchematicQuote(name) + OwnerOf(FList));
}

const SDEObject2& SDEObjects2::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw ESDEError(Cp1251(u8"Нет элемента схемы с индексом ") + IntToStr(index) +
                        OfCount(Count()));
    return *FList[index];
}

const SDEObject2& Node2::Item(int index) const
{
    if (index < 1 || index > Count())
        throw ESDEError(Cp1251(u8"Нет элемента с номером ") + IntToStr(index) +
                        Cp1251(u8" в узле связи") + OfCount(Count()));
    return *FList[index - 1];
}

const Node2& Nodes2::Item(int index) const
{
    if (index < 1 || index > Count())
        throw ESDEError(Cp1251(u8"Нет узла связи с номером ") + IntToStr(index) + OfCount(Count()));
    return FList[index - 1];
}

const TSchematicPoint& SDEObject2::Point(int index) const
{
    if (index < 0) {
        std::string owner = SchematicQuote(FTypeName);
        if (!FId.isEmpty())
            owner += Cp1251(u8" с id ") + SchematicQuote(FId);
        throw ESDEError(Cp1251(u8"Отрицательный индекс точки (") + IntToStr(index) +
                        Cp1251(u8") у элемента ") + owner);
    }
    if (index == 0 || FVertices.empty())
        return FInsertion;
    // Past the last vertex the last one repeats: the converter's vertex walks
    // stop at the first vertex equal to its predecessor.
    const size_t k = std::min(static_cast<size_t>(index), FVertices.size());
    return FVertices[k - 1];
}

double SDEObject2::X(int index) const { return Point(index).X; }

double SDEObject2::Y(int index) const { return Point(index).Y; }

const SDEPage& SDEPages::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw ESDEError(Cp1251(u8"Нет страницы схемы с индексом ") + IntToStr(index) +
                        OfCount(Count()));
    return *FList[index];
}
