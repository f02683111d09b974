// Evaluation of B-spline curves: knot span search, Cox-de Boor basis
// functions, curve points and the corner parameters (hints).
//
// Records may come straight from file data, so every index is checked
// against knotCount and controlPointCount before it is used, and no
// non-finite result leaves these functions.

#include "spline/Nurb.h"

#include "core/Limits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using cgm::limits::kNurbMaxOrder;

bool HasKnots(const dnrbKnotVector* kv) { return kv && kv->knots && kv->order >= 1 && kv->knotCount >= kv->order; }

}  // namespace

std::int32_t dnrbFindSpan(const dnrbKnotVector* knotVector, double u) {
    if (!HasKnots(knotVector)) return -1;
    const double* U = knotVector->knots;
    const std::int32_t p = knotVector->order - 1;
    const std::int32_t last = knotVector->knotCount - knotVector->order;  // U[last]: end of range

    if (u >= U[last]) {
        // At the end of the range use the last span that is not empty.
        for (std::int32_t j = last - 1; j >= 0; --j)
            if (U[j] != U[last]) return j;
        return -1;
    }
    if (u <= U[p]) {
        // Last knot of the run that starts the range, but never past last - 1.
        std::int32_t i = p;
        while (i < last - 1 && U[i + 1] == U[p]) ++i;
        return i < last - 1 ? i : last - 1;
    }
    // Here U[low] <= u < U[high] on a well-formed vector. A decreasing or NaN
    // knot breaks that, so the search is bounded by the interval shrinking
    // and fails rather than spinning when no span matches.
    std::int32_t low = p, high = last;
    while (high - low > 1) {
        const std::int32_t mid = low + (high - low) / 2;
        if (u < U[mid])
            high = mid;
        else if (u >= U[mid + 1])
            low = mid;
        else
            return mid;
    }
    if (low < high && !(u < U[low]) && !(u >= U[low + 1])) return low;
    return -1;
}

int dnrbBasisFunctionCompute(const dnrbKnotVector* knotVector, double u, std::int32_t span, double* values) {
    // The order is checked before anything else: the work arrays hold
    // kNurbMaxOrder values.
    if (!knotVector || knotVector->order > kNurbMaxOrder || !HasKnots(knotVector) || !values) {
        std::printf("Invalid input to dnrbBasisFunctionCompute\n");
        return -1;
    }
    const double* U = knotVector->knots;
    const std::int32_t m = knotVector->knotCount;
    const std::int32_t p = knotVector->order - 1;
    // span >= p keeps U[span + 1 - j] inside the array, span <= m - p - 2
    // keeps U[span + j] there.
    if (!(u >= U[0] && u <= U[m - 1]) || span < p || span > m - p - 2) {
        std::printf("Invalid input to dnrbBasisFunctionCompute\n");
        return -1;
    }

    double N[kNurbMaxOrder], left[kNurbMaxOrder], right[kNurbMaxOrder];
    N[0] = 1.0;
    for (std::int32_t j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (std::int32_t r = 0; r < j; ++r) {
            // Zero only on an empty span, which dnrbFindSpan never returns
            // for a non-decreasing vector.
            const double denominator = right[r + 1] + left[j - r];
            if (denominator == 0.0 || !std::isfinite(denominator)) return -1;
            const double temp = N[r] / denominator;
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
    for (std::int32_t k = 0; k <= p; ++k)
        if (!std::isfinite(N[k])) return -1;
    for (std::int32_t k = 0; k <= p; ++k) values[k] = N[k];
    return 0;
}

int nurbCurveEvaluate(const nurbCurve* curve, double u, double* point) {
    if (!curve || !point || !curve->controlPolygon || !curve->controlPolygon->controlPoints) return -1;
    const dnrbKnotVector* kv = curve->knotVector;
    if (!HasKnots(kv) || std::isnan(u)) return -1;
    const double first = kv->knots[0];
    const double last = kv->knots[kv->knotCount - 1];
    if (u < first) u = first;
    if (u > last) u = last;

    const std::int32_t span = dnrbFindSpan(kv, u);
    if (span < 0) return -1;
    const std::int32_t p = kv->order - 1;
    const nurbControlPolygon* polygon = curve->controlPolygon;
    // Control points span - p .. span must exist: fewer points than the order,
    // or more knots than the polygon matches, simply cannot be evaluated.
    // An order above the limit is left to the basis functions, which report it.
    if (kv->order <= kNurbMaxOrder && (span < p || span >= polygon->controlPointCount)) return -1;
    double N[kNurbMaxOrder];
    if (dnrbBasisFunctionCompute(kv, u, span, N) != 0) return -1;

    const nurbControlPoint* P = polygon->controlPoints + (span - p);
    double x = 0.0, y = 0.0, z = 0.0;
    for (std::int32_t k = 0; k <= p; ++k) {
        x += N[k] * P[k].x;
        y += N[k] * P[k].y;
        z += N[k] * P[k].z;
    }
    if (curve->rational == 1) {
        double w = 0.0;
        for (std::int32_t k = 0; k <= p; ++k) w += N[k] * P[k].w;
        // Weights that cancel out put the point at infinity: no point at all.
        if (w == 0.0) return -1;
        x /= w;
        y /= w;
        z /= w;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return -1;
    point[0] = x;
    point[1] = y;
    point[2] = z;
    return 0;
}

int nurbCurveGetHint(const nurbCurve* curve, std::int32_t* count, double** values) {
    if (!count || !values) return -1;
    *count = 0;
    *values = nullptr;
    if (!curve || !curve->knotVector || !curve->knotVector->knots || curve->knotVector->knotCount < 1) return -1;
    const double* U = curve->knotVector->knots;
    const std::int32_t m = curve->knotVector->knotCount;
    // Multiplicity order - 1 drops continuity to C0: a possible corner.
    const std::int32_t cornerMultiplicity = curve->knotVector->order - 1;

    // Two passes over the runs of equal knots: count, then fill.
    double* hints = nullptr;
    std::int32_t n = 0;
    for (int pass = 0; pass < 2; ++pass) {
        n = 0;
        for (std::int32_t i = 0; i < m;) {
            std::int32_t j = i + 1;
            while (j < m && U[j] == U[i]) ++j;
            if (j - i >= cornerMultiplicity) {
                if (hints) hints[n] = U[i];
                ++n;
            }
            i = j;
        }
        if (pass == 0) {
            if (n == 0) return 0;
            hints = static_cast<double*>(std::malloc(static_cast<size_t>(n) * sizeof(double)));
            if (!hints) return -1;
        }
    }
    *count = n;
    *values = hints;
    return 0;
}
