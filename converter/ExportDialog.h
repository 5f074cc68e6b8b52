#pragma once
// The mobile-export command's dialog: the settings record filled from the
// current page and the dialog template over it, whose fields name the record's
// byte offsets (map/MobileExport.h).

#include "map/MobileExport.h"

#include <string>

class TMapPage;

// The block side and overlap the export dialog offers first, map units.
constexpr int32_t DefaultSquareSize = 4096;
constexpr int32_t DefaultOverlap = 0;

// The record zeroed, then: map list 0, search layer 0, reserved 5, title
// "New map", the block the page's extent, grey background, square size 4096,
// overlap 0, head byte 0.
TMobileExportSettings ExportSettingsFor(const TMapPage& page);
// The template: title, search layer (one item per layer of the page, in index
// order, each name made safe for the template), map-list check box, block,
// background, and the square size (1..32767) and overlap (0..32766) boxes.
std::string ExportDialogTemplate(const TMapPage& page);
constexpr int ExportDialogWidth = 325;
constexpr int ExportDialogHeight = 320;
