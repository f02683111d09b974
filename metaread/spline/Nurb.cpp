// Construction, validation and release of the B-spline records.

#include "spline/Nurb.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kClosedTolerance = 1e-6;
// A decrease smaller than this fraction of the knot range is rounding noise.
constexpr double kKnotDropTolerance = 0.001;

}  // namespace

dnrbKnotVector* dnrbKnotVectorCreate(std::int32_t order, std::int32_t knotCount, const double* knots) {
    // Fewer knots than the order leave nothing to clamp against (and the
    // clamp would index outside the array).
    if (order < 1 || knotCount < 1 || knotCount < order) {
        std::printf("Invalid input to dnrbKnotVectorCreate\n");
        return nullptr;
    }
    auto* kv = static_cast<dnrbKnotVector*>(std::calloc(1, sizeof(dnrbKnotVector)));
    if (!kv) return nullptr;
    // calloc checks the count * size product for overflow.
    kv->knots = static_cast<double*>(std::calloc(static_cast<size_t>(knotCount), sizeof(double)));
    if (!kv->knots) {
        std::free(kv);
        return nullptr;
    }
    kv->order = order;
    kv->knotCount = knotCount;
    if (!knots) return kv;

    std::memcpy(kv->knots, knots, static_cast<size_t>(knotCount) * sizeof(double));
    // Clamp: the curve starts at the first and ends at the last control point
    // whatever end knots the file gave. Interleaved so that overlapping ends
    // (knotCount < 2 * order) resolve the same way every time.
    double* u = kv->knots;
    for (std::int32_t i = 0; i < order; ++i) {
        u[i] = u[order - 1];
        u[knotCount - 1 - i] = u[knotCount - order];
    }
    if (dnrbKnotVectorValidate(kv) != 0) {
        dnrbKnotVectorDestroy(kv);
        return nullptr;
    }
    return kv;
}

void dnrbKnotVectorDestroy(dnrbKnotVector* knotVector) {
    if (!knotVector) return;
    std::free(knotVector->knots);
    std::free(knotVector);
}

int dnrbKnotVectorValidate(dnrbKnotVector* knotVector) {
    if (!knotVector || !knotVector->knots || knotVector->knotCount < 1) return -1;
    double* u = knotVector->knots;
    const std::int32_t last = knotVector->knotCount - 1;
    // Only knots after the first are repaired, so the range stays fixed.
    const double range = u[last] - u[0];
    for (std::int32_t i = 0; i < last; ++i) {
        if (u[i] > u[i + 1]) {
            const double drop = u[i] - u[i + 1];
            if (drop >= kKnotDropTolerance * range) return -1;
            u[i + 1] = u[i];
        }
    }
    return 0;
}

nurbControlPolygon* nurbControlPolygonCreate(std::int32_t count, const double* points) {
    if (count < 1) {
        std::printf("Invalid input to nurbControlPolygonCreate\n");
        return nullptr;
    }
    auto* polygon = static_cast<nurbControlPolygon*>(std::calloc(1, sizeof(nurbControlPolygon)));
    if (!polygon) return nullptr;
    polygon->controlPoints = static_cast<nurbControlPoint*>(
        std::calloc(static_cast<size_t>(count), sizeof(nurbControlPoint)));
    if (!polygon->controlPoints) {
        std::free(polygon);
        return nullptr;
    }
    polygon->controlPointCount = count;
    for (std::int32_t i = 0; points && i < count; ++i) {
        const double* p = points + static_cast<size_t>(i) * 4;
        polygon->controlPoints[i] = {p[0], p[1], p[2], p[3]};
    }
    return polygon;
}

void nurbControlPolygonDestroy(nurbControlPolygon* polygon) {
    if (!polygon) return;
    std::free(polygon->controlPoints);
    std::free(polygon);
}

int nurbCurveIsClosed(const nurbCurve* curve) {
    if (!curve || !curve->controlPolygon || !curve->controlPolygon->controlPoints ||
        curve->controlPolygon->controlPointCount < 1)
        return 0;
    const nurbControlPolygon* polygon = curve->controlPolygon;
    const nurbControlPoint& p = polygon->controlPoints[0];
    const nurbControlPoint& q = polygon->controlPoints[polygon->controlPointCount - 1];
    const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z, dw = q.w - p.w;
    if (!(std::fabs(dx) <= kClosedTolerance && std::fabs(dy) <= kClosedTolerance && std::fabs(dz) <= kClosedTolerance &&
          std::fabs(dw) <= kClosedTolerance))
        return 0;
    // The gap is measured in the first point's projected space; a zero weight
    // leaves that undefined, which never counts as closed.
    if (p.w == 0.0) return 0;
    const double gap = std::sqrt(dx * dx + dy * dy + dz * dz) / std::fabs(p.w);
    return gap <= kClosedTolerance ? 1 : 0;
}

nurbCurve* nurbCurveCreate(std::int32_t order, std::int32_t knotCount, const double* knots,
                           std::int32_t controlPointCount, const double* controlPoints, std::int32_t rational,
                           std::int32_t closed) {
    if ((rational != 0 && rational != 1) || (closed != 0 && closed != 1)) {
        std::printf("Invalid input to nurbCurveCreate\n");
        return nullptr;
    }
    auto* curve = static_cast<nurbCurve*>(std::calloc(1, sizeof(nurbCurve)));
    if (!curve) return nullptr;
    curve->rational = rational;
    curve->closed = closed;
    curve->knotVector = dnrbKnotVectorCreate(order, knotCount, knots);
    curve->controlPolygon = nurbControlPolygonCreate(controlPointCount, controlPoints);
    if (!curve->knotVector || !curve->controlPolygon) {
        nurbCurveDestroy(curve);
        return nullptr;
    }
    if (knots && controlPoints) curve->closed = nurbCurveIsClosed(curve);
    return curve;
}

void nurbCurveDestroy(nurbCurve* curve) {
    if (!curve) return;
    dnrbKnotVectorDestroy(curve->knotVector);
    nurbControlPolygonDestroy(curve->controlPolygon);
    std::free(curve);
}
