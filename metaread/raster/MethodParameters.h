#pragma once
// The method-specific parameters record of a TILE or BITONAL TILE element.

#include "core/ParamCursor.h"
#include "raster/RasterColours.h"

#include <memory>
#include <vector>

namespace raster {

struct MethodParameter {
    int Type = 0;                            // data type code of the record: 6 integer, 11 index, 20 bitstream
    int Value = 0;                           // integer and index members
    std::unique_ptr<unsigned char[]> Block;  // bitstream members: one whole PNG chunk
    int BlockLength = 0;
};

using MethodParameters = std::vector<MethodParameter>;

// Reads the record at the cursor into `out` (emptied first). False for a
// continued record, an unknown member type, or a member that does not fit the
// record or the element; the cursor then stands anywhere in the record.
bool ReadMethodParameters(cgm::ParamCursor& in, const RasterColours& precisions, MethodParameters& out);
void ClearMethodParameters(MethodParameters& params);

}  // namespace raster
