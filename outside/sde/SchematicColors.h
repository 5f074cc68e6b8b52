#pragma once
// The colour names of schematics: 40 Russian names and their colours,
// 0x00BBGGRR, as the converter and the schematic view read them.

#include <cstdint>
#include <string>

// The colour of a name (code page 1251, exact bytes); false for any other text.
bool SchematicColorByName(const std::string& name, uint32_t& color);
