#pragma once
// The search of the find window: map objects whose name or caption holds a
// text, without regard to case (the 1251 tables).

#include <string>
#include <string_view>
#include <vector>

class TMapObject;
class TMapPage;

// Whether the already lower-cased needle occurs in the text lower-cased by the
// 1251 tables; an empty needle occurs nowhere.
bool ContainsLowered(std::string_view text, std::string_view loweredNeedle);

// The objects of the page whose ObjectName (value 1) or Caption (value 2)
// holds the lower-cased text, layer by layer and in index order, whatever
// their kind and whether the layer is visible. The layer choice k: below 0 no
// layer, 0 every layer, k >= 1 layer k - 1 only.
std::vector<TMapObject*> FindMapObjects(const TMapPage& page, int layerChoice,
                                        std::string_view loweredText);

// The line a result is listed by: its ObjectName, else its Caption (which may
// be empty), in code page 1251.
std::string ResultName(const TMapObject& object);
