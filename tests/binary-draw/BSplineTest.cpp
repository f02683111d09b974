// NON-UNIFORM B-SPLINE and NON-UNIFORM RATIONAL B-SPLINE elements.

#include "DrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using drawtest::DrawParser;

namespace {

using Pts = std::vector<std::pair<double, double>>;

// The element's parameters: order and count at the VDC integer precision,
// control points as VDC, knots, range and weights as VDC reals.
cgmtest::Params BSplineParams(DrawParser& p, int64_t order, int64_t count, const Pts& pts,
                              const std::vector<double>& knots, double start, double end,
                              const std::vector<double>& weights = {}) {
    cgmtest::Params params = p.Make();
    params.Int(order, p.W.VdcInteger).Int(count, p.W.VdcInteger);
    for (const auto& pt : pts) {
        if (p.W.VdcType == 1)
            params.RealAs(pt.first, p.W.VdcReal, p.W.VdcRealForm).RealAs(pt.second, p.W.VdcReal, p.W.VdcRealForm);
        else
            params.Int(static_cast<int64_t>(pt.first), p.W.VdcInteger)
                .Int(static_cast<int64_t>(pt.second), p.W.VdcInteger);
    }
    for (double k : knots) params.RealAs(k, p.W.VdcReal, p.W.VdcRealForm);
    params.RealAs(start, p.W.VdcReal, p.W.VdcRealForm).RealAs(end, p.W.VdcReal, p.W.VdcRealForm);
    for (double w : weights) params.RealAs(w, p.W.VdcReal, p.W.VdcRealForm);
    return params;
}

const Pts kCubic = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
const std::vector<double> kBezierKnots = {0, 0, 0, 0, 1, 1, 1, 1};

// Runs the handler and returns what it printed on standard output.
std::string Sample(DrawParser& p, bool rational) {
    testing::internal::CaptureStdout();
    p.ReadBSpline(rational);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(BinaryBSpline, CubicIsSampledIntoOnePolyline) {
    DrawParser p;
    p.Drawing->CurrentPen = 3;
    p.Feed(BSplineParams(p, 4, 4, kCubic, kBezierKnots, 0, 1));
    EXPECT_EQ(Sample(p, false), "");
    ASSERT_EQ(p.Primitives().size(), 1u);
    const auto& prim = p.Primitives()[0];
    EXPECT_EQ(prim.Kind, lm2d::PrimitiveKind::Polyline);
    EXPECT_EQ(p.StateOf(prim).CurrentPen, 0);
    const auto line = p.PointsOf(prim);
    // t = 0, 0.01, ..., 0.99: the running sum ends just above 1.
    ASSERT_EQ(line.size(), 100u);
    EXPECT_EQ(line[0], dg::DPoint2D(0, 0));
    // The cubic's middle, (P0 + 3 P1 + 3 P2 + P3) / 8, at t = 0.5.
    EXPECT_NEAR(line[50].x, 20.0, 1e-6);
    EXPECT_NEAR(line[50].y, 15.0, 1e-6);
    EXPECT_EQ(p.Remaining(), 0);
}

TEST(BinaryBSpline, SampledPointsAreScaledButControlPointsAreNot) {
    DrawParser p;
    p.Attributes.CoordinateScale = 2.0f;
    p.Feed(BSplineParams(p, 2, 2, {{0, 0}, {10, 5}}, {0, 0, 1, 1}, 0, 1));
    Sample(p, false);
    const auto line = p.PointsOf(p.Primitives().at(0));
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR(line.back().x, 19.8, 1e-9);  // t = 0.99 of (20, 10)
    EXPECT_NEAR(line.back().y, 9.9, 1e-9);
}

TEST(BinaryBSpline, RealVdcControlPointsAndOrderTwoCorners) {
    DrawParser p;
    p.UseRealVdc(0, 64);
    // Order 2 is the control polygon; every knot is a corner and is sampled.
    p.Feed(BSplineParams(p, 2, 3, {{0, 0}, {1, 1}, {2, 0}}, {0, 0, 0.333, 1, 1}, 0, 1));
    Sample(p, false);
    const auto line = p.PointsOf(p.Primitives().at(0));
    bool corner = false;
    for (const auto& pt : line) corner = corner || (std::fabs(pt.x - 1) < 1e-12 && std::fabs(pt.y - 1) < 1e-12);
    EXPECT_TRUE(corner);
    EXPECT_EQ(line.size(), 101u);  // 100 samples and the corner between two of them
}

TEST(BinaryBSpline, WeightsAreReadButDoNotMoveThePoints) {
    DrawParser plain, weighted;
    plain.Feed(BSplineParams(plain, 4, 4, kCubic, kBezierKnots, 0, 1));
    weighted.Feed(BSplineParams(weighted, 4, 4, kCubic, kBezierKnots, 0, 1, {1, 5, 0.5, 2}));
    Sample(plain, false);
    Sample(weighted, true);
    EXPECT_EQ(weighted.Remaining(), 0);
    EXPECT_EQ(plain.PointsOf(plain.Primitives().at(0)), weighted.PointsOf(weighted.Primitives().at(0)));
}

TEST(BinaryBSpline, StartAfterEndAddsAnEmptyPolyline) {
    DrawParser p;
    p.Feed(BSplineParams(p, 4, 4, kCubic, kBezierKnots, 1, 0));
    EXPECT_EQ(Sample(p, false), "");
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::Polyline);
    EXPECT_EQ(p.Primitives()[0].Count, 0u);
}

TEST(BinaryBSpline, InvalidElementsPrintTheirMessagesAndDrawNothing) {
    const struct {
        const char* name;
        int64_t order, count;
        Pts points;
        std::vector<double> knots;
        std::string printed;
    } cases[] = {
        {"no control points",
         4,
         0,
         {},
         {0, 0, 0, 0},
         "Invalid input to nurbControlPolygonCreate\nCannot create nurb\n"},
        {"order 0", 0, 2, {{0, 0}, {1, 1}}, {0, 1}, "Invalid input to dnrbKnotVectorCreate\nCannot create nurb\n"},
        {"knots dropping by a large step", 2, 3, {{0, 0}, {1, 1}, {2, 0}}, {0, 0, 0.8, 0.2, 1}, "Cannot create nurb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        p.Feed(BSplineParams(p, c.order, c.count, c.points, c.knots, 0, 1));
        EXPECT_EQ(Sample(p, false), c.printed);
        EXPECT_TRUE(p.Primitives().empty());
    }
}

TEST(BinaryBSpline, CountsBeyondTheElementDataAreRefusedBeforeAllocating) {
    const struct {
        const char* name;
        int vdcBits;
        int64_t order, count;
    } cases[] = {
        {"four billion control points", 32, 4, 0xFFFFFFFFll},
        {"four billion order", 32, 0xFFFFFFFFll, 4},
        {"both huge: the sum overflows 32 bits", 32, 0x80000000ll, 0x80000000ll},
        {"more points than the data holds", 16, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        p.VdcIntegerPrecision = p.W.VdcInteger = c.vdcBits;
        // Data for four control points only.
        p.Feed(BSplineParams(p, c.order, c.count, kCubic, kBezierKnots, 0, 1));
        EXPECT_EQ(Sample(p, false), "Cannot create nurb\n");
        EXPECT_TRUE(p.Primitives().empty());
    }
}

TEST(BinaryBSpline, RationalCurveCutInsideItsWeightsStillDraws) {
    // The weights do not move the sampled points: two of four weights, or
    // none, give the curve the whole element gives.
    DrawParser whole;
    whole.Feed(BSplineParams(whole, 4, 4, kCubic, kBezierKnots, 0, 1, {1, 1, 1, 1}));
    EXPECT_EQ(Sample(whole, true), "");
    ASSERT_EQ(whole.Primitives().size(), 1u);
    const std::vector<std::vector<double>> cuts = {{1, 1}, {}};
    for (const auto& weights : cuts) {
        SCOPED_TRACE(weights.size());
        DrawParser p;
        p.Feed(BSplineParams(p, 4, 4, kCubic, kBezierKnots, 0, 1, weights));
        EXPECT_EQ(Sample(p, true), "");
        ASSERT_EQ(p.Primitives().size(), 1u);
        EXPECT_EQ(p.PointsOf(p.Primitives()[0]), whole.PointsOf(whole.Primitives()[0]));
    }
}

TEST(BinaryBSpline, OrderAboveFiftyGivesAnEmptyPolyline) {
    DrawParser p;
    Pts pts;
    std::vector<double> knots;
    for (int i = 0; i < 51; ++i) pts.emplace_back(i, 0);
    for (int i = 0; i < 102; ++i) knots.push_back(i < 51 ? 0 : 1);
    p.Feed(BSplineParams(p, 51, 51, pts, knots, 0, 1));
    const std::string printed = Sample(p, false);
    EXPECT_NE(printed.find("Invalid input to dnrbBasisFunctionCompute\n"), std::string::npos);
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.Primitives()[0].Count, 0u);
}
