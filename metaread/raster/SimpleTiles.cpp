// Tiles that need no image library: uniform, uncompressed bitonal and
// run-length tiles.
#include "raster/TileDecoders.h"

namespace raster {

void FillTile(TileArray& tiles, const dg::Color& colour) {
    TileCells tile = tiles.CurrentTile();
    Bgr c = ToBgr(colour);
    for (int i = 0; i < tile.Height; ++i)
        for (int j = 0; j < tile.Width; ++j) tile.Set(i, j, c);
}

void DecodeBitmapTile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours, MethodParameters& params,
                      const dg::Color& background, const dg::Color& foreground) {
    bool ok = ReadMethodParameters(in, colours, params);
    ClearMethodParameters(params);
    TileCells tile = tiles.CurrentTile();
    if (!ok || tile.Empty()) return;
    // Rows follow one another without padding, whatever the row padding
    // indicator says.
    size_t rowBytes = (static_cast<size_t>(tile.Width) + 7) / 8;
    if (rowBytes * static_cast<size_t>(tile.Height) > in.Remaining()) return;
    const unsigned char* data = in.Here();
    Bgr bg = ToBgr(background), fg = ToBgr(foreground);
    for (int i = 0; i < tile.Height; ++i) {
        const unsigned char* row = data + static_cast<size_t>(i) * rowBytes;
        for (int j = 0; j < tile.Width; ++j) tile.Set(i, j, (row[j >> 3] >> (7 - (j & 7))) & 1 ? fg : bg);
    }
    in.Skip(rowBytes * static_cast<size_t>(tile.Height));
}

void DecodeRunLengthTile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours,
                         MethodParameters& params) {
    bool ok = ReadMethodParameters(in, colours, params) && params.size() == 1 && params[0].Type == 6;
    int countBits = ok ? params[0].Value : 0;
    ClearMethodParameters(params);
    TileCells tile = tiles.CurrentTile();
    if (!ok || countBits <= 0 || countBits > 32 || tile.Empty()) return;
    const int colourBits = colours.Indexed() ? colours.ColourIndexPrecision : colours.ColourPrecision;
    if (colourBits <= 0 || colourBits > 32) return;
    // Runs continue from one line to the next; a count of 0 gives its colour
    // to the rest of the tile (the pending count never returns to 0).
    long long pending = 0;
    Bgr colour;
    for (int i = 0; i < tile.Height; ++i) {
        for (int j = 0; j < tile.Width; ++j) {
            if (pending == 0) {
                pending = static_cast<uint32_t>(in.Int(countBits, false));
                colour = ReadCellColour(in, colours, colourBits, dg::Color::WHITE);
            }
            tile.Set(i, j, colour);
            --pending;
        }
    }
}

}  // namespace raster
