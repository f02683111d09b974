// Integer, real, colour and VDC readers.

#include "support/TextHarness.h"

#include <climits>

using cgmtest::TextHarness;

namespace {

// Checks how parameter tokens become integers, reals, colour components and coordinates. Each test
// opens a parameter list, calls one reader and compares both its result and the variable it was
// given. The distinction that matters throughout is between a value that is stored although the
// read fails, as when it is out of range, and a failure that leaves the variable untouched.
struct IntCase {
    const char* Token;
    bool Ranged;  // with the initial integer range [-32768, 32767]
    bool Ok;
    int Value;
};

TEST(TextReadInteger, ConvertsPlainAndBasedIntegers) {
    // Digits after `#` are taken in the base before it: 8#777 is 7*64 + 7*8 + 7 = 511. Conversion
    // ends at the first character that is no digit of the base, so 2#102 uses "10" and gives 2.
    const IntCase cases[] = {
        {"42", true, true, 42},
        {"-42", true, true, -42},
        {"+7", true, true, 7},
        {"16#FF", true, true, 255},
        {"-16#ff", true, true, -255},
        {"2#102", true, true, 2},  // conversion stops at the 2
        {"8#777", true, true, 511},
        {"36#Z", true, true, 35},
        {"12abc", true, true, 12},
        {"abc", true, true, 0},         // no number reads as 0
        {"40000", true, false, 40000},  // out of range: stored, read fails
        {"-32769", true, false, -32769},
        {"-32768", true, true, -32768},
        {"16#7FFFFFFF", false, true, INT_MAX},
        {"16#80000000", false, false, 99},  // based overflow fails, nothing stored
        {"1#1", false, false, 99},          // base outside 2..36
        {"37#1", false, false, 99},
        {"-2147483648", false, true, INT_MIN},
        {"99999999999", false, true, INT_MAX},  // plain decimal saturates
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.Token);
        TextHarness p;
        p.OpenParams(std::string(c.Token) + ";");
        // 99 is a marker: none of the tokens converts to it, so finding it afterwards proves that
        // nothing was stored.
        int v = 99;
        // A null range turns the range check off, which lets the cases reach the limits of int
        // itself.
        EXPECT_EQ(p.ReadInteger(c.Ranged ? p.IntegerRange : nullptr, v), c.Ok);
        EXPECT_EQ(v, c.Value);
    }
}

TEST(TextReadInteger, FailsWithoutTokenAndLeavesValue) {
    TextHarness p;
    p.OpenParams("5 '' ;");
    int v = 0;
    EXPECT_TRUE(p.ReadInteger(nullptr, v));
    // The first read stored 5; the marker is put back so that a write by either failing read would
    // show.
    v = 99;
    EXPECT_FALSE(p.ReadInteger(nullptr, v));  // empty quoted token
    EXPECT_FALSE(p.ReadInteger(nullptr, v));  // end of element
    EXPECT_EQ(v, 99);
}

struct RealCase {
    const char* Token;
    bool Ranged;
    bool Ok;
    double Value;
};

TEST(TextReadReal, ConvertsDecimalsAndExponents) {
    // NAN and INF count as text without a number and read as 0. A zero mantissa stays 0 whatever
    // the exponent, and underflow such as 1E-400 succeeds with 0, whereas overflow fails.
    const RealCase cases[] = {
        {"1.5", true, true, 1.5},
        {"1.5E2", true, true, 150.0},
        {"1.5e2", true, true, 150.0},
        {"25E-1", true, true, 2.5},
        {"3E-1", true, true, 0.3},
        {"-2.5E+1", true, true, -25.0},
        {".5", true, true, 0.5},
        {"7.", true, true, 7.0},
        {"x", true, true, 0.0},
        {"NAN", true, true, 0.0},
        {"INF", true, true, 0.0},
        {"0E400", true, true, 0.0},
        {"32767.5", true, false, 32767.5},  // out of range: stored, read fails
        {"-32768", true, true, -32768.0},
        {"1E400", false, false, 99.0},  // overflow fails, nothing stored
        {"1E99999999999", false, false, 99.0},
        {"1E-400", false, true, 0.0},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.Token);
        TextHarness p;
        p.OpenParams(std::string(c.Token) + ";");
        double v = 99.0;
        EXPECT_EQ(p.ReadReal(c.Ranged ? p.RealRange : nullptr, v), c.Ok);
        // This comparison allows a few units in the last place, so 3E-1 need not match the literal
        // 0.3 bit for bit.
        EXPECT_DOUBLE_EQ(v, c.Value);
    }
}

TEST(TextReadDirectColour, TakesLowBytesAndKeepsAlpha) {
    TextHarness p;
    // Two colours of three components each. The low byte of 300 is 300 - 256 = 44, that of -1 is
    // 255 and that of 256 is 0.
    p.OpenParams("300 0 255 -1 256 128;");
    // Alpha starts at 0.25 so that a reader resetting it to 0 or 1 would be noticed.
    dg::Color c(0.5f, 0.5f, 0.5f, 0.25f);
    p.ReadDirectColour(c);
    EXPECT_FLOAT_EQ(c.Red, 44.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.Green, 0.0f);
    EXPECT_FLOAT_EQ(c.Blue, 1.0f);
    EXPECT_FLOAT_EQ(c.Alpha, 0.25f);
    p.ReadDirectColour(c);
    EXPECT_FLOAT_EQ(c.Red, 1.0f);
    EXPECT_FLOAT_EQ(c.Green, 0.0f);
    EXPECT_FLOAT_EQ(c.Blue, 128.0f / 255.0f);
    // Nothing left: components keep their values.
    p.ReadDirectColour(c);
    EXPECT_FLOAT_EQ(c.Blue, 128.0f / 255.0f);
}

struct VdcCase {
    // In the cases below, 0 selects integer coordinates and 1 real ones.
    int VdcType;
    float Scale;
    const char* Token;
    bool Ok;
    double Value;
};

TEST(TextReadVdcValue, ChecksRangeRoundsRealsAndScales) {
    // Real coordinates are rounded to float, so 0.1 is expected as the double nearest to 0.1f, not
    // as 0.1. The scale multiplies the result: 3 at scale 0.5 gives 1.5. As with plain numbers,
    // 32768 fails the range check but is still stored.
    const VdcCase cases[] = {
        {0, 1.0f, "100", true, 100.0},
        {0, 1.0f, "32768", false, 32768.0},
        {0, 1.0f, "-32768", true, -32768.0},
        {0, 0.5f, "100", true, 50.0},
        {0, 1.0f, "1.9", true, 1.0},  // integer VDC reads the integer prefix
        {1, 1.0f, "0.1", true, static_cast<double>(0.1f)},
        {1, 1.0f, "32767.01", false, static_cast<double>(32767.01f)},
        {1, 1.0f, "-32768.0", true, -32768.0},
        {1, 0.5f, "3", true, 1.5},
    };
    for (const VdcCase& c : cases) {
        SCOPED_TRACE(c.Token);
        TextHarness p;
        p.OpenParams(std::string(c.Token) + ";");
        // Type and scale must be in place before the read, which takes both from the parser rather
        // than as arguments.
        p.VdcType = c.VdcType;
        p.Attributes.CoordinateScale = c.Scale;
        double v = 99.0;
        EXPECT_EQ(p.ReadVdcValue(v), c.Ok);
        EXPECT_DOUBLE_EQ(v, c.Value);
    }
}

}  // namespace
