// The element layer: headers, short and long parameter data, pad bytes, the
// end of the file, and the value readers.

#include "BinTestSupport.h"

#include <cmath>
#include <limits>

namespace bintest {
namespace {

struct HeaderCase {
    Bytes In;
    int Class, Id, Key, Length;
};

TEST(BinElementHeader, DecodesClassIdKeyAndLength) {
    const HeaderCase cases[] = {
        {{0x00, 0x22}, 0, 1, 1, 2},     // BEGIN METAFILE, two bytes
        {{0x20, 0x3F}, 2, 1, 257, 31},  // SCALING MODE, long form
        {{0x40, 0x20}, 4, 1, 513, 0},   // POLYLINE, empty
        {{0x50, 0x40}, 5, 2, 642, 0},   // LINE TYPE
        {{0xFF, 0xFE}, 15, 127, 2047, 30},
    };
    for (const auto& c : cases) {
        TestParser p;
        p.OpenBytes(c.In);
        EXPECT_EQ(p.ReadElementHeader(), 0);
        EXPECT_EQ(p.ElementClass, c.Class);
        EXPECT_EQ(p.ElementId, c.Id);
        EXPECT_EQ(p.ElementKey, c.Key);
        EXPECT_EQ(p.ParamLength, c.Length);
        EXPECT_FALSE(p.Stop);
    }
}

TEST(BinElementHeader, EndOfFileKeepsThePreviousHeader) {
    for (const Bytes& tail : {Bytes{}, Bytes{0x50}}) {
        TestParser p;
        Bytes in{0x40, 0x24, 0, 1, 0, 2};
        in.insert(in.end(), tail.begin(), tail.end());
        p.OpenBytes(in);
        ASSERT_EQ(p.ReadElementHeader(), 0);
        p.ReadElementParams();
        EXPECT_EQ(p.ReadElementHeader(), -1);
        EXPECT_TRUE(p.Stop);
        EXPECT_EQ(p.ElementKey, 513);
        EXPECT_EQ(p.ElementClass, 4);
        EXPECT_EQ(p.ElementId, 1);
    }
}

// An element followed by END METAFILE: the data comes out whole, the pad
// byte (if any) is dropped and the next header is found.
struct FramingCase {
    const char* Name;
    size_t Size;
    std::vector<size_t> Partitions;  // empty: short form
};

TEST(BinElementParams, ShortAndLongFormWithPadBytes) {
    const FramingCase cases[] = {
        {"short, even", 4, {}},
        {"short, odd: pad byte", 3, {}},
        {"short, 30 bytes", 30, {}},
        {"long 5+3: no pad", 8, {5, 3}},
        {"long 5+2: pad after the last partition", 7, {5, 2}},
        {"long, empty first partition", 4, {0, 4}},
        {"long, one partition of 31", 31, {31}},
        {"long, beyond one partition", 40001, {32767, 7234}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes data(c.Size);
        for (size_t i = 0; i < c.Size; ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
        CgmWriter w;
        if (c.Partitions.empty())
            w.Element(4, 1, data);
        else
            w.LongElement(4, 1, data, c.Partitions);
        w.EndMetafile();
        TestParser p;
        p.OpenBytes(w.Out);
        TraceCapture trace;
        ASSERT_EQ(p.ReadElementHeader(), 0);
        p.ReadElementParams();
        EXPECT_EQ(p.Params.Total(), c.Size);
        EXPECT_EQ(p.Remaining(), static_cast<int>(c.Size));
        EXPECT_EQ(p.CurrentParams(), data);
        ASSERT_EQ(p.ReadElementHeader(), 0);
        EXPECT_EQ(p.ElementKey, 2);
        p.ReadElementParams();
        EXPECT_FALSE(p.Stop);
        EXPECT_TRUE(trace.Lines.empty());
    }
}

TEST(BinElementParams, BufferGrowsAndNeverShrinks) {
    CgmWriter w;
    Bytes big(1000, 0xAA), small{1, 2, 3, 4};
    w.Element(4, 1, big).Element(4, 1, small).Element(4, 1, big);
    TestParser p;
    p.OpenBytes(w.Out);
    p.ReadElementHeader();
    p.ReadElementParams();
    const int capacity = p.ParamCapacity;
    EXPECT_GE(capacity, 1000);
    p.ReadElementHeader();
    p.ReadElementParams();
    EXPECT_EQ(p.ParamCapacity, capacity);
    EXPECT_EQ(p.CurrentParams(), small);
    p.ReadElementHeader();
    p.ReadElementParams();
    EXPECT_EQ(p.CurrentParams(), big);
}

struct CutCase {
    const char* Name;
    Bytes In;
    const char* Message;  // null: none
    bool Stop;
};

TEST(BinElementParams, EmptyElementsAndElementsCutByTheEndOfTheFile) {
    const CutCase cases[] = {
        {"short form cut", {0x40, 0x2A, 1, 2, 3, 4}, "Unexpected EOF while reading parameter data!\n", true},
        {"long form cut in a partition header",
         {0x40, 0x3F, 0x80},
         "Unexpected EOF while reading partitioned parameter data!\n",
         true},
        {"long form cut in the data",
         {0x40, 0x3F, 0x00, 0x08, 1, 2, 3},
         "Unexpected EOF while reading partitioned parameter data!\n",
         true},
        {"long form cut before the next partition",
         {0x40, 0x3F, 0x80, 0x02, 1, 2},
         "Unexpected EOF while reading partitioned parameter data!\n",
         true},
        {"missing pad byte", {0x40, 0x23, 1, 2, 3}, nullptr, true},
        {"empty element outside class 0", {0x40, 0x20}, "Error in param read!\n", false},
        {"empty element of class 0", {0x00, 0x80}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TestParser p;
        p.OpenBytes(c.In);
        TraceCapture trace;
        ASSERT_EQ(p.ReadElementHeader(), 0);
        p.ReadElementParams();
        EXPECT_EQ(p.Stop, c.Stop);
        if (c.Message) {
            EXPECT_EQ(trace.Lines, std::vector<std::string>{c.Message});
        } else {
            EXPECT_TRUE(trace.Lines.empty());
        }
        EXPECT_LE(p.Params.Remaining(), p.Params.Total());
        EXPECT_LE(p.Params.Total(), static_cast<size_t>(p.ParamCapacity));
    }
}

// The walk reads the parameters once more after a header lost to the end of
// the data; after a long-form element that read uses the element's byte count,
// not the long form's length code.
TEST(BinElementParams, ReadAgainAfterALongFormElementAtTheEnd) {
    const CutCase cases[] = {
        {"long form with data",
         {0x40, 0x3F, 0x00, 0x04, 1, 2, 3, 4},
         "Unexpected EOF while reading parameter data!\n",
         true},
        {"empty long form", {0x40, 0x3F, 0x00, 0x00}, "Error in param read!\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TestParser p;
        p.OpenBytes(c.In);
        ASSERT_EQ(p.ReadElementHeader(), 0);
        p.ReadElementParams();
        ASSERT_FALSE(p.Stop);
        TraceCapture trace;
        EXPECT_EQ(p.ReadElementHeader(), -1);
        p.ReadElementParams();
        EXPECT_EQ(p.Stop, c.Stop);
        EXPECT_EQ(trace.Lines, std::vector<std::string>{c.Message});
    }
}

struct IntCase {
    Bytes In;
    int Bits;
    bool Signed;
    int64_t Expected;
    int Consumed;
};

TEST(BinValueReaders, ReadIntEveryWidth) {
    const IntCase cases[] = {
        {{0x7F, 0xFF}, 16, true, 32767, 2},
        {{0x80, 0x00}, 16, true, -32768, 2},
        {{0xFF, 0xFF}, 16, true, -1, 2},
        {{0xFF, 0xFF}, 16, false, 65535, 2},
        {{0xFF}, 8, false, 255, 1},
        {{0x80}, 8, true, -128, 1},
        {{0xFF}, 8, true, -1, 1},
        {{0xAB, 0xCD}, 12, false, 0xAB, 1},  // below 16 bits: one byte
        {{0xAB, 0xCD}, 0, false, 0xAB, 1},
        {{0x80, 0x00, 0x00}, 24, true, -8388608, 3},
        {{0x12, 0x34, 0x56}, 24, false, 0x123456, 3},
        {{0x80, 0x00, 0x00, 0x00}, 32, true, std::numeric_limits<int32_t>::min(), 4},
        {{0xFF, 0xFF, 0xFF, 0xFE}, 32, true, -2, 4},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, 40, false, 0x02030405, 5},  // only the last four bytes count
        // Past the end of the data: zero bytes, nothing read outside it.
        {{0x12}, 16, false, 0x1200, 1},
        {{0xFF}, 16, true, -256, 1},
        {{}, 32, true, 0, 0},
        {{0x01, 0x02}, 1 << 30, false, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bits " << c.Bits << " signed " << c.Signed);
        TestParser p;
        p.Feed(c.In);
        EXPECT_EQ(p.ReadInt(c.Bits, c.Signed), static_cast<int32_t>(c.Expected));
        EXPECT_EQ(static_cast<int>(p.Params.Position()), c.Consumed);
    }
}

struct RealCase {
    Bytes In;
    int Bits, Form;
    double Expected;
};

TEST(BinValueReaders, ReadRealFixedAndFloatingPoint) {
    const RealCase cases[] = {
        {{0xFF, 0xFF, 0x80, 0x00}, 32, 1, -0.5},
        {{0x00, 0x02, 0x40, 0x00}, 32, 1, 2.25},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}, 64, 1, -0.5},
        {{0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}, 64, 1, 65536.25},
        {{0x3F, 0x80, 0x00, 0x00}, 32, 0, 1.0},
        {{0xC0, 0x00, 0x00, 0x00}, 32, 0, -2.0},
        {{0x7F, 0x80, 0x00, 0x00}, 32, 0, 0.0},  // infinity
        {{0xFF, 0xC0, 0x00, 0x00}, 32, 0, 0.0},  // NaN
        {{0x00, 0x00, 0x00, 0x01}, 32, 0, std::ldexp(1.0, -149)},
        {{0x3F, 0xF8, 0, 0, 0, 0, 0, 0}, 64, 0, 1.5},
        {{0xC0, 0x59, 0x0C, 0, 0, 0, 0, 0}, 64, 2, -100.1875},
        {{0x7F, 0xF0, 0, 0, 0, 0, 0, 0}, 64, 0, 0.0},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 64, 0, std::ldexp(1.0, -1074)},
        {{0x3F, 0x80}, 32, 0, 1.0},  // cut: completed with zero bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bits " << c.Bits << " form " << c.Form << " expected " << c.Expected);
        TestParser p;
        p.Feed(c.In);
        double v = p.ReadReal(c.Bits, c.Form);
        EXPECT_EQ(v, c.Expected);
        EXPECT_FALSE(std::signbit(v) && c.Expected == 0.0 && !std::signbit(c.Expected));
        EXPECT_EQ(p.Remaining(), 0);
    }
}

TEST(BinValueReaders, NegativeZeroStaysNegative) {
    TestParser p;
    p.Feed({0x80, 0, 0, 0});
    double v = p.ReadReal(32, 0);
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(std::signbit(v));
}

TEST(BinValueReaders, RealsWrittenInEveryFormReadBack) {
    const double values[] = {0.0, 1.0, -3.75, 1234.5625, -0.0078125, 30000.5};
    const std::pair<int, int> forms[] = {{32, 1}, {64, 1}, {32, 0}, {64, 0}};
    cgmtest::Precisions pr;
    for (auto f : forms) {
        for (double v : values) {
            cgmtest::Params params(pr);
            params.RealAs(v, f.first, f.second);
            TestParser p;
            p.Feed(params.Data);
            EXPECT_EQ(p.ReadReal(f.first, f.second), v) << f.first << "/" << f.second;
        }
    }
}

TEST(BinValueReaders, IntPower) {
    const struct {
        double Base;
        int N;
        double Expected;
    } cases[] = {
        {2.0, 10, 1024.0},
        {2.0, -3, 0.125},
        {3.0, 0, 1.0},
        {-2.0, 3, -8.0},
        {2.0, -1022, std::ldexp(1.0, -1022)},
        {2.0, 1023, std::ldexp(1.0, 1023)},
        {10.0, 1, 10.0},
    };
    for (const auto& c : cases) EXPECT_EQ(CGMBinParser::IntPower(c.Base, c.N), c.Expected) << c.Base << "^" << c.N;
}

TEST(BinValueReaders, DirectColourTakesTheLowByte) {
    TestParser p;
    p.Feed({0x01, 0xFF, 0x00, 0x80, 0x00, 0x00});
    dg::Color c;
    p.ReadDirectColour(16, c);
    EXPECT_EQ(c.Red, 1.0f);
    EXPECT_EQ(c.Green, static_cast<float>(128 / 255.0));
    EXPECT_EQ(c.Blue, 0.0f);
    EXPECT_EQ(c.Alpha, 1.0f);
}

struct StringCase {
    const char* Name;
    Bytes In;
    std::vector<std::string> Expected;  // successive ReadString results
};

TEST(BinValueReaders, Strings) {
    const StringCase cases[] = {
        {"short", {0x03, 'a', 'b', 'c'}, {"abc"}},
        {"two chunks", {0xFF, 0x80, 0x02, 'a', 'b', 0x00, 0x01, 'c'}, {"abc"}},
        {"empty", {0x00, 0x01, 'z'}, {"", "z"}},
        {"zero byte ends the text, the rest is consumed", {0x04, 'a', 0x00, 'x', 'y', 0x01, 'z'}, {"a", "z"}},
        {"zero byte per chunk", {0xFF, 0x80, 0x02, 'a', 0x00, 0x00, 0x02, 'b', 'c'}, {"abc"}},
        {"cut short", {0x05, 'a', 'b'}, {"ab"}},
        {"long form cut", {0xFF, 0x80, 0x05, 'a'}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TestParser p;
        p.Feed(c.In);
        std::string s = "old";
        for (const auto& e : c.Expected) {
            p.ReadString(s);
            EXPECT_EQ(s, e);
        }
        EXPECT_EQ(p.Remaining(), 0);
    }
}

TEST(BinValueReaders, VdcAndPointsAreScaled) {
    TestParser p;
    p.Attributes.CoordinateScale = 2.0f;
    p.Feed({0x00, 0x05, 0xFF, 0xFE});
    dg::DPoint2D pt;
    p.ReadPoint(pt);
    EXPECT_EQ(pt.x, 10.0);
    EXPECT_EQ(pt.y, -4.0);

    // Real VDC passes through single precision before scaling.
    cgmtest::Precisions pr;
    cgmtest::Params params(pr);
    params.RealAs(0.1, 64, 0);
    p.Feed(params.Data);
    p.VdcType = 1;
    p.VdcRealPrecision = 64;
    p.VdcRealForm = 0;
    p.Attributes.CoordinateScale = 1.0f;
    EXPECT_EQ(p.ReadVdc(), static_cast<double>(0.1f));
}

TEST(BinValueReaders, ColourIndexOutsideTheTableIsWhite) {
    TestParser p;
    p.ColourIndexPrecision = 16;
    p.Attributes.ColourTable[255] = dg::Color(0.5f, 0.25f, 0.125f, 0.0f);
    const struct {
        int Index;
        dg::Color Expected;
    } cases[] = {
        {255, dg::Color(0.5f, 0.25f, 0.125f, 1.0f)},  // alpha is always opaque
        {256, dg::Color(1, 1, 1, 1)},
        {300, dg::Color(1, 1, 1, 1)},
        {0, dg::Color(1, 1, 1, 1)},  // the background of the default table
        {1, dg::Color(0, 0, 0, 1)},  // its foreground
    };
    for (const auto& c : cases) {
        p.Feed({static_cast<uint8_t>(c.Index >> 8), static_cast<uint8_t>(c.Index & 0xFF)});
        dg::Color out;
        p.ReadColour(out);
        EXPECT_EQ(out, c.Expected) << c.Index;
    }
    p.Attributes.ColourSelectionMode = 1;
    p.Feed({0xFF, 0x00, 0xFF});
    dg::Color direct;
    p.ReadColour(direct);
    EXPECT_EQ(direct, dg::Color(1, 0, 1, 1));
}

// The cursor runs short only when a bit past the end is wanted; what it
// reads there is zero and moves nothing.
TEST(ParamCursor, RunsShortOnlyPastTheEnd) {
    const unsigned char data[] = {0x01, 0x02, 0x83};
    struct Case {
        const char* Name;
        uint32_t (*Read)(cgm::ParamCursor&);
        uint32_t Value;
        size_t Position;
        bool Short;
    };
    const Case cases[] = {
        {"int16", [](cgm::ParamCursor& c) { return static_cast<uint32_t>(c.Int(16, false)); }, 0x0102, 2, false},
        {"int24 signed", [](cgm::ParamCursor& c) { return static_cast<uint32_t>(c.Int(24, true)); }, 0x010283, 3,
         false},
        {"int32 cut", [](cgm::ParamCursor& c) { return static_cast<uint32_t>(c.Int(32, false)); }, 0x01028300, 3, true},
        {"int40 cut", [](cgm::ParamCursor& c) { return static_cast<uint32_t>(c.Int(40, false)); }, 0x02830000, 3, true},
        {"bits 24", [](cgm::ParamCursor& c) { return c.Bits(24); }, 0x010283, 3, false},
        {"bits 25", [](cgm::ParamCursor& c) { return c.Bits(25); }, 0x010283u << 1, 3, true},
        {"skip 3", [](cgm::ParamCursor& c) { return c.Skip(3), 0u; }, 0, 3, false},
        {"skip 4", [](cgm::ParamCursor& c) { return c.Skip(4), 0u; }, 0, 3, true},
        {"to end", [](cgm::ParamCursor& c) { return c.SkipToEnd(), 0u; }, 0, 3, false},
        {"take 2", [](cgm::ParamCursor& c) { return static_cast<uint32_t>(c.Take(2).Total()); }, 2, 2, false},
        {"take 5", [](cgm::ParamCursor& c) { return static_cast<uint32_t>(c.Take(5).Total()); }, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        cgm::ParamCursor cursor(data, sizeof data);
        EXPECT_EQ(c.Read(cursor), c.Value);
        EXPECT_EQ(cursor.Position(), c.Position);
        EXPECT_EQ(cursor.RanShort(), c.Short);
    }
    // The flag stays once set.
    cgm::ParamCursor cursor(data, sizeof data);
    cursor.Int(32, false);
    cursor.SkipToEnd();
    EXPECT_TRUE(cursor.RanShort());
}

// A Bezier segment cut by the end of the data is dropped, not completed with zeros.
TEST(ParamCursor, CutBezierSegmentIsDropped) {
    TestParser p;
    lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
    p.TargetDrawing = drawing.Get();
    p.CurrentSheet = 1;
    cgmtest::Precisions precisions;
    cgmtest::Params whole(precisions), cut(precisions);
    whole.Index(1).Point(0, 0).Point(1, 1).Point(2, 1).Point(3, 0);
    cut.Index(1).Point(0, 0).Point(1, 1).Point(2, 1);
    p.Element(cgm::kPolybezier, whole);
    p.Element(cgm::kPolybezier, cut.Raw({0, 3}));
    lm2d::DrawingSheetData* sheet = drawing->GetDrawingSheet(0, false);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetPrimitives().size(), 1u);
}

}  // namespace
}  // namespace bintest
