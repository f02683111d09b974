#pragma once
// Decoders of one tile of the open tile array, dispatched on the tile's
// compression type. Each reads the tile's method-specific parameters and data
// from the element's parameter cursor (cgm::ParamCursor, standing after the
// tile's header) and writes the tile `tiles.TileIndex` of the cell buffer,
// clipped to the tile; a tile outside the grid is not decoded. None needs the
// parser, so each can be driven over any byte buffer. A failing decoder leaves
// the tile as far as it was written and releases what it allocated.

#include "core/ParamCursor.h"
#include "dg/Geometry.h"
#include "raster/MethodParameters.h"
#include "raster/RasterColours.h"
#include "raster/TileArray.h"

namespace raster {

// Compression types of TILE and BITONAL TILE.
enum Compression : int {
    kNullBackground = 0,  // the tile is all background (bitonal)
    kNullForeground = 1,  // the tile is all foreground (bitonal)
    kT6 = 2,
    kT4OneDimensional = 3,
    kT4TwoDimensional = 4,
    kBitmap = 5,
    kRunLength = 6,
    kBaselineJpeg = 7,
    kLzw = 8,
    kPng = 9,
};

void FillTile(TileArray& tiles, const dg::Color& colour);
// Compression type 5: uncompressed rows of ceil(width / 8) bytes, MSB first.
void DecodeBitmapTile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours, MethodParameters& params,
                      const dg::Color& background, const dg::Color& foreground);
// Compression type 6: runs of count and colour, continuing across lines.
void DecodeRunLengthTile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours,
                         MethodParameters& params);
// Compression type 2: CCITT T.6 through libtiff.
void DecodeT6Tile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours, MethodParameters& params,
                  const dg::Color& background, const dg::Color& foreground);
// Compression type 7: baseline JPEG through libjpeg.
void DecodeJpegTile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours, MethodParameters& params);
// Compression type 9: PNG through libpng; the chunks before the image data
// come as bitstream members of the method-specific parameters.
void DecodePngTile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours, MethodParameters& params);

// The in-memory little-endian TIFF that carries a T.6 bitstream of
// `length` bytes for a tile of width x height cells (162 + length bytes).
std::unique_ptr<unsigned char[]> BuildT6Tiff(uint32_t width, uint32_t height, const unsigned char* data,
                                             uint32_t length, size_t* size);

}  // namespace raster
