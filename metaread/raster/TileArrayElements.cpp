// BEGIN TILE ARRAY, END TILE ARRAY, TILE and BITONAL TILE.
#include "binary/CGMBinParser.h"
#include "raster/RasterState.h"
#include "raster/TileDecoders.h"

namespace {

raster::ByteCursor CursorOf(const unsigned char* data, int total, int remaining) {
    return raster::ByteCursor(data, static_cast<size_t>(total), static_cast<size_t>(total - remaining));
}

}  // namespace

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
    if (!t->AllocateCells()) return;
    t->TileIndex = 0;
    Raster->Tiles = std::move(t);
}

void CGMBinParser::EndTileArray() {
    if (!Raster || !Raster->Tiles) return;
    Raster->Tiles->AddToSheet(CurrentSheetData(), CoordinateScale);
    Raster->Tiles.reset();
}

void CGMBinParser::ReadBitonalTile() {
    if (!Raster || !Raster->Tiles) return;
    raster::TileArray& tiles = *Raster->Tiles;
    int compression = ReadInt(IndexPrecision, true);
    ReadInt(IntegerPrecision, true);  // row padding indicator: rows are never padded
    dg::Color background, foreground;
    if (ColourSelectionMode == 0) {
        uint32_t b = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
        uint32_t f = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
        background = b < ColourTable.size() ? ColourTable[b] : dg::Color::WHITE;
        foreground = f < ColourTable.size() ? ColourTable[f] : dg::Color::BLACK;
    } else {
        ReadDirectColour(ColourPrecision, background);
        ReadDirectColour(ColourPrecision, foreground);
    }
    raster::RasterColours colours = raster::MakeRasterColours(IntegerPrecision, IndexPrecision, ColourPrecision,
                                                              ColourIndexPrecision, ColourSelectionMode, &ColourTable);
    raster::ByteCursor in = CursorOf(ParamBuffer.get(), ParamTotal, ParamRemaining);
    switch (compression) {
    case 0: raster::FillTile(tiles, background); break;
    case 1: raster::FillTile(tiles, foreground); break;
    case 2: raster::DecodeT6Tile(tiles, in, colours, Raster->Parameters, background, foreground); break;
    case 5: raster::DecodeBitmapTile(tiles, in, colours, Raster->Parameters, background, foreground); break;
    default: break;  // T.4 and the rest: the tile stays as it is
    }
    SkipRemaining();
    ++tiles.TileIndex;
}

void CGMBinParser::ReadTile() {
    if (!Raster || !Raster->Tiles) return;
    raster::TileArray& tiles = *Raster->Tiles;
    int compression = ReadInt(IndexPrecision, true);
    ReadInt(IntegerPrecision, true);  // row padding indicator
    ReadInt(IntegerPrecision, true);  // cell colour precision
    raster::RasterColours colours = raster::MakeRasterColours(IntegerPrecision, IndexPrecision, ColourPrecision,
                                                              ColourIndexPrecision, ColourSelectionMode, &ColourTable);
    raster::ByteCursor in = CursorOf(ParamBuffer.get(), ParamTotal, ParamRemaining);
    switch (compression) {
    case 6: raster::DecodeRunLengthTile(tiles, in, colours, Raster->Parameters); break;
    case 7: raster::DecodeJpegTile(tiles, in, colours, Raster->Parameters); break;
    case 9: raster::DecodePngTile(tiles, in, colours, Raster->Parameters); break;
    default: break;  // LZW and the rest: the tile stays as it is
    }
    SkipRemaining();
    ++tiles.TileIndex;
}
