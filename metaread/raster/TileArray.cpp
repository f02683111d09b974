#include "raster/TileArray.h"

#include "lm2d/DrawingSheetData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace raster {

namespace {

void PutLE16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutLE32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

unsigned char* NewBitmapBlock(long long width, long long height, unsigned long* size, size_t* stride) {
    if (width <= 0 || height <= 0 || width > cgm::limits::kMaxRasterCells || height > cgm::limits::kMaxRasterCells ||
        width * height > cgm::limits::kMaxRasterCells)
        return nullptr;
    long long rowStride = (3 * width + 3) / 4 * 4;
    long long total = 54 + rowStride * height;
    if (total > 0xFFFFFFFFLL) return nullptr;  // bfSize is 32 bits
    unsigned char* block = new (std::nothrow) unsigned char[static_cast<size_t>(total)];
    if (!block) return nullptr;
    std::memset(block, 0, static_cast<size_t>(total));
    block[0] = 'B';
    block[1] = 'M';
    PutLE32(block + 2, static_cast<uint32_t>(total));
    PutLE32(block + 10, 54);
    PutLE32(block + 14, 40);
    PutLE32(block + 18, static_cast<uint32_t>(width));
    PutLE32(block + 22, static_cast<uint32_t>(height));
    PutLE16(block + 26, 1);
    PutLE16(block + 28, 24);
    *size = static_cast<unsigned long>(total);
    *stride = static_cast<size_t>(rowStride);
    return block;
}

long long TileArray::GridCells() const {
    if (TilesInPath <= 0 || TilesInLine <= 0 || CellsPerTileInPath <= 0 || CellsPerTileInLine <= 0) return 0;
    // Each factor is below 2^31, so no product of two overflows; test before
    // taking the next.
    long long w = static_cast<long long>(TilesInPath) * CellsPerTileInPath;
    long long h = static_cast<long long>(TilesInLine) * CellsPerTileInLine;
    if (w > cgm::limits::kMaxRasterCells || h > cgm::limits::kMaxRasterCells || w * h > cgm::limits::kMaxRasterCells)
        return 0;
    return w * h;
}

bool TileArray::AllocateCells() {
    Cells.reset();
    GridW = GridH = 0;
    if (GridCells() == 0) return false;
    long long w = static_cast<long long>(TilesInPath) * CellsPerTileInPath;
    long long h = static_cast<long long>(TilesInLine) * CellsPerTileInLine;
    size_t bytes = static_cast<size_t>(3 * w * h);
    Cells.reset(new (std::nothrow) unsigned char[bytes]);
    if (!Cells) return false;
    std::memset(Cells.get(), 0xFF, bytes);
    GridW = w;
    GridH = h;
    return true;
}

TileCells TileArray::Tile(long long index) {
    TileCells t;
    if (!Cells || index < 0 || index >= static_cast<long long>(TilesInPath) * TilesInLine) return t;
    long long column = index % TilesInPath;
    long long row = index / TilesInPath;
    t.Stride = static_cast<size_t>(3 * GridW);
    t.Origin = Cells.get() + static_cast<size_t>(row * CellsPerTileInLine) * t.Stride +
               3 * static_cast<size_t>(column * CellsPerTileInPath);
    t.Width = CellsPerTileInPath;
    t.Height = CellsPerTileInLine;
    return t;
}

void TileArray::AddToSheet(lm2d::DrawingSheetData* sheet, float scale) {
    if (!sheet || !Cells || CellPathDirection != 0) return;
    // Whether the first line of the tiles is the bottom row of the image: the
    // line progression in degrees (270 or 90), or as the codes 0 and 1.
    const int progression = LineProgressionDirection;
    if (progression != 0 && progression != 270 && progression != 1 && progression != 90) return;
    const bool rising = progression == 0 || progression == 270;
    if (ImageCellsInPath <= 0 || ImageCellsInLine <= 0) return;
    const float width = static_cast<float>(ImageCellsInPath / CellSizeInPath * scale);
    const float height = static_cast<float>(ImageCellsInLine / CellSizeInLine * scale);
    if (!std::isfinite(width) || !std::isfinite(height)) return;  // zero cell size

    // The part of the window that lies on the grid; window cells off the grid
    // have nothing to show and are cut off, the rest keeps its place.
    long long j0 = ImageOffsetInPath < 0 ? -static_cast<long long>(ImageOffsetInPath) : 0;
    long long j1 = std::min<long long>(ImageCellsInPath, GridW - ImageOffsetInPath);
    long long i0 = ImageOffsetInLine < 0 ? -static_cast<long long>(ImageOffsetInLine) : 0;
    long long i1 = std::min<long long>(ImageCellsInLine, GridH - ImageOffsetInLine);
    if (j0 >= j1 || i0 >= i1) return;
    long long w = j1 - j0, h = i1 - i0;

    unsigned long size = 0;
    size_t stride = 0;
    unsigned char* block = NewBitmapBlock(w, h, &size, &stride);
    if (!block) return;
    for (long long i = i0; i < i1; ++i) {
        long long row = rising ? i - i0 : i1 - 1 - i;
        const unsigned char* from = Cells.get() +
                                    3 * static_cast<size_t>((ImageOffsetInLine + i) * GridW + ImageOffsetInPath + j0);
        std::memcpy(block + 54 + static_cast<size_t>(row) * stride, from, static_cast<size_t>(3 * w));
    }

    // Edges of the window along each axis, from its first cell or line to
    // its last; the ends are taken exactly, cut parts by proportion.
    auto along = [](double start, double end, long long at, long long count) {
        if (at <= 0) return start;
        if (at >= count) return end;
        return start + (end - start) * static_cast<double>(at) / static_cast<double>(count);
    };
    double x = PositionX, y = PositionY;
    double yStart, yEnd;  // line 0 side, last line side
    if (rising) {
        y += height;  // the position is the bottom-left corner
        yStart = y - height;
        yEnd = y;
    } else {
        yStart = y;
        yEnd = y - height;
    }
    double xa = along(x, x + width, j0, ImageCellsInPath), xb = along(x, x + width, j1, ImageCellsInPath);
    double ya = along(yStart, yEnd, i0, ImageCellsInLine), yb = along(yStart, yEnd, i1, ImageCellsInLine);
    float left = static_cast<float>(std::min(xa, xb)), right = static_cast<float>(std::max(xa, xb));
    float bottom = static_cast<float>(std::min(ya, yb)), top = static_cast<float>(std::max(ya, yb));
    sheet->AddDIB(left, top, right, bottom, block, size, false);
}

}  // namespace raster
