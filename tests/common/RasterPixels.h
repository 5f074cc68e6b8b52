#pragma once
// Setting a pixel of a raster object in tests: rows are stored bottom-up and
// pixel x of a row is bit 7 - x mod 8 of byte x div 8 of the row (the 32-bit
// words little-endian).

#include "map/MapObject.h"

inline void SetRasterPixel(TMapObject& raster, int x, int y)
{
    const size_t row = static_cast<size_t>(raster.RowCount - 1 - y);
    raster.Bits[row * raster.RowDwords + x / 32] |= uint32_t(0x80 >> (x % 8))
                                                    << (8 * ((x / 8) % 4));
}
