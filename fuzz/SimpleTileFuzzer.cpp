// The tiles decoded without an image library: uncompressed bitonal rows and
// run lengths, with their method-specific parameters (see
// tests/support/TileInput.h for the input layout; bit 5 of byte 3 picks the
// method).
#include "TileInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cgmtest::TileInput tile;
    if (!tile.Open(data, size)) return 0;
    raster::MethodParameters params;
    if (tile.Extra & 1)
        raster::DecodeRunLengthTile(tile.Tiles, tile.Data, tile.Colours, params);
    else
        raster::DecodeBitmapTile(tile.Tiles, tile.Data, tile.Colours, params, tile.Background, tile.Foreground);
    return 0;
}
