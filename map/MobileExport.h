#pragma once
// The mobile export: the current page of a map document written into a folder
// as square block files, the two symbol files, the head file, the find index,
// the block index and, on request, the map list in the parent folder. The
// records inside the files come from the writers of map/MobileRecords.h.

#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TMapDocument;

static_assert(
    std::endian::native == std::endian::little,
    "the export settings record is little-endian in memory, as the export dialog fills it");

// The record the export dialog fills by byte offsets: 305 bytes, no padding.
#pragma pack(push, 1)
struct TMobileExportSettings {
    int32_t CreateMapList = 0;  // non-zero: also write "index.maps" in the parent folder
    int32_t SearchLayer = 0;    // page layer whose captions form the find index; -1 none
    int32_t Reserved = 5;       // set to 5 by the dialog; not read
    char Title[256] = {};       // map title, zero-terminated
    int32_t BlockX = 0;         // the exported rectangle, map units
    int32_t BlockY = 0;
    int32_t BlockWidth = 0;
    int32_t BlockHeight = 0;
    int32_t BackBlack = 0;   // the dialog's radio choice; black is what remains
    int32_t BackGrey = 0;    // non-zero: grey background 0x7F7F7F
    int32_t BackWhite = 0;   // non-zero and BackGrey zero: white background
    int32_t SquareSize = 0;  // side of one block, map units, 1..32767
    int32_t Overlap = 0;     // shared by neighbouring blocks, 0..SquareSize-1
    uint8_t HeadFlag = 0;    // copied to the last byte of the head file
};
#pragma pack(pop)

static_assert(sizeof(TMobileExportSettings) == 305);
static_assert(offsetof(TMobileExportSettings, CreateMapList) == 0);
static_assert(offsetof(TMobileExportSettings, SearchLayer) == 4);
static_assert(offsetof(TMobileExportSettings, Reserved) == 8);
static_assert(offsetof(TMobileExportSettings, Title) == 12);
static_assert(offsetof(TMobileExportSettings, BlockX) == 268);
static_assert(offsetof(TMobileExportSettings, BlockY) == 272);
static_assert(offsetof(TMobileExportSettings, BlockWidth) == 276);
static_assert(offsetof(TMobileExportSettings, BlockHeight) == 280);
static_assert(offsetof(TMobileExportSettings, BackBlack) == 284);
static_assert(offsetof(TMobileExportSettings, BackGrey) == 288);
static_assert(offsetof(TMobileExportSettings, BackWhite) == 292);
static_assert(offsetof(TMobileExportSettings, SquareSize) == 296);
static_assert(offsetof(TMobileExportSettings, Overlap) == 300);
static_assert(offsetof(TMobileExportSettings, HeadFlag) == 304);

// What the export did. Ok is false when the settings were refused (nothing was
// touched) or a file could not be written (the others were written; each
// error names the file, the step that failed and the system's reason). Texts
// are code page 1251, for the converter to show.
struct TMobileExportResult {
    bool Ok = true;
    std::vector<std::string> Errors;
    std::vector<std::string> Warnings;
};

// The index file counts the blocks in 16 bits: no grid has more squares.
constexpr int64_t MobileMaxSquares = 65535;

// How the export finds the objects and lines a square may hold. Bucketed (what
// TMapDocument::ExportMobile uses) sorts each layer's objects and each level's
// lines into the squares their boxes touch once; Plain offers every object and
// line to every square, and is kept so that tests and the benchmark can check
// that both give the same bytes.
enum class TMobileCandidates { Bucketed, Plain };

TMobileExportResult ExportMobileFiles(const TMapDocument& document, const QString& folder,
                                      const TMobileExportSettings& settings,
                                      TMobileCandidates candidates = TMobileCandidates::Bucketed);
