#pragma once
// Point lists in, sheet polygons out: small helpers of the tests that draw
// through the core frame and measure what landed on a sheet.

#include "lm2d/DrawingSheetData.h"
#include "lm2d/PointList.h"

#include <cmath>
#include <vector>

namespace cgmtest {

inline lm2d::dvPoint2DList* MakeList(const std::vector<dg::DPoint2D>& pts) {
    auto* list = new lm2d::dvPoint2DList();
    for (const auto& p : pts) list->Add(p);
    return list;
}

inline std::vector<dg::DPoint2D> Rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Points of one primitive of a sheet.
inline std::vector<dg::DPoint2D> PointsOf(const lm2d::DrawingSheetData& sheet, const lm2d::Primitive& p) {
    const auto& pool = sheet.GetPoints();
    return std::vector<dg::DPoint2D>(pool.begin() + p.First, pool.begin() + p.First + p.Count);
}

inline double Area(const std::vector<dg::DPoint2D>& poly) {
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& p = poly[i];
        const auto& q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2;
}

}  // namespace cgmtest
