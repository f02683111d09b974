// BEGIN TILE ARRAY, END TILE ARRAY, TILE and BITONAL TILE; the load's raster
// budget, which cell arrays share.
#include "binary/CGMBinParser.h"
#include "raster/RasterState.h"
#include "raster/TileDecoders.h"

// Charges cells to the load's budget before anything is allocated. The allowance grows with the
// reader's position, and without a reader only the fixed part applies. A refused request counts
// nothing, so a smaller one later can still pass, and the traced figure excludes the refused
// cells.
bool CGMBinParser::TakeRasterCells(long long cells) {
    if (RasterCells.Take(cells, Reader ? Reader->Tell() : 0)) return true;
    Trace("Raster element skipped: the images of this file would exceed their budget (%lld cells taken)\n",
          RasterCells.Used());
    return false;
}

// Reads the whole tile array header in stream order into a local object. If the grid is invalid,
// over budget or cannot be allocated, no array is open afterwards, and the tile and end elements
// that follow do nothing.
void CGMBinParser::BeginTileArray() {
    if (!Raster) Raster.reset(new RasterState);
    Raster->Tiles.reset();  // an open one is dropped without output
    std::unique_ptr<raster::TileArray> t(new raster::TileArray);
    dg::DPoint2D p;
    ReadPoint(p);
    t->PositionX = p.x;
    t->PositionY = p.y;
    t->CellPathDirection = ReadInt(16, true);
    t->LineProgressionDirection = ReadInt(16, true);
    t->TilesInPath = ReadInt(IntegerPrecision, true);
    t->TilesInLine = ReadInt(IntegerPrecision, true);
    t->CellsPerTileInPath = ReadInt(IntegerPrecision, true);
    t->CellsPerTileInLine = ReadInt(IntegerPrecision, true);
    t->CellSizeInPath = static_cast<float>(ReadReal(VdcRealPrecision, VdcRealForm));
    t->CellSizeInLine = static_cast<float>(ReadReal(VdcRealPrecision, VdcRealForm));
    t->ImageOffsetInPath = ReadInt(IntegerPrecision, true);
    t->ImageOffsetInLine = ReadInt(IntegerPrecision, true);
    t->ImageCellsInPath = ReadInt(IntegerPrecision, true);
    t->ImageCellsInLine = ReadInt(IntegerPrecision, true);
    // The grid is charged whole: its window becomes the image.
    if (t->GridCells() == 0 || !TakeRasterCells(t->GridCells())) return;
    if (!t->AllocateCells()) return;
    t->TileIndex = 0;
    // Handed over only once its cells exist, so the other elements can take a non-null Tiles as
    // having a buffer.
    Raster->Tiles = std::move(t);
}

// AddToSheet copies the image window into a block of its own, so the grid can be released right
// after it. The release happens even when nothing was added.
void CGMBinParser::EndTileArray() {
    if (!Raster || !Raster->Tiles) return;
    Raster->Tiles->AddToSheet(PictureSheetData(), Attributes.CoordinateScale);
    Raster->Tiles.reset();
}

void CGMBinParser::ReadBitonalTile() {
    if (!Raster || !Raster->Tiles) return;
    raster::TileArray& tiles = *Raster->Tiles;
    int compression = ReadInt(IndexPrecision, true);
    ReadInt(IntegerPrecision, true);  // row padding indicator: rows are never padded
    dg::Color background, foreground;
    if (Attributes.ColourSelectionMode == 0) {
        // Indices are compared as unsigned. One outside the table falls back to white for the
        // background and black for the foreground, so the two stay distinct: with 2 entries, index
        // 5 as foreground gives black.
        uint32_t b = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
        uint32_t f = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
        background = b < Attributes.ColourTable.size() ? Attributes.ColourTable[b] : dg::Color::WHITE;
        foreground = f < Attributes.ColourTable.size() ? Attributes.ColourTable[f] : dg::Color::BLACK;
    } else {
        ReadDirectColour(ColourPrecision, background);
        ReadDirectColour(ColourPrecision, foreground);
    }
    // The table and the extent are passed as pointers to the parser's own members, so `colours` is
    // valid only for this call.
    raster::RasterColours colours = raster::MakeRasterColours(IntegerPrecision, IndexPrecision, ColourPrecision,
                                                              ColourIndexPrecision, Attributes.ColourSelectionMode,
                                                              &Attributes.ColourTable);
    colours.Extent = &ColourExtent;
    // The null types paint the tile from the header colours alone. The other decoders take their
    // parameters and data from Params, which now stands just after those colours.
    switch (compression) {
        case raster::kNullBackground: raster::FillTile(tiles, background); break;
        case raster::kNullForeground: raster::FillTile(tiles, foreground); break;
        case raster::kT6:
            raster::DecodeT6Tile(tiles, Params, colours, Raster->Parameters, background, foreground);
            break;
        case raster::kBitmap:
            raster::DecodeBitmapTile(tiles, Params, colours, Raster->Parameters, background, foreground);
            break;
        default: break;  // T.4 and the rest: the tile stays as it is
    }
    SkipRemaining();
    // The index advances even when nothing was decoded, so later tiles keep their place: with 4
    // tiles in path, index 5 is row 1, column 1. Past the end of the grid, CurrentTile gives an
    // empty view and writes are dropped.
    ++tiles.TileIndex;
}

// Counterpart of ReadBitonalTile for coloured cells. Its header holds no background or foreground,
// as the colours come from the tile data. Both elements advance the same tile index, so they can
// be mixed within one array.
void CGMBinParser::ReadTile() {
    if (!Raster || !Raster->Tiles) return;
    raster::TileArray& tiles = *Raster->Tiles;
    int compression = ReadInt(IndexPrecision, true);
    ReadInt(IntegerPrecision, true);  // row padding indicator
    ReadInt(IntegerPrecision, true);  // cell colour precision
    raster::RasterColours colours = raster::MakeRasterColours(IntegerPrecision, IndexPrecision, ColourPrecision,
                                                              ColourIndexPrecision, Attributes.ColourSelectionMode,
                                                              &Attributes.ColourTable);
    colours.Extent = &ColourExtent;
    // A bitonal compression type here also falls to the default, leaving the tile white from the
    // allocation.
    switch (compression) {
        case raster::kRunLength: raster::DecodeRunLengthTile(tiles, Params, colours, Raster->Parameters); break;
        case raster::kBaselineJpeg: raster::DecodeJpegTile(tiles, Params, colours, Raster->Parameters); break;
        case raster::kPng: raster::DecodePngTile(tiles, Params, colours, Raster->Parameters); break;
        default: break;  // LZW and the rest: the tile stays as it is
    }
    SkipRemaining();
    ++tiles.TileIndex;
}
