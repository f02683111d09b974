#pragma once
// A growable list of 2D points, the currency of every point primitive.

#include "dg/Geometry.h"

#include <cstddef>
#include <vector>

namespace lm2d {

class dvPoint2DList {
public:
    dvPoint2DList() = default;
    explicit dvPoint2DList(size_t reserve) { Points.reserve(reserve); }

    void Add(const dg::DPoint2D& p) { Points.push_back(p); }
    void Add(double x, double y) { Points.emplace_back(x, y); }
    size_t GetSize() const { return Points.size(); }
    void Reserve(size_t n) { Points.reserve(n); }
    void Clear() { Points.clear(); }
    const dg::DPoint2D& operator[](size_t i) const { return Points[i]; }
    dg::DPoint2D& operator[](size_t i) { return Points[i]; }
    const dg::DPoint2D* Data() const { return Points.data(); }
    std::vector<dg::DPoint2D>::const_iterator begin() const { return Points.begin(); }
    std::vector<dg::DPoint2D>::const_iterator end() const { return Points.end(); }

    std::vector<dg::DPoint2D> Points;
};

}  // namespace lm2d
