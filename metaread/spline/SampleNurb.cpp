// Sampling a B-spline curve into a polyline.

#include "spline/SampleNurb.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSteps = 100;

void AddCurvePoint(const nurbCurve* curve, double t, double scale, lm2d::dvPoint2DList& list) {
    double p[3];
    if (nurbCurveEvaluate(curve, t, p) != 0) return;
    const double x = scale * p[0];
    const double y = scale * p[1];
    // A huge scale can still overflow a finite point.
    if (std::isfinite(x) && std::isfinite(y)) list.Add(x, y);
}

}  // namespace

void SampleNurbCurve(const nurbCurve* curve, float start, float end, double scale, lm2d::dvPoint2DList& list) {
    if (!curve) return;
    std::int32_t hintCount = 0;
    double* hints = nullptr;
    if (nurbCurveGetHint(curve, &hintCount, &hints) != 0) {
        std::printf("Cannot get nurb hint\n");
        hintCount = 0;
        hints = nullptr;
    }

    const double first = start, last = end;
    const double step = (last - first) / kSteps;
    if (!(first > last)) {
        // t is a running sum: rounding may leave the final t just above end,
        // and then the end point is not sampled. The sample count bounds the
        // loop for a zero or non-finite step.
        double t = first;
        for (int i = 0; i <= kSteps; ++i) {
            // Corners strictly between the previous sample and this one.
            if (t - step >= first)
                for (std::int32_t h = 0; h < hintCount; ++h)
                    if (t - step < hints[h] && hints[h] < t) AddCurvePoint(curve, hints[h], scale, list);
            AddCurvePoint(curve, t, scale, list);
            t += step;
            if (t > last) break;
        }
    }
    std::free(hints);
}
