// Sampling a B-spline curve into a polyline: the 100 steps, the corner
// parameters inserted between samples, scaling, and the points left out.

#include "NurbTestSupport.h"

#include "spline/SampleNurb.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace nurbtest;

namespace {

const std::vector<Point4> kBezier = {{0, 0, 0, 1}, {1, 4, 0, 1}, {3, 4, 0, 1}, {4, 0, 0, 1}};

lm2d::dvPoint2DList Sample(const nurbCurve* curve, float start, float end, double scale,
                           std::string* printed = nullptr) {
    lm2d::dvPoint2DList list;
    const std::string out = Printed([&] { SampleNurbCurve(curve, start, end, scale, list); });
    if (printed)
        *printed = out;
    else
        EXPECT_EQ(out, "");
    return list;
}

TEST(SampleNurb, HundredStepsWhoseRunningSumMissesTheEnd) {
    CurvePtr curve = MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, kBezier);
    ASSERT_TRUE(curve);
    const lm2d::dvPoint2DList list = Sample(curve.get(), 0.0f, 1.0f, 2.0);
    // t = 0, 0.01, ..., 0.99: the sum after 100 steps lies above 1.
    ASSERT_EQ(list.GetSize(), 100u);
    double t = 0.0;
    for (size_t i = 0; i < list.GetSize(); ++i, t += 0.01) {
        double p[3];
        ASSERT_EQ(nurbCurveEvaluate(curve.get(), t, p), 0);
        EXPECT_EQ(list[i], dg::DPoint2D(2.0 * p[0], 2.0 * p[1])) << "sample " << i;
    }
    EXPECT_EQ(list[0], dg::DPoint2D(0, 0));
    EXPECT_NE(list[99], dg::DPoint2D(8, 0));
}

TEST(SampleNurb, CornersFallBetweenSamplesAndHitControlPointsExactly) {
    // Order 2 is the polyline through the control points; its corners are the
    // interior knots 10.5 and 30.25, which the unit steps never land on.
    const std::vector<Point4> P = {{0, 0, 0, 1}, {1, 5, 0, 1}, {2, -3, 0, 1}, {7, 7, 0, 1}};
    CurvePtr curve = MakeCurve(2, {0, 0, 10.5, 30.25, 100, 100}, P);
    ASSERT_TRUE(curve);
    const lm2d::dvPoint2DList list = Sample(curve.get(), 0.0f, 100.0f, 1.0);
    ASSERT_EQ(list.GetSize(), 103u);  // 101 steps and two corners
    EXPECT_EQ(list[0], dg::DPoint2D(0, 0));
    EXPECT_EQ(list[11], dg::DPoint2D(1, 5));   // after t = 10
    EXPECT_EQ(list[32], dg::DPoint2D(2, -3));  // after t = 30
    EXPECT_NEAR(list[102].x, 7.0, 1e-12);
    EXPECT_NEAR(list[102].y, 7.0, 1e-12);
}

TEST(SampleNurb, DegenerateAndReversedRanges) {
    CurvePtr curve = MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, kBezier);
    ASSERT_TRUE(curve);
    struct Case {
        float start, end;
        size_t size;
    } cases[] = {
        {0.5f, 0.5f, 101},  // one parameter, sampled on every step
        {0.0f, 0.0f, 101},
        {0.6f, 0.5f, 0},
        {1.0f, -1.0f, 0},
    };
    for (const Case& c : cases) {
        const lm2d::dvPoint2DList list = Sample(curve.get(), c.start, c.end, 1.0);
        EXPECT_EQ(list.GetSize(), c.size) << c.start << " to " << c.end;
        double p[3];
        ASSERT_EQ(nurbCurveEvaluate(curve.get(), c.start, p), 0);
        for (const dg::DPoint2D& q : list) EXPECT_EQ(q, dg::DPoint2D(p[0], p[1]));
    }
}

TEST(SampleNurb, PointsThatCannotBeEvaluatedOrScaledAreLeftOut) {
    // Weights 1, -1, 1 cancel exactly at the middle parameter (t = 50).
    CurvePtr cancelling = MakeCurve(3, {0, 0, 0, 100, 100, 100}, {{1, 1, 0, 1}, {-1, 1, 0, -1}, {1, 1, 0, 1}}, 1);
    ASSERT_TRUE(cancelling);
    const lm2d::dvPoint2DList list = Sample(cancelling.get(), 0.0f, 100.0f, 1.0);
    EXPECT_EQ(list.GetSize(), 100u);
    for (const dg::DPoint2D& q : list) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));

    // A scale that overflows every point leaves the polyline empty.
    CurvePtr far = MakeCurve(2, {0, 0, 1, 1}, {{10, 10, 0, 1}, {20, 20, 0, 1}});
    ASSERT_TRUE(far);
    EXPECT_EQ(Sample(far.get(), 0.0f, 1.0f, 1e308).GetSize(), 0u);

    // Parameters that are not numbers: every sample fails, none hangs.
    EXPECT_EQ(Sample(far.get(), NAN, 1.0f, 1.0).GetSize(), 0u);
    EXPECT_EQ(Sample(far.get(), 0.0f, NAN, 1.0).GetSize(), 1u);  // t = 0 only
    EXPECT_LE(Sample(far.get(), -INFINITY, INFINITY, 1.0).GetSize(), 101u);
}

TEST(SampleNurb, UnevaluableCurvesGiveAnEmptyPolyline) {
    // Order 51: the basis functions refuse it on each of the 100 samples.
    std::vector<double> knots(102, 0.0);
    std::fill(knots.begin() + 51, knots.end(), 1.0);
    CurvePtr order51 = MakeCurve(51, knots, std::vector<Point4>(51, Point4{1, 1, 0, 1}));
    ASSERT_TRUE(order51);
    std::string out;
    EXPECT_EQ(Sample(order51.get(), 0.0f, 1.0f, 1.0, &out).GetSize(), 0u);
    EXPECT_EQ(out, Repeated("Invalid input to dnrbBasisFunctionCompute\n", 100));

    // A curve without a knot vector has no hints either.
    nurbControlPoint points[2] = {{0, 0, 0, 1}, {1, 1, 0, 1}};
    nurbControlPolygon polygon{2, points};
    const nurbCurve noKnots{0, 0, nullptr, &polygon};
    EXPECT_EQ(Sample(&noKnots, 0.0f, 1.0f, 1.0, &out).GetSize(), 0u);
    EXPECT_EQ(out, "Cannot get nurb hint\n");

    EXPECT_EQ(Sample(nullptr, 0.0f, 1.0f, 1.0).GetSize(), 0u);
}

}  // namespace
