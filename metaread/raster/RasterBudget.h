#pragma once
// The cells the raster elements of one load have allocated, against the
// budget of cgm::limits::kRasterBudgetCells plus kRasterBudgetCellsPerByte
// for each byte read.

#include "core/Limits.h"

#include <cstdint>

namespace raster {

class RasterBudget {
public:
    void Reset() { Spent = 0; }
    // Counts `cells` and returns true when they fit the budget after
    // `bytesRead` bytes of data; otherwise counts nothing.
    bool Take(long long cells, uint64_t bytesRead) {
        if (cells < 0) return false;
        // Both terms stay far below 2^63 for any byte count a reader delivers.
        uint64_t perByte = bytesRead > (1ULL << 40) ? (1ULL << 40) : bytesRead;
        long long budget = cgm::limits::kRasterBudgetCells +
                           static_cast<long long>(perByte) * cgm::limits::kRasterBudgetCellsPerByte;
        if (cells > budget - Spent) return false;
        Spent += cells;
        return true;
    }
    long long Used() const { return Spent; }

private:
    long long Spent = 0;
};

}  // namespace raster
