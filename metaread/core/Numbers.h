// Number conversions both readers share.
#pragma once

namespace cgm {

// The largest single-precision value.
constexpr double kFloatMax = 3.4028234663852886e38;

// True when v converts to single precision without overflowing (not NaN).
constexpr bool FitsFloat(double v) { return v >= -kFloatMax && v <= kFloatMax; }

// Single precision, saturating instead of overflowing to infinity.
constexpr float SaturatedFloat(double v) {
    if (v > kFloatMax) return static_cast<float>(kFloatMax);
    if (v < -kFloatMax) return static_cast<float>(-kFloatMax);
    return static_cast<float>(v);
}

}  // namespace cgm
