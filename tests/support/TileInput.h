#pragma once
// The input of the tile decoder fuzz targets, shared with tests/robustness,
// which decodes their regression inputs: the first four bytes of an input
// choose the tile grid and the precisions, the rest is the tile's parameter
// bytes (method-specific parameters record, then the bitstream) as the
// decoder would find them after the tile's header.
//
//   byte 0: cells per tile line - 1       byte 1: lines per tile - 1
//   byte 2: bits 0-2 index precision, bits 3-5 integer precision,
//           bit 6 direct colour, bit 7 the tile lies outside the grid
//   byte 3: bits 0-1 tile of a 2 x 2 grid, bits 2-4 colour precision,
//           bits 5-7 free for the target (SimpleTileFuzzer: the method)

#include "raster/TileDecoders.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cgmtest {

constexpr size_t kTileHeader = 4;

struct TileInput {
    raster::TileArray Tiles;
    raster::RasterColours Colours;
    std::vector<dg::Color> Table;
    cgm::ParamCursor Data;
    dg::Color Background{0.0f, 0.0f, 1.0f, 1.0f};
    dg::Color Foreground{1.0f, 0.0f, 0.0f, 1.0f};
    int Extra = 0;  // bits 5-7 of byte 3

    // False when the input is too short to choose a grid.
    bool Open(const uint8_t* data, size_t size) {
        if (size < kTileHeader) return false;
        static const int kPrecisions[8] = {8, 16, 24, 32, 1, 2, 4, 0};
        Tiles.TilesInPath = 2;
        Tiles.TilesInLine = 2;
        Tiles.CellsPerTileInPath = 1 + data[0];
        Tiles.CellsPerTileInLine = 1 + data[1];
        if (!Tiles.AllocateCells()) return false;
        Tiles.TileIndex = (data[2] & 0x80) ? 4 + (data[3] & 3) : (data[3] & 3);
        Table = {{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
        Colours = raster::MakeRasterColours(kPrecisions[(data[2] >> 3) & 7], kPrecisions[data[2] & 7],
                                            kPrecisions[(data[3] >> 2) & 7], kPrecisions[data[2] & 7],
                                            (data[2] & 0x40) ? 1 : 0, &Table);
        Extra = data[3] >> 5;
        Data = cgm::ParamCursor(data + kTileHeader, size - kTileHeader);
        return true;
    }
};

}  // namespace cgmtest
