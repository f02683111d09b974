#pragma once
// The one open tile array of a binary metafile: the declared grid, the image
// window, and the cell buffer its tiles are decoded into.

#include "core/Limits.h"
#include "raster/RasterColours.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lm2d {
class DrawingSheetData;
}

namespace raster {

// The cells of one tile inside the grid: a view that clips every write to the
// tile. Empty (Width and Height 0) for a tile outside the declared grid.
struct TileCells {
    unsigned char* Origin = nullptr;  // cell (0, 0) of the tile
    size_t Stride = 0;                // bytes from one grid line to the next
    int Width = 0;                    // cells per tile line
    int Height = 0;                   // lines per tile

    bool Empty() const { return Width <= 0 || Height <= 0; }
    void Set(long long line, long long column, const Bgr& c) {
        if (line < 0 || column < 0 || line >= Height || column >= Width) return;
        unsigned char* p = Origin + static_cast<size_t>(line) * Stride + 3 * static_cast<size_t>(column);
        p[0] = c.B;
        p[1] = c.G;
        p[2] = c.R;
    }
};

class TileArray {
public:
    double PositionX = 0.0, PositionY = 0.0;
    int CellPathDirection = 0;
    int LineProgressionDirection = 0;
    int TilesInPath = 0;
    int TilesInLine = 0;
    int CellsPerTileInPath = 0;
    int CellsPerTileInLine = 0;
    float CellSizeInPath = 0.0f;
    float CellSizeInLine = 0.0f;
    int ImageOffsetInPath = 0;
    int ImageOffsetInLine = 0;
    int ImageCellsInPath = 0;
    int ImageCellsInLine = 0;
    int TileIndex = 0;

    // Cells of the declared grid; 0 for non-positive counts or a grid above
    // cgm::limits::kMaxRasterCells.
    long long GridCells() const;
    // Releases a previous buffer and allocates the whole grid, white. False
    // when GridCells() is 0 or there is no memory.
    bool AllocateCells();
    // Adds the image window as a bitmap to the sheet; `scale` is the
    // coordinate scale.
    void AddToSheet(lm2d::DrawingSheetData* sheet, float scale);

    // Cells per grid line and grid lines; 0 without a buffer.
    long long GridWidth() const { return Cells ? GridW : 0; }
    long long GridHeight() const { return Cells ? GridH : 0; }
    const unsigned char* CellData() const { return Cells.get(); }
    // The tile of that ordinal (tile rows in path order); empty outside the grid.
    TileCells Tile(long long index);
    TileCells CurrentTile() { return Tile(TileIndex); }

private:
    std::unique_ptr<unsigned char[]> Cells;
    long long GridW = 0, GridH = 0;
};

// A BMP file block of a 24-bit bottom-up image, zero-filled, allocated with
// new[] (the sheet that takes it deletes it with delete[]); null when the
// size is not positive, above cgm::limits::kMaxRasterCells, or there is no memory.
unsigned char* NewBitmapBlock(long long width, long long height, unsigned long* size, size_t* stride);

}  // namespace raster
