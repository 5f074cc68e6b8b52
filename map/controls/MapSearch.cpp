#include "map/controls/MapSearch.h"

#include "map/MapObject.h"
#include "map/MapObjects.h"
#include "map/MapPage.h"
#include "platform/Cp1251.h"

namespace {

// Whether the object's value with the id holds the needle: a text is searched
// in place, a number by its text (as GetValue gives it); none holds nothing.
bool ValueHolds(const TMapObject& object, int32_t id, std::string_view needle)
{
    const TObjectParam& values = object.Values;
    for (int i = 0; i < values.Count(); ++i) {
        const TParamValue& value = values.Value(i);
        if (value.ID != id)
            continue;
        if (value.Type == ParamText)
            return ContainsLowered(value.Text, needle);
        return ContainsLowered(values.GetValue(id), needle);
    }
    return false;
}

bool Matches(const TMapObject& object, std::string_view needle)
{
    return ValueHolds(object, ObjectNameID, needle) || ValueHolds(object, ObjectCaptionID, needle);
}

}  // namespace

bool ContainsLowered(std::string_view text, std::string_view needle)
{
    if (needle.empty() || needle.size() > text.size())
        return false;
    const size_t last = text.size() - needle.size();
    const unsigned char first = static_cast<unsigned char>(needle[0]);
    for (size_t i = 0; i <= last; ++i) {
        if (AnsiLowerChar(static_cast<unsigned char>(text[i])) != first)
            continue;
        size_t j = 1;
        while (j < needle.size() && AnsiLowerChar(static_cast<unsigned char>(text[i + j])) ==
                                        static_cast<unsigned char>(needle[j]))
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

std::vector<TMapObject*> FindMapObjects(const TMapPage& page, int layerChoice,
                                        std::string_view loweredText)
{
    std::vector<TMapObject*> found;
    if (layerChoice < 0 || loweredText.empty())
        return found;
    const int from = layerChoice == 0 ? 0 : layerChoice - 1;
    const int to = layerChoice == 0 ? page.LayerCount() : layerChoice;
    for (int l = from; l < to; ++l) {
        const TMapObjects* layer = page.GetLayer(l);
        if (!layer)
            continue;
        for (int i = 0; i < layer->Count(); ++i) {
            TMapObject* object = layer->Get(i);
            if (Matches(*object, loweredText))
                found.push_back(object);
        }
    }
    return found;
}

std::string ResultName(const TMapObject& object)
{
    std::string name = object.Values.GetValue(ObjectNameID);
    return name.empty() ? object.Values.GetValue(ObjectCaptionID) : name;
}
