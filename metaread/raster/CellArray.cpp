#include "raster/CellArray.h"

#include "core/SheetOutput.h"
#include "raster/TileArray.h"

#include <algorithm>

namespace raster {

namespace {

// Bits of one cell's colour: an index, or three direct components.
long long CellBits(const CellArrayLayout& layout, const RasterColours& colours) {
    long long w = ValueWidth(layout.Precision);
    return colours.Indexed() ? w : 3 * w;
}

}  // namespace

bool PlaceCellArray(const dg::DPoint2D& p, const dg::DPoint2D& q, const dg::DPoint2D& r, CellArrayLayout& layout) {
    if (p.y != r.y || r.x != q.x) return false;
    layout.Mirrored = !(r.x > p.x);
    layout.FirstRowOnTop = !(p.y < q.y);
    return true;
}

void AddCellBitmap(lm2d::DrawingSheetData* sheet, const dg::DPoint2D& p, const dg::DPoint2D& q, unsigned char* block,
                   unsigned long size) {
    float left = static_cast<float>(std::min(p.x, q.x)), right = static_cast<float>(std::max(p.x, q.x));
    float bottom = static_cast<float>(std::min(p.y, q.y)), top = static_cast<float>(std::max(p.y, q.y));
    cgm::AddBitmap(sheet, left, top, right, bottom, block, size);
}

bool CellListPlausible(const CellArrayLayout& layout, const RasterColours& colours, size_t available) {
    if (layout.Columns * layout.Rows <= cgm::limits::kShortListCells) return true;
    unsigned long long bits = static_cast<unsigned long long>(available) * 8;
    if (layout.Mode == 1)
        return bits >= static_cast<unsigned long long>(layout.Columns * layout.Rows) * CellBits(layout, colours);
    if (layout.Mode == 0)
        return bits >= static_cast<unsigned long long>(layout.Rows) *
                           (ByteWidth(colours.IntegerPrecision) + CellBits(layout, colours));
    return false;  // no list at all
}

void DecodeCellList(cgm::ParamCursor& in, const RasterColours& colours, const CellArrayLayout& layout,
                    unsigned char* pixels, size_t stride) {
    if (layout.Mode != 0 && layout.Mode != 1) return;  // stays black
    const long long countBits = ByteWidth(colours.IntegerPrecision);
    for (long long r = 0; r < layout.Rows; ++r) {
        long long bitmapRow = layout.FirstRowOnTop ? layout.Rows - 1 - r : r;
        unsigned char* row = pixels + static_cast<size_t>(bitmapRow) * stride;
        unsigned long long rowStart = in.BitPosition();
        long long pending = 0;  // run-length: cells left in the current run
        Bgr colour;
        for (long long c = 0; c < layout.Columns; ++c) {
            if (layout.Mode == 1 || pending == 0) {
                if (layout.Mode == 0) pending = in.Value(countBits);
                colour = ReadCellColour(in, colours, layout.Precision, dg::Color::WHITE);
            }
            // A run never continues into the next row; a count of 0 colours
            // the rest of the row.
            --pending;
            long long column = layout.Mirrored ? layout.Columns - 1 - c : c;
            unsigned char* p = row + 3 * static_cast<size_t>(column);
            p[0] = colour.B;
            p[1] = colour.G;
            p[2] = colour.R;
        }
        // Every row starts on a 16-bit boundary of the list.
        unsigned long long rowBytes = (in.BitPosition() - rowStart + 7) / 8;
        in.AlignToByte();
        if ((rowBytes & 1) && !in.AtEnd()) in.Skip(1);
    }
}

}  // namespace raster
