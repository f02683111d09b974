// Number conversions both readers share.
#pragma once

namespace cgm {

// Single precision, saturating instead of overflowing to infinity.
constexpr float SaturatedFloat(double v) {
    if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
    if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
    return static_cast<float>(v);
}

}  // namespace cgm
