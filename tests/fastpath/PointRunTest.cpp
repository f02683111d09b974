#include "support/BinaryHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Encoding {
    const char* Name;
    int VdcType;
    int IntegerBits;
    int RealForm;
    int RealBits;
};

// Every VDC encoding the bulk reader decodes itself, and some it hands to
// ReadPoint (8, 24 and 40-bit integers, 64-bit fixed point).
const Encoding kEncodings[] = {
    {"int16", 0, 16, 1, 32},   {"int32", 0, 32, 1, 32},   {"int8", 0, 8, 1, 32},
    {"int24", 0, 24, 1, 32},   {"int40", 0, 40, 1, 32},   {"fixed32", 1, 16, 1, 32},
    {"float32", 1, 16, 0, 32}, {"float64", 1, 16, 0, 64}, {"fixed64", 1, 16, 1, 64},
};

class Parser : public cgmtest::BinaryHarness {
public:
    Parser(const Encoding& e, float scale, const std::vector<uint8_t>& data) {
        VdcType = e.VdcType;
        VdcIntegerPrecision = e.IntegerBits;
        VdcRealForm = e.RealForm;
        VdcRealPrecision = e.RealBits;
        Attributes.CoordinateScale = scale;
        Feed(data);
    }
};

// Bit patterns that need care: zeros of both signs, infinities, NaNs,
// denormals, extremes of the integers; then pseudo-random bytes.
std::vector<uint8_t> Data(size_t n, uint32_t seed) {
    static const uint8_t kSpecial[] = {0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x7F, 0x80, 0x00, 0x00,
                                       0xFF, 0x80, 0x00, 0x00, 0x7F, 0xC0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                       0x80, 0x7F, 0xFF, 0xFF, 0x7F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> d;
    for (size_t i = 0; i < n; ++i) {
        if (i < sizeof kSpecial) {
            d.push_back(kSpecial[i]);
        } else {
            seed = seed * 1664525u + 1013904223u;
            d.push_back(static_cast<uint8_t>(seed >> 24));
        }
    }
    return d;
}

// ReadPoints gives the very bits n calls of ReadPoint give and leaves the
// cursor where they leave it, also when the data ends inside a point.
TEST(PointRun, SameAsPointByPoint) {
    for (const Encoding& e : kEncodings) {
        for (float scale : {1.0f, 0.25f, 3.3f}) {
            for (size_t bytes : {0, 1, 3, 4, 7, 16, 17, 401, 4096}) {
                SCOPED_TRACE(std::string(e.Name) + " scale " + std::to_string(scale) + " bytes " +
                             std::to_string(bytes));
                std::vector<uint8_t> data = Data(bytes, static_cast<uint32_t>(bytes * 7 + 1));
                Parser one(e, scale, data), bulk(e, scale, data);
                std::vector<dg::DPoint2D> expected;
                while (one.Remaining() > 0) {
                    dg::DPoint2D p;
                    one.ReadPoint(p);
                    expected.push_back(p);
                }
                ASSERT_EQ(bulk.PointsRemaining(), expected.size());
                std::vector<dg::DPoint2D> got(expected.size());
                bulk.ReadPoints(got.data(), got.size());
                EXPECT_EQ(bulk.Remaining(), one.Remaining());
                EXPECT_EQ(
                    0, got.empty() ? 0 : std::memcmp(got.data(), expected.data(), got.size() * sizeof(dg::DPoint2D)));
            }
        }
    }
}

// Asking for more points than the data holds completes them with zero
// bytes, as ReadPoint does past the end.
TEST(PointRun, PastTheEndReadsZeros) {
    Parser p(kEncodings[0], 1.0f, {0x00, 0x05, 0xFF, 0xFF});
    dg::DPoint2D pts[3];
    p.ReadPoints(pts, 3);
    EXPECT_EQ(pts[0], dg::DPoint2D(5, -1));
    EXPECT_EQ(pts[1], dg::DPoint2D(0, 0));
    EXPECT_EQ(pts[2], dg::DPoint2D(0, 0));
    EXPECT_EQ(p.Remaining(), 0);
}

}  // namespace
