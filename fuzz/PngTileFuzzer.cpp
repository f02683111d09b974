// One PNG tile: the chunks before the image data as bitstream members of the
// method-specific parameters, then the rest of the stream through libpng
// (see tests/support/TileInput.h for the input layout).
#include "TileInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cgmtest::TileInput tile;
    if (!tile.Open(data, size)) return 0;
    raster::MethodParameters params;
    raster::DecodePngTile(tile.Tiles, tile.Data, tile.Colours, params);
    return 0;
}
