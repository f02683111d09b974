// One JPEG tile: the method-specific parameters, then the bitstream through
// libjpeg (see TileFuzz.h for the input layout).
#include "TileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TileInput tile;
    if (!tile.Open(data, size)) return 0;
    raster::MethodParameters params;
    raster::DecodeJpegTile(tile.Tiles, tile.Data, tile.Colours, params);
    return 0;
}
