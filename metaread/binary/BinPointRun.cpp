// Runs of points straight out of the parameter data. Point lists are the bulk
// of most metafiles, so the common VDC encodings are decoded here in one tight
// loop over whole points; every value comes out exactly as ReadPoint gives it.

#include "binary/CGMBinParser.h"

#include <cstdint>
#include <cstring>

namespace {

static_assert(sizeof(dg::DPoint2D) == 2 * sizeof(double), "a point is its two coordinates");

inline uint32_t Big16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

inline uint32_t Big32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

inline uint64_t Big64(const unsigned char* p) { return static_cast<uint64_t>(Big32(p)) << 32 | Big32(p + 4); }

// IEEE single precision as the value reader decodes it: infinities and NaNs
// read as positive zero, everything else as the number itself.
inline double Single(uint32_t bits) {
    if ((bits & 0x7F800000u) == 0x7F800000u) return 0.0;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline double Double(uint64_t bits) {
    if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) return 0.0;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Whole points: decode gives one value from its bytes. The output never
// overlaps the parameter data, which lets the compiler keep the loop tight.
template <int Bytes, class Decode>
size_t Run(const unsigned char* __restrict p, size_t count, dg::DPoint2D* __restrict out, double scale, Decode decode) {
    double* __restrict xy = &out[0].x;
    for (size_t i = 0; i < count; ++i) {
        xy[2 * i] = decode(p + 2 * Bytes * i) * scale;
        xy[2 * i + 1] = decode(p + 2 * Bytes * i + Bytes) * scale;
    }
    return count;
}

}  // namespace

size_t CGMBinParser::PointsRemaining() const {
    size_t bytes = static_cast<size_t>(PointBytes());
    return (Params.Remaining() + bytes - 1) / bytes;
}

void CGMBinParser::ReadPoints(dg::DPoint2D* out, size_t n) {
    const int pointBytes = PointBytes();
    size_t whole = Params.Remaining() / static_cast<size_t>(pointBytes);
    if (whole > n) whole = n;
    const unsigned char* p = Params.Here();
    const double scale = Attributes.CoordinateScale;
    size_t done = 0;
    if (whole) {
        if (VdcType != 1) {
            if (VdcIntegerPrecision == 16)
                done = Run<2>(p, whole, out, scale, [](const unsigned char* q) {
                    return static_cast<double>(static_cast<int16_t>(Big16(q)));
                });
            else if (VdcIntegerPrecision == 32)
                done = Run<4>(p, whole, out, scale, [](const unsigned char* q) {
                    return static_cast<double>(static_cast<int32_t>(Big32(q)));
                });
        } else if (VdcRealPrecision == 32) {
            if (VdcRealForm == static_cast<int>(cgm::RealForm::Fixed))
                done = Run<4>(p, whole, out, scale, [](const unsigned char* q) {
                    double v = static_cast<int16_t>(Big16(q)) + Big16(q + 2) / 65536.0;
                    return static_cast<double>(static_cast<float>(v));
                });
            else
                done = Run<4>(p, whole, out, scale, [](const unsigned char* q) { return Single(Big32(q)); });
        } else if (VdcRealPrecision == 64 && VdcRealForm != static_cast<int>(cgm::RealForm::Fixed)) {
            done = Run<8>(p, whole, out, scale, [](const unsigned char* q) {
                return static_cast<double>(static_cast<float>(Double(Big64(q))));
            });
        }
        Params.Skip(done * static_cast<size_t>(pointBytes));
    }
    // Other encodings, and a point cut short by the end of the data.
    for (; done < n; ++done) ReadPoint(out[done]);
}
