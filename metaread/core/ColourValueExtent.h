// COLOUR VALUE EXTENT: the range of the direct colour values a metafile
// writes. Once a file declares one, each component maps linearly from its
// range onto 0..1; without one, a component keeps its low byte over 255, the
// rule the readers have always applied.
#pragma once

#include "dg/Geometry.h"

#include <cstdint>

namespace cgm {

struct ColourValueExtent {
    bool Declared = false;
    double Min[3] = {0.0, 0.0, 0.0};  // red, green, blue
    double Max[3] = {255.0, 255.0, 255.0};

    // The extent of a COLOUR VALUE EXTENT element: the minimum and maximum
    // colours' components, as read.
    void Declare(const double min[3], const double max[3]) {
        for (int c = 0; c < 3; ++c) {
            Min[c] = min[c];
            Max[c] = max[c];
        }
        Declared = true;
    }
    void Declare(int64_t minR, int64_t minG, int64_t minB, int64_t maxR, int64_t maxG, int64_t maxB) {
        const double min[3] = {double(minR), double(minG), double(minB)};
        const double max[3] = {double(maxR), double(maxG), double(maxB)};
        Declare(min, max);
    }
    // Back to no declared extent (the start of a load).
    void Reset() { *this = ColourValueExtent(); }

    // Component `c` (0 red, 1 green, 2 blue) of a direct colour value as it
    // was read (unsigned in binary, as written in clear text), in 0..1.
    float Component(int c, int64_t value) const;
    // The opaque colour of three components.
    dg::Color Colour(int64_t red, int64_t green, int64_t blue) const {
        return dg::Color(Component(0, red), Component(1, green), Component(2, blue), 1.0f);
    }

    // (value - min) / (max - min) clamped to 0..1. A reversed range maps
    // reversed; an empty one (max == min) gives 1 above it and 0 otherwise.
    // NaN, or a non-finite bound, gives 0; an infinite value clamps like any
    // value beyond the range.
    static float Map(double value, double min, double max);
    // The rule without an extent: the low byte over 255.
    static float LowByte(int64_t value) { return static_cast<float>(static_cast<uint64_t>(value) & 0xFFu) / 255.0f; }
};

}  // namespace cgm
