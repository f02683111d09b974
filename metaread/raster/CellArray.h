#pragma once
// The colour list of a CELL ARRAY element, read through the element's
// parameter cursor, turned into the pixels of a 24-bit bottom-up bitmap.

#include "core/ParamCursor.h"
#include "core/Limits.h"
#include "dg/Geometry.h"
#include "lm2d/DrawingSheetData.h"
#include "raster/RasterColours.h"

#include <cstddef>

namespace raster {

struct CellArrayLayout {
    long long Columns = 0;       // nx, cells per row
    long long Rows = 0;          // ny
    int Precision = 8;           // local colour precision in bits (not 0)
    int Mode = 1;                // 0 run-length list, 1 packed list, other: no list
    bool Mirrored = false;       // cells of a row fill the columns right to left
    bool FirstRowOnTop = false;  // the first row read is the top row of the image
};

// The orientation of a cell array of corners P, Q (opposite P) and R (the
// end of the first row) into `layout`; false, and nothing to draw, unless it
// is axis-aligned with its rows along x.
bool PlaceCellArray(const dg::DPoint2D& p, const dg::DPoint2D& q, const dg::DPoint2D& r, CellArrayLayout& layout);

// The bitmap pixel of the cell in `column` of `row` of the colour list
// (`pixels` is bitmap row 0, rows `stride` bytes apart).
inline unsigned char* CellPixel(unsigned char* pixels, size_t stride, const CellArrayLayout& layout, long long row,
                                long long column) {
    long long bitmapRow = layout.FirstRowOnTop ? layout.Rows - 1 - row : row;
    long long bitmapColumn = layout.Mirrored ? layout.Columns - 1 - column : column;
    return pixels + static_cast<size_t>(bitmapRow) * stride + 3 * static_cast<size_t>(bitmapColumn);
}

// Hands the bitmap `block` of `size` bytes to the sheet over the rectangle
// of the corners P and Q (the sheet takes the block).
void AddCellBitmap(lm2d::DrawingSheetData* sheet, const dg::DPoint2D& p, const dg::DPoint2D& q, unsigned char* block,
                   unsigned long size);

// Whether `available` bytes of colour list can describe the layout: always
// for up to cgm::limits::kShortListCells cells (missing values read as zero); above that a packed list must be
// complete and a run-length list must hold at least one run per row.
bool CellListPlausible(const CellArrayLayout& layout, const RasterColours& colours, size_t available);

// Reads the colour list at the cursor into the pixel rows (`pixels` is row 0,
// the bottom row; rows are `stride` bytes apart). Rows start on 16-bit
// boundaries; values of 1, 2 and 4 bits are packed several to a byte.
void DecodeCellList(cgm::ParamCursor& in, const RasterColours& colours, const CellArrayLayout& layout,
                    unsigned char* pixels, size_t stride);

}  // namespace raster
