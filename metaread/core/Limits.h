// Every bound the plug-in puts on what a file may ask for, in one place.
// docs/limits.md lists them with what happens beyond each one.
// (The host's own bounds, such as the gzip inflation ratio of its file
// reader, live with the host.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace cgm::limits {

// ---- Binary encoding --------------------------------------------------------
// Parameter data of one element; a longer element stops the load.
constexpr long kMaxElementBytes = 0x7FFF0000;
// Colour table entries that MAXIMUM COLOUR INDEX or COLOUR TABLE can make.
constexpr long kMaxBinaryColourTable = 1L << 20;

// ---- Clear-text encoding ----------------------------------------------------
// Colour table entries that MAXCOLRINDEX can ask for.
constexpr int kMaxTextColourTable = 65536;
// Longest token kept; further characters of the token are dropped.
constexpr size_t kMaxTokenLength = 1u << 20;
// Longest name kept (keywords, enumerations).
constexpr size_t kMaxNameLength = 63;
// Metafile name and description kept for the host; the rest is dropped.
constexpr size_t kMaxMetafileTextLength = 4096;
// Clear-text FONTLIST: names kept, and their characters together; the rest
// of the list is dropped.
constexpr size_t kMaxFontListEntries = 4096;
constexpr size_t kMaxFontListBytes = 1u << 20;

// ---- Geometry ---------------------------------------------------------------
// Doubles of the scratch coordinate buffer one polygon set may ask for.
constexpr long long kMaxVertexBufferDoubles = 0x3FFFFFFF;
// Work one polygon set may hand to the tessellator; beyond any of these the
// set is drawn contour by contour, without holes.
constexpr long kMaxTessellatedPoints = 20000;   // points fed
constexpr long long kMaxSweepWork = 1LL << 25;  // points × most edges a vertical line crosses
constexpr long long kMaxPairTests = 1LL << 22;  // edge pairs examined for crossings
constexpr long kMaxCrossings = 8192;            // crossings between non-neighbouring edges
// Points the arcs, circles and ellipses of the closed figures of one load
// may be sampled into together (256 MB); once they are spent, each such
// piece joins its figure's boundary as its end and middle points only.
constexpr long long kFigureArcPointBudget = 1LL << 24;

// ---- Line types ---------------------------------------------------------------
// Dash elements kept of one LINE AND EDGE TYPE DEFINITION (the rest is
// dropped), distinct patterns one load makes line styles of, and line types
// one picture defines; beyond the last two a line type draws as an undefined
// one.
constexpr size_t kMaxDashElements = 64;
constexpr size_t kMaxDefinedLineStyles = 1024;
constexpr size_t kMaxLineTypeDefinitions = 1024;

// ---- Raster -----------------------------------------------------------------
// Cells of a cell array, tile grid or tile image (256 megapixels, 768 MB).
constexpr long long kMaxRasterCells = 1LL << 28;
// A cell array larger than this must hold its whole colour list.
constexpr long long kShortListCells = 1LL << 20;
// Cells all raster elements of one load may allocate together (the images
// kept and the tile grids they are decoded in): one largest image, plus 1,024
// for every byte of data read so far. Run-length lists, short lists and
// bitonal tiles make huge images from a few bytes; this keeps a small file
// from filling memory or the processor with them, element after element.
constexpr long long kRasterBudgetCells = kMaxRasterCells;
constexpr long long kRasterBudgetCellsPerByte = 1024;
// Decoder memory of one JPEG tile, and the rows an interlaced PNG tile may hold.
constexpr long kJpegMemoryLimit = 256L * 1024 * 1024;
constexpr size_t kPngInterlacedLimit = 256u * 1024 * 1024;

// ---- Application structures -------------------------------------------------
// Nesting of BEGIN APPLICATION STRUCTURE, and structures one picture keeps;
// one beyond either is read (its END still closes it) but not kept.
constexpr size_t kMaxStructureDepth = 64;
constexpr size_t kMaxStructuresPerPicture = 65536;
// Attributes one structure keeps; the rest are dropped.
constexpr size_t kMaxStructureAttributes = 256;
// Members and values (numbers and strings together) of one structured data
// record, and the characters of a string in it; the rest is dropped.
constexpr size_t kMaxRecordMembers = 256;
constexpr size_t kMaxRecordValues = 65536;
constexpr size_t kMaxStructureTextLength = 65536;

// ---- B-splines --------------------------------------------------------------
// Largest order the basis functions can be computed for (degree 49).
constexpr int32_t kNurbMaxOrder = 50;

// ---- Font lookup in the system registry ---------------------------------------
constexpr uint32_t kMaxFontValueName = 64 * 1024;
constexpr uint32_t kMaxFontValueData = 1024 * 1024;
constexpr uint32_t kMaxFontValues = 1u << 20;

}  // namespace cgm::limits
