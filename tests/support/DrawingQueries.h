#pragma once
// What a load left in a drawing, for the reader tests: a sheet, its
// primitives, the draw state and the points of a primitive.

#include "lm2d/DrawingData.h"

#include <vector>

namespace cgmtest {

inline lm2d::DrawingSheetData& SheetOf(lm2d::DrawingData& drawing, unsigned sheet = 0) {
    return *drawing.GetDrawingSheet(sheet, true);
}

inline const lm2d::DrawState& StateOf(const lm2d::DrawingData& drawing, const lm2d::Primitive& p) {
    return drawing.GetStates()[p.State];
}

// The points of a point primitive.
inline std::vector<dg::DPoint2D> PointsOf(lm2d::DrawingData& drawing, const lm2d::Primitive& p, unsigned sheet = 0) {
    const auto& pool = SheetOf(drawing, sheet).GetPoints();
    return std::vector<dg::DPoint2D>(pool.begin() + static_cast<long>(p.First),
                                     pool.begin() + static_cast<long>(p.First + p.Count));
}

}  // namespace cgmtest
