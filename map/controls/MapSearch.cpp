/*
 * Finds map objects by a case-insensitive substring of their name or caption. FindMapObjects walks
 * the chosen layers and asks Matches about each object, which compares through ContainsLowered;
 * ResultName then gives the text for a hit. The needle must be lower-cased beforehand, because
 * only the searched text is folded here.
 */
#include "map/controls/MapSearch.h"

#include "map/MapObject.h"
#include "map/MapObjects.h"
#include "map/MapPage.h"
#include "platform/Cp1251.h"

namespace {

// Whether the object's name (value 1) or caption (value 2) holds the needle:
// a text is searched in place, a number by its text (as GetValue gives it).
// Only the first value of each id counts.
bool Matches(const TMapObject& object, std::string_view needle)
{
    const TObjectParam& values = object.Values;
    bool seenName = false, seenCaption = false;
    for (int i = 0; i < values.Count() && !(seenName && seenCaption); ++i) {
        const TParamValue& value = values.Value(i);
        bool& seen = value.ID == ObjectNameID ? seenName : seenCaption;
        // Other ids also pick seenCaption above, but they are skipped here before the flag is set.
        if ((value.ID != ObjectNameID && value.ID != ObjectCaptionID) || seen)
            continue;
        seen = true;
        if (value.Type == ParamText ? ContainsLowered(value.Text, needle)
                                    : ContainsLowered(values.GetValue(value.ID), needle))
            return true;
    }
    return false;
}

}  // namespace

bool ContainsLowered(std::string_view text, std::string_view needle)
{
    // The length test also keeps the unsigned subtraction below from wrapping around.
    if (needle.empty() || needle.size() > text.size())
        return false;
    const unsigned char* lower = AnsiLowerTable();
    // Read as unsigned bytes, since Cyrillic letters of code page 1251 lie above 127 and would be
    // negative table indexes where char is signed.
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
    // The last start at which the needle still fits: 4 bytes of text and a needle of 3 give starts
    // 0 and 1.
    const size_t last = text.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (lower[t[i]] != n[0])
            continue;
        size_t j = 1;
        while (j < needle.size() && lower[t[i + j]] == n[j])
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
    // A half-open range of layer indexes: choice 3 gives 2 to 3, layer 2 alone; choice 0 on a page
    // of four layers gives 0 to 4.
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
