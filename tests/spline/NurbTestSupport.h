#pragma once
// Shared helpers of the spline tests: owning curve handles, curve builders
// and capture of what a call prints.

#include "spline/Nurb.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nurbtest {

struct CurveDeleter {
    void operator()(nurbCurve* curve) const { nurbCurveDestroy(curve); }
};
using CurvePtr = std::unique_ptr<nurbCurve, CurveDeleter>;

struct KnotVectorDeleter {
    void operator()(dnrbKnotVector* kv) const { dnrbKnotVectorDestroy(kv); }
};
using KnotVectorPtr = std::unique_ptr<dnrbKnotVector, KnotVectorDeleter>;

using Point4 = std::array<double, 4>;  // x, y, z, w

inline std::vector<double> Flatten(const std::vector<Point4>& points) {
    std::vector<double> flat;
    for (const Point4& p : points) flat.insert(flat.end(), p.begin(), p.end());
    return flat;
}

// Builds a curve with well-formed sizes from the given arrays.
inline CurvePtr MakeCurve(int order, const std::vector<double>& knots, const std::vector<Point4>& points,
                          int rational = 0) {
    const std::vector<double> flat = Flatten(points);
    return CurvePtr(nurbCurveCreate(order, static_cast<std::int32_t>(knots.size()), knots.data(),
                                    static_cast<std::int32_t>(points.size()), flat.data(), rational, 0));
}

// Runs f and returns everything it printed on standard output.
template <class F>
std::string Printed(F&& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

inline std::string Repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

}  // namespace nurbtest
