#include "map/MapDocument.h"

TMapDocument::TMapDocument() : LibraryLayer(std::make_unique<TMapObjects>(nullptr, nullptr)) {}

TMapDocument::~TMapDocument() = default;
