// Direct colour components with and without a declared colour value extent.

#include "core/ColourValueExtent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(ColourValueExtent, WithoutAnExtentTheLowByteOver255) {
    cgm::ColourValueExtent none;
    EXPECT_FALSE(none.Declared);
    struct Case {
        int64_t value;
        float expected;
    };
    const Case cases[] = {
        {0x01FF, 1.0f},  // the binary example: 0x01FF 0x0080 0x0000 -> (1, 128/255, 0)
        {0x0080, 128.0f / 255.0f},
        {0x0000, 0.0f},
        {300, 44.0f / 255.0f},  // the clear-text example: "300 0 255" -> (44/255, 0, 1)
        {255, 1.0f},
        {0xB333, 0x33 / 255.0f},  // a 16-bit value without an extent keeps its low byte
        {-1, 1.0f},               // clear text: the low byte of the value as written
    };
    for (const Case& c : cases)
        for (int component = 0; component < 3; ++component)
            EXPECT_EQ(none.Component(component, c.value), c.expected) << c.value;
}

// The rule the readers apply today, in both their forms: one drop-in.
TEST(ColourValueExtent, LowByteEqualsBothReadersPresentRules) {
    for (int64_t v = -70000; v <= 140000; ++v) {
        float binary = static_cast<float>((static_cast<uint32_t>(v) & 0xFF) / 255.0);
        float text = static_cast<float>(static_cast<unsigned>(static_cast<int>(v)) & 0xFFu) / 255.0f;
        ASSERT_EQ(cgm::ColourValueExtent::LowByte(v), binary) << v;
        ASSERT_EQ(cgm::ColourValueExtent::LowByte(v), text) << v;
    }
}

TEST(ColourValueExtent, DeclaredExtentMapsEachComponentLinearly) {
    cgm::ColourValueExtent e;
    e.Declare(0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);  // a 16-bit producer
    EXPECT_TRUE(e.Declared);
    struct Case {
        int64_t value;
        float expected;
    };
    const Case cases[] = {
        {0xB333, static_cast<float>(0xB333 / 65535.0)},  // about 0.7, not 0.2
        {0x8000, static_cast<float>(0x8000 / 65535.0)},  // about 0.5, not black
        {0xFFFF, 1.0f},
        {0, 0.0f},
        {0x1FFFF, 1.0f},  // beyond the range: clamped
        {-5, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(e.Component(1, c.value), c.expected) << c.value;
    dg::Color pink = e.Colour(0xFFFF, 0xC0C0, 0xCBCB);
    EXPECT_EQ(pink.Red, 1.0f);
    EXPECT_NEAR(pink.Green, 0.753f, 1e-3);
    EXPECT_NEAR(pink.Blue, 0.796f, 1e-3);
    EXPECT_EQ(pink.Alpha, 1.0f);
}

TEST(ColourValueExtent, PerComponentRangesAndResets) {
    cgm::ColourValueExtent e;
    e.Declare(10, 0, 100, 20, 1000, 50);  // blue reversed
    EXPECT_FLOAT_EQ(e.Component(0, 15), 0.5f);
    EXPECT_FLOAT_EQ(e.Component(1, 250), 0.25f);
    EXPECT_FLOAT_EQ(e.Component(2, 60), 0.8f);
    EXPECT_EQ(e.Component(2, 100), 0.0f);
    EXPECT_EQ(e.Component(2, 40), 1.0f);
    e.Reset();
    EXPECT_FALSE(e.Declared);
    EXPECT_EQ(e.Component(0, 0x1FF), 1.0f);
}

TEST(ColourValueExtent, MapGuardsEmptyRangesAndNonFiniteInput) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double value, min, max;
        float expected;
    };
    const Case cases[] = {
        {"middle", 5, 0, 10, 0.5f},
        {"below", -1, 0, 10, 0.0f},
        {"above", 11, 0, 10, 1.0f},
        {"empty range, at it", 7, 7, 7, 0.0f},
        {"empty range, above", 8, 7, 7, 1.0f},
        {"empty range, below", 6, 7, 7, 0.0f},
        {"NaN value", nan, 0, 10, 0.0f},
        {"infinite value", inf, 0, 10, 1.0f},
        {"minus infinite value", -inf, 0, 10, 0.0f},
        {"NaN bound", 5, nan, 10, 0.0f},
        {"infinite bound", 5, 0, inf, 0.0f},
        {"range wider than half the doubles", 0, -1e308, 1e308, 0.5f},
    };
    for (const Case& c : cases) EXPECT_EQ(cgm::ColourValueExtent::Map(c.value, c.min, c.max), c.expected) << c.name;
}

TEST(ColourValueExtent, EmptyDeclaredRangeIsAStep) {
    cgm::ColourValueExtent e;
    e.Declare(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(e.Colour(0, 1, 0xFFFF), dg::Color(0, 1, 1, 1));
}

}  // namespace
