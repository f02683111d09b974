#include "core/ColourValueExtent.h"

#include <cmath>

namespace cgm {

float ColourValueExtent::Map(double value, double min, double max) {
    if (std::isnan(value) || !std::isfinite(min) || !std::isfinite(max)) return 0.0f;
    double t;
    if (max == min)
        t = value > min ? 1.0 : 0.0;
    else
        // Halved, so that the span of a range wider than half the double
        // range stays finite; an infinite value gives ±infinity, clamped below.
        t = (value * 0.5 - min * 0.5) / (max * 0.5 - min * 0.5);
    if (!(t > 0.0)) return 0.0f;
    if (t >= 1.0) return 1.0f;
    return static_cast<float>(t);
}

float ColourValueExtent::Component(int c, int64_t value) const {
    if (!Declared || c < 0 || c > 2) return LowByte(value);
    return Map(static_cast<double>(value), Min[c], Max[c]);
}

}  // namespace cgm
