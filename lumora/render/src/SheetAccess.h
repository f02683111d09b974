#pragma once
// Bounds-checked access to what a primitive refers to in its sheet's tables:
// a model built by hand (or by a faulty loader) must not make us read beyond
// them.

#include "lm2d/DrawingSheetData.h"

#include <cstdint>
#include <vector>

namespace lmrender {

struct PointSpan {
    const dg::DPoint2D* Data = nullptr;
    size_t Count = 0;
};

inline PointSpan PoolSpan(const lm2d::PointPool& pool, uint64_t first, uint64_t count) {
    if (first > pool.size() || count > pool.size() - first) return {};
    return {pool.data() + first, static_cast<size_t>(count)};
}

inline PointSpan PointsOf(const lm2d::DrawingSheetData& sheet, const lm2d::Primitive& p) {
    return PoolSpan(sheet.GetPoints(), p.First, p.Count);
}

// The item of a table a primitive indexes, or null.
template <class T>
const T* ItemOf(const std::vector<T>& table, const lm2d::Primitive& p) {
    return p.First < table.size() ? &table[static_cast<size_t>(p.First)] : nullptr;
}

}  // namespace lmrender
