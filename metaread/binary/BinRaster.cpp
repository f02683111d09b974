// The raster elements of the binary encoding: CELL ARRAY, BEGIN TILE ARRAY,
// END TILE ARRAY, TILE and BITONAL TILE, decoded here and drawn by raster/;
// and the load's raster budget, which they share.
#include "binary/CGMBinParser.h"
#include "core/SheetOutput.h"
#include "raster/CellArray.h"
#include "raster/RasterState.h"
#include "raster/TileArray.h"
#include "raster/TileDecoders.h"

void CGMBinParser::ReadCellArray() {
    dg::DPoint2D p, q, r;
    ReadPoint(p);
    ReadPoint(q);
    ReadPoint(r);
    raster::CellArrayLayout layout;
    layout.Columns = ReadInt(IntegerPrecision, true);
    layout.Rows = ReadInt(IntegerPrecision, true);
    layout.Precision = ReadInt(IntegerPrecision, true);
    layout.Mode = ReadInt(16, true);
    if (layout.Precision == 0)
        layout.Precision = Attributes.ColourSelectionMode == 0 ? ColourIndexPrecision : ColourPrecision;
    // Only axis-aligned cell arrays with rows along x are drawn.
    if (!raster::PlaceCellArray(p, q, r, layout)) return;
    // Of a value wider than 32 bits the last four bytes count.
    if (layout.Precision < 1) return;

    raster::RasterColours colours = raster::MakeRasterColours(IntegerPrecision, IndexPrecision, ColourPrecision,
                                                              ColourIndexPrecision, Attributes.ColourSelectionMode,
                                                              &Attributes.ColourTable);
    colours.Extent = &ColourExtent;
    cgm::ParamCursor& in = Params;
    // Past the drawing's last sheet there is nothing to decode for.
    if (CurrentSheetIndex() >= lm2d::DrawingData::kMaxSheets) return;
    if (layout.Columns <= 0 || layout.Rows <= 0 || layout.Columns * layout.Rows > cgm::limits::kMaxRasterCells) return;
    if (!raster::CellListPlausible(layout, colours, in.Remaining())) return;
    if (!TakeRasterCells(layout.Columns * layout.Rows)) return;

    unsigned long size = 0;
    size_t stride = 0;
    unsigned char* block = raster::NewBitmapBlock(layout.Columns, layout.Rows, &size, &stride);
    if (!block) return;
    raster::DecodeCellList(in, colours, layout, block + 54, stride);
    in.AlignToByte();
    // The sheet is made only now: a cell array that draws nothing makes none.
    raster::AddCellBitmap(PictureSheetData(), p, q, block, size);
}

bool CGMBinParser::TakeRasterCells(long long cells) {
    if (RasterCells.Take(cells, Reader ? Reader->Tell() : 0)) return true;
    Trace("Raster element skipped: the images of this file would exceed their budget (%lld cells taken)\n",
          RasterCells.Used());
    return false;
}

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
    Raster->Tiles = std::move(t);
}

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
        uint32_t b = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
        uint32_t f = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
        background = b < Attributes.ColourTable.size() ? Attributes.ColourTable[b] : dg::Color::WHITE;
        foreground = f < Attributes.ColourTable.size() ? Attributes.ColourTable[f] : dg::Color::BLACK;
    } else {
        ReadDirectColour(ColourPrecision, background);
        ReadDirectColour(ColourPrecision, foreground);
    }
    raster::RasterColours colours = raster::MakeRasterColours(IntegerPrecision, IndexPrecision, ColourPrecision,
                                                              ColourIndexPrecision, Attributes.ColourSelectionMode,
                                                              &Attributes.ColourTable);
    colours.Extent = &ColourExtent;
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
    ++tiles.TileIndex;
}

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
    switch (compression) {
        case raster::kRunLength: raster::DecodeRunLengthTile(tiles, Params, colours, Raster->Parameters); break;
        case raster::kBaselineJpeg: raster::DecodeJpegTile(tiles, Params, colours, Raster->Parameters); break;
        case raster::kPng: raster::DecodePngTile(tiles, Params, colours, Raster->Parameters); break;
        default: break;  // LZW and the rest: the tile stays as it is
    }
    SkipRemaining();
    ++tiles.TileIndex;
}
