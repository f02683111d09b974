#pragma once
// The load fuzz targets' classification of their input: loads that may
// allocate up to the raster cap are told apart from those held to the heap
// limit. Shared with tests/robustness, which checks the scan.

#include "core/ElementKeys.h"

#include <cstddef>
#include <cstdint>

namespace cgmtest {

// Whether bytes that start like a binary metafile hold a raster element
// anywhere (cell array, begin tile array, tile, bitonal tile): element
// headers are walked as the binary reader walks them. Anything that is
// not binary CGM (clear text has no raster elements) holds none; gzip is
// checked by its caller on the plain bytes.
inline bool HoldsRasterElement(const uint8_t* d, size_t n) {
    if (n >= 2 && d[0] == 0x1F && d[1] == 0x8B) return true;  // compressed: cannot tell
    if (n == 0 || d[0] != 0x00) return false;
    size_t at = 0;
    while (at + 2 <= n) {
        unsigned word = unsigned(d[at]) << 8 | d[at + 1];
        at += 2;
        const uint32_t key = cgm::MakeElementKey((word >> 12) & 0xF, (word >> 5) & 0x7F);
        if (key == cgm::kBeginTileArray || key == cgm::kCellArray || key == cgm::kBitonalTile || key == cgm::kTile)
            return true;
        // As the reader lays elements out: partitions follow one another
        // unpadded, and one pad byte ends an element of odd length.
        size_t length = word & 0x1F;
        if (length == 31) {
            length = 0;
            bool more = true;
            while (more && at + 2 <= n) {
                unsigned part = unsigned(d[at]) << 8 | d[at + 1];
                at += 2;
                more = (part & 0x8000) != 0;
                at += part & 0x7FFF;
                length += part & 0x7FFF;
                if (more && at > n) return false;
            }
        } else {
            at += length;
        }
        at += length & 1;
    }
    return false;
}

}  // namespace cgmtest
