// One CCITT T.6 tile: the method-specific parameters, then the bitstream
// through libtiff (see tests/support/TileInput.h for the input layout).
#include "TileInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cgmtest::TileInput tile;
    if (!tile.Open(data, size)) return 0;
    raster::MethodParameters params;
    raster::DecodeT6Tile(tile.Tiles, tile.Data, tile.Colours, params, tile.Background, tile.Foreground);
    return 0;
}
