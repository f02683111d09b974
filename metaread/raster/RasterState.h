#pragma once
// What the binary parser keeps between raster elements: the open tile array
// and the method-specific parameters of the tile being decoded.

#include "raster/MethodParameters.h"
#include "raster/TileArray.h"

#include <memory>

struct RasterState {
    std::unique_ptr<raster::TileArray> Tiles;
    raster::MethodParameters Parameters;
};
