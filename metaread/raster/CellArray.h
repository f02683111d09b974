#pragma once
// The colour list of a CELL ARRAY element, read through the element's
// parameter cursor, turned into the pixels of a 24-bit bottom-up bitmap.

#include "binary/ParamCursor.h"
#include "core/Limits.h"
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
