#pragma once
// The map document: the root of one map. So far it holds the library layer,
// whose objects are the fill patterns, repeated marks and reference targets
// of every page.

#include "map/MapObjects.h"

#include <memory>

class TMapDocument {
public:
    TMapDocument();
    ~TMapDocument();
    TMapDocument(const TMapDocument&) = delete;
    TMapDocument& operator=(const TMapDocument&) = delete;

    std::unique_ptr<TMapObjects> LibraryLayer;
};
