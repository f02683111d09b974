#pragma once
// The precisions and colour state the raster decoders read with, copied out
// of the parser so that the decoders work on plain byte buffers.

#include "core/ParamCursor.h"
#include "core/ColourValueExtent.h"
#include "dg/Geometry.h"

#include <cstdint>
#include <vector>

namespace raster {

// One cell as it is stored: blue, green, red.
struct Bgr {
    unsigned char B = 0xFF, G = 0xFF, R = 0xFF;
};

// A colour component in 0..1 becomes 0..255, truncated toward zero.
inline unsigned char ComponentByte(float c) {
    float v = c * 255.0f;
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    return static_cast<unsigned char>(v);
}

inline Bgr ToBgr(const dg::Color& c) {
    Bgr b;
    b.B = ComponentByte(c.Blue);
    b.G = ComponentByte(c.Green);
    b.R = ComponentByte(c.Red);
    return b;
}

struct RasterColours {
    int IntegerPrecision = 16;
    int IndexPrecision = 16;
    int ColourPrecision = 8;
    int ColourIndexPrecision = 8;
    int ColourSelectionMode = 0;  // 0 indexed, otherwise direct
    const std::vector<dg::Color>* ColourTable = nullptr;
    // The file's colour value extent; direct colours map through it once declared.
    const cgm::ColourValueExtent* Extent = nullptr;

    bool Indexed() const { return ColourSelectionMode == 0; }

    // The table entry of an index, or `missing` when the table has none.
    Bgr Lookup(uint32_t index, const dg::Color& missing) const {
        if (ColourTable && index < ColourTable->size()) return ToBgr((*ColourTable)[index]);
        return ToBgr(missing);
    }
};

inline RasterColours MakeRasterColours(int integerPrecision, int indexPrecision, int colourPrecision,
                                       int colourIndexPrecision, int colourSelectionMode,
                                       const std::vector<dg::Color>* table) {
    RasterColours c;
    c.IntegerPrecision = integerPrecision;
    c.IndexPrecision = indexPrecision;
    c.ColourPrecision = colourPrecision;
    c.ColourIndexPrecision = colourIndexPrecision;
    c.ColourSelectionMode = colourSelectionMode;
    c.ColourTable = table;
    return c;
}

// Width in bits that one value of precision `bits` takes: 1, 2 and 4 bits are
// packed several to a byte; anything else takes max(bits / 8, 1) whole bytes.
inline long long ValueWidth(int bits) {
    if (bits == 1 || bits == 2 || bits == 4) return bits;
    long long k = bits / 8;
    return 8 * (k < 1 ? 1 : k);
}

// Width in bits of a value read as whole bytes: max(bits / 8, 1) bytes.
inline long long ByteWidth(int bits) {
    long long k = bits / 8;
    return 8 * (k < 1 ? 1 : k);
}

// Direct colour component `c` (0 red, 1 green, 2 blue) of `bits` bits. With
// a declared colour value extent it maps through the extent; otherwise packed
// precisions are scaled to the full byte range and whole-byte ones keep their
// low byte.
inline unsigned char DirectComponent(cgm::ParamCursor& in, int bits, int c, const cgm::ColourValueExtent* extent) {
    uint32_t v = in.Value(ValueWidth(bits));
    if (extent && extent->Declared) return ComponentByte(extent->Component(c, v));
    if (bits == 1 || bits == 2 || bits == 4) return static_cast<unsigned char>(v * 255u / ((1u << bits) - 1u));
    return ComponentByte(static_cast<float>((v & 0xFF) / 255.0));
}

// One colour specifier: an index of `bits` looked up in the table (`missing`
// without an entry), or three direct components of `bits` each.
inline Bgr ReadCellColour(cgm::ParamCursor& in, const RasterColours& c, int bits, const dg::Color& missing) {
    if (c.Indexed()) return c.Lookup(in.Value(ValueWidth(bits)), missing);
    Bgr b;
    b.R = DirectComponent(in, bits, 0, c.Extent);
    b.G = DirectComponent(in, bits, 1, c.Extent);
    b.B = DirectComponent(in, bits, 2, c.Extent);
    return b;
}

}  // namespace raster
