// Evaluation of B-spline curves: span search, basis functions against the
// recursive definition, curve points (plain and rational), corner hints, and
// the failures on bad input, zero denominators and mismatched sizes.

#include "NurbTestSupport.h"
#include "core/Limits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace nurbtest;

namespace {

const std::string kBasisMsg = "Invalid input to dnrbBasisFunctionCompute\n";

// The textbook recursion with 0/0 taken as 0, on half-open knot intervals.
double RecursiveBasis(const std::vector<double>& U, int i, int p, double u) {
    if (p == 0) return (U[i] <= u && u < U[i + 1]) ? 1.0 : 0.0;
    double value = 0.0;
    if (U[i + p] != U[i]) value += (u - U[i]) / (U[i + p] - U[i]) * RecursiveBasis(U, i, p - 1, u);
    if (U[i + p + 1] != U[i + 1])
        value += (U[i + p + 1] - u) / (U[i + p + 1] - U[i + 1]) * RecursiveBasis(U, i + 1, p - 1, u);
    return value;
}

std::vector<double> Evaluate(const nurbCurve* curve, double u) {
    double p[3] = {NAN, NAN, NAN};
    EXPECT_EQ(nurbCurveEvaluate(curve, u, p), 0) << "u " << u;
    return {p[0], p[1], p[2]};
}

TEST(NurbFindSpan, FindsTheNonEmptySpanHoldingU) {
    struct Case {
        int order;
        std::vector<double> knots;
        double u;
        int span;
    } cases[] = {
        {3, {0, 0, 0, 1, 2, 3, 3, 3}, 0.0, 2},  {3, {0, 0, 0, 1, 2, 3, 3, 3}, 0.5, 2},
        {3, {0, 0, 0, 1, 2, 3, 3, 3}, 1.0, 3},  {3, {0, 0, 0, 1, 2, 3, 3, 3}, 2.9, 4},
        {3, {0, 0, 0, 1, 2, 3, 3, 3}, 3.0, 4},                                 // end of range: last span
        {3, {0, 0, 0, 1, 1, 2, 2, 2}, 1.0, 4},                                 // double interior knot
        {3, {0, 0, 0, 1, 1, 2, 2, 2}, 0.99, 2}, {2, {0, 0, 0, 1, 1}, 0.0, 2},  // start inside a run of three
        {4, {0, 0, 0, 0, 1, 1, 1, 1}, 0.0, 3},  {4, {0, 0, 0, 0, 1, 1, 1, 1}, 1.0, 3},
    };
    for (const Case& c : cases) {
        std::vector<double> knots = c.knots;
        const dnrbKnotVector kv{c.order, static_cast<int>(knots.size()), knots.data()};
        EXPECT_EQ(dnrbFindSpan(&kv, c.u), c.span) << "order " << c.order << " u " << c.u;
    }
}

TEST(NurbFindSpan, HostileVectorsGiveASpanInRangeOrMinusOne) {
    struct Case {
        const char* name;
        int order;
        std::vector<double> knots;
    } cases[] = {
        {"not a number", 2, {0, 0, NAN, NAN, 1, 1}},
        {"decreasing", 2, {0, 0, 5, 1, 3, 3}},
        {"all equal", 3, {2, 2, 2, 2, 2, 2}},
        {"fewer knots than order", 3, {0, 1}},
        {"order 0", 0, {0, 1, 2}},
        {"negative order", -5, {0, 1, 2}},
        {"short vector", 3, {0, 0, 0, 1}},
    };
    const double us[] = {-1, 0, 0.5, 1, 2, 4, NAN, INFINITY, -INFINITY};
    for (const Case& c : cases) {
        std::vector<double> knots = c.knots;
        const int m = static_cast<int>(knots.size());
        const dnrbKnotVector kv{c.order, m, knots.data()};
        for (double u : us) {
            const int span = dnrbFindSpan(&kv, u);
            EXPECT_GE(span, -1) << c.name << " u " << u;
            EXPECT_LT(span, std::max(m - c.order, 0)) << c.name << " u " << u;
        }
    }
    const dnrbKnotVector noKnots{2, 4, nullptr};
    EXPECT_EQ(dnrbFindSpan(&noKnots, 0.5), -1);
    EXPECT_EQ(dnrbFindSpan(nullptr, 0.5), -1);
}

TEST(NurbBasis, MatchesTheRecursiveDefinitionAndSumsToOne) {
    const std::vector<int> orders = {1, 2, 3, 4, 6};
    for (int order : orders) {
        // Interior knots with a double and a triple knot.
        std::vector<double> knots(order, 0.0);
        for (double k : {0.3, 1.1, 1.1, 2.0, 2.5, 2.5, 2.5}) knots.push_back(k);
        knots.insert(knots.end(), order, 3.5);
        const int m = static_cast<int>(knots.size());
        const dnrbKnotVector kv{order, m, knots.data()};
        const int p = order - 1;
        for (double u = 0.0; u < 3.5; u += 0.0625) {
            const int span = dnrbFindSpan(&kv, u);
            ASSERT_GE(span, p);
            double N[cgm::limits::kNurbMaxOrder];
            ASSERT_EQ(dnrbBasisFunctionCompute(&kv, u, span, N), 0) << "order " << order << " u " << u;
            double sum = 0.0;
            for (int k = 0; k <= p; ++k) {
                EXPECT_NEAR(N[k], RecursiveBasis(knots, span - p + k, p, u), 1e-12)
                    << "order " << order << " u " << u << " k " << k;
                sum += N[k];
            }
            EXPECT_NEAR(sum, 1.0, 1e-12) << "order " << order << " u " << u;
        }
    }
}

TEST(NurbBasis, InvalidInputPrintsTheMessageAndLeavesValuesAlone) {
    std::vector<double> knots = {0, 0, 0, 1, 2, 3, 3, 3};
    const dnrbKnotVector kv{3, 8, knots.data()};  // spans 2 to 4
    std::vector<double> many(102, 0.0);
    std::fill(many.begin() + 51, many.end(), 1.0);
    const dnrbKnotVector order51{51, 102, many.data()};
    struct Case {
        const char* name;
        const dnrbKnotVector* kv;
        double u;
        int span;
        bool noValues;
    } cases[] = {
        {"u below the first knot", &kv, -0.1, 2, false}, {"u above the last knot", &kv, 3.1, 4, false},
        {"u not a number", &kv, NAN, 2, false},          {"negative span", &kv, 0.5, -1, false},
        {"span below the degree", &kv, 0.5, 1, false},   {"span past the last", &kv, 2.5, 5, false},
        {"no value array", &kv, 0.5, 2, true},           {"no knot vector", nullptr, 0.5, 2, false},
        {"order 51", &order51, 0.5, 50, false},
    };
    for (const Case& c : cases) {
        // Only one slot: a write for order 51 would overrun it.
        double values[1] = {42.0};
        int rc = 0;
        const std::string out = Printed(
            [&] { rc = dnrbBasisFunctionCompute(c.kv, c.u, c.span, c.noValues ? nullptr : values); });
        EXPECT_EQ(rc, -1) << c.name;
        EXPECT_EQ(out, kBasisMsg) << c.name;
        EXPECT_EQ(values[0], 42.0) << c.name;
    }
}

TEST(NurbBasis, AnEmptySpanFailsWithoutDividingByZero) {
    // Span 1 of 0, 1, 1, 2 is empty: both Cox-de Boor denominators are 0.
    std::vector<double> knots = {0, 1, 1, 2};
    const dnrbKnotVector kv{2, 4, knots.data()};
    double values[2] = {42.0, 42.0};
    int rc = 0;
    const std::string out = Printed([&] { rc = dnrbBasisFunctionCompute(&kv, 1.0, 1, values); });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(values[0], 42.0);
    EXPECT_EQ(values[1], 42.0);
}

TEST(NurbEvaluate, CubicBezierEndsAndMidpoint) {
    const std::vector<Point4> P = {{0, 0, 0, 1}, {1, 4, 2, 1}, {3, 4, -2, 1}, {4, 0, 8, 1}};
    CurvePtr curve = MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, P);
    ASSERT_TRUE(curve);
    EXPECT_EQ(dnrbFindSpan(curve->knotVector, 0.0), 3);
    EXPECT_EQ(dnrbFindSpan(curve->knotVector, 1.0), 3);
    EXPECT_EQ(Evaluate(curve.get(), 0.0), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Evaluate(curve.get(), 1.0), (std::vector<double>{4, 0, 8}));
    const std::vector<double> mid = Evaluate(curve.get(), 0.5);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(mid[i], (P[0][i] + 3 * P[1][i] + 3 * P[2][i] + P[3][i]) / 8) << i;
    // Parameters outside the knot range are clamped onto the ends.
    EXPECT_EQ(Evaluate(curve.get(), -7.0), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Evaluate(curve.get(), INFINITY), (std::vector<double>{4, 0, 8}));
}

TEST(NurbEvaluate, RationalQuarterCircleStaysOnTheCircle) {
    const double w = std::sqrt(0.5);
    // Homogeneous control points: x, y, z already multiplied by w.
    const std::vector<Point4> P = {{1, 0, 0, 1}, {w, w, 0, w}, {0, 1, 0, 1}};
    CurvePtr rational = MakeCurve(3, {0, 0, 0, 1, 1, 1}, P, 1);
    CurvePtr plain = MakeCurve(3, {0, 0, 0, 1, 1, 1}, P, 0);
    ASSERT_TRUE(rational && plain);
    for (double u = 0.0; u <= 1.0; u += 0.125) {
        const std::vector<double> p = Evaluate(rational.get(), u);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12) << "u " << u;
        // Without the rational flag the weights are ignored: a parabola.
        const std::vector<double> q = Evaluate(plain.get(), u);
        const double a = (1 - u) * (1 - u), b = 2 * u * (1 - u), c = u * u;
        EXPECT_NEAR(q[0], a + b * w, 1e-12) << "u " << u;
        EXPECT_NEAR(q[1], b * w + c, 1e-12) << "u " << u;
    }
}

TEST(NurbEvaluate, NonFiniteResultsFailAndLeaveThePointAlone) {
    const double big = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        std::vector<Point4> points;
        int rational;
        double u;
    } cases[] = {
        {"weights cancel out", {{1, 1, 0, 1}, {-1, 1, 0, -1}, {1, 1, 0, 1}}, 1, 0.5},
        {"weights of zero", {{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}}, 1, 0.25},
        {"overflow in the division", {{big, 0, 0, 1e-300}, {big, 0, 0, 1e-300}, {big, 0, 0, 1e-300}}, 1, 0.5},
        {"infinite point", {{INFINITY, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 0, 0.25},
        {"not-a-number point", {{0, 0, 0, 1}, {0, NAN, 0, 1}, {0, 0, 0, 1}}, 0, 0.75},
    };
    for (const Case& c : cases) {
        CurvePtr curve = MakeCurve(3, {0, 0, 0, 1, 1, 1}, c.points, c.rational);
        ASSERT_TRUE(curve) << c.name;
        double p[3] = {7, 7, 7};
        EXPECT_EQ(nurbCurveEvaluate(curve.get(), c.u, p), -1) << c.name;
        EXPECT_EQ(p[0], 7.0) << c.name;
    }
}

TEST(NurbEvaluate, MismatchedSizesFailWithoutReadingPastThePolygon) {
    // Six knots of order 2 call for four control points; only two are given.
    CurvePtr shortPolygon = MakeCurve(2, {0, 0, 1, 2, 3, 3}, {{0, 0, 0, 1}, {2, 0, 0, 1}});
    ASSERT_TRUE(shortPolygon);
    EXPECT_EQ(Evaluate(shortPolygon.get(), 0.5), (std::vector<double>{1, 0, 0}));
    double p[3];
    for (double u : {1.5, 2.5, 3.0}) EXPECT_EQ(nurbCurveEvaluate(shortPolygon.get(), u, p), -1) << "u " << u;

    // Fewer control points than the order, in a record built by hand (the
    // creator's clamp and validation do not apply): the span found lies
    // below the degree, where the basis functions would index before the
    // first knot. It fails quietly.
    std::vector<double> knots = {0, 0, 0, 0.5, 1, 1};
    nurbControlPoint points[2] = {{0, 0, 0, 1}, {1, 1, 0, 1}};
    dnrbKnotVector kv{4, 6, knots.data()};
    nurbControlPolygon polygon{2, points};
    const nurbCurve tooFew{0, 0, &kv, &polygon};
    const std::string out = Printed([&] {
        for (double u : {0.0, 0.2, 0.7, 1.0}) EXPECT_EQ(nurbCurveEvaluate(&tooFew, u, p), -1) << "u " << u;
    });
    EXPECT_EQ(out, "");
}

TEST(NurbEvaluate, OrderAboveTheLimitIsReportedOnEveryEvaluation) {
    std::vector<double> knots(102, 0.0);
    std::fill(knots.begin() + 51, knots.end(), 1.0);
    CurvePtr curve = MakeCurve(51, knots, std::vector<Point4>(51, Point4{1, 1, 0, 1}));
    ASSERT_TRUE(curve);
    double p[3];
    const std::string out = Printed([&] {
        for (double u : {0.0, 0.5, 1.0}) EXPECT_EQ(nurbCurveEvaluate(curve.get(), u, p), -1);
    });
    EXPECT_EQ(out, Repeated(kBasisMsg, 3));

    // Order 50 is the largest that evaluates.
    std::vector<double> knots50(100, 0.0);
    std::fill(knots50.begin() + 50, knots50.end(), 1.0);
    CurvePtr order50 = MakeCurve(50, knots50, std::vector<Point4>(50, Point4{1, 2, 0, 1}));
    ASSERT_TRUE(order50);
    const std::vector<double> mid = Evaluate(order50.get(), 0.5);
    EXPECT_NEAR(mid[0], 1.0, 1e-12);
    EXPECT_NEAR(mid[1], 2.0, 1e-12);
}

TEST(NurbEvaluate, BrokenRecordsFail) {
    CurvePtr curve = MakeCurve(2, {0, 0, 1, 1}, {{0, 0, 0, 1}, {1, 1, 0, 1}});
    ASSERT_TRUE(curve);
    double p[3];
    EXPECT_EQ(nurbCurveEvaluate(nullptr, 0.5, p), -1);
    EXPECT_EQ(nurbCurveEvaluate(curve.get(), 0.5, nullptr), -1);
    EXPECT_EQ(nurbCurveEvaluate(curve.get(), NAN, p), -1);
    // A zero-filled knot vector has no non-empty span.
    CurvePtr zeroKnots(nurbCurveCreate(2, 4, nullptr, 2, nullptr, 0, 0));
    ASSERT_TRUE(zeroKnots);
    EXPECT_EQ(nurbCurveEvaluate(zeroKnots.get(), 0.0, p), -1);
}

TEST(NurbHint, ListsKnotsOfMultiplicityAtLeastTheDegree) {
    struct Case {
        int order;
        std::vector<double> knots, hints;
    } cases[] = {
        {4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 1}},    {4, {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.7, 1, 1, 1, 1}, {0, 0.5, 1}},
        {3, {0, 0, 0, 1, 1, 2, 2, 2}, {0, 1, 2}}, {3, {0, 0, 0, 1, 2, 2, 2}, {0, 2}},
        {2, {0, 0, 1, 2, 2}, {0, 1, 2}},          {1, {0, 1, 1, 2}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const std::vector<Point4> points(c.knots.size() - c.order, Point4{0, 0, 0, 1});
        CurvePtr curve = MakeCurve(c.order, c.knots, points);
        ASSERT_TRUE(curve);
        std::int32_t count = -1;
        double* values = nullptr;
        ASSERT_EQ(nurbCurveGetHint(curve.get(), &count, &values), 0);
        EXPECT_EQ(std::vector<double>(values, values + count), c.hints) << "order " << c.order;
        std::free(values);
    }
}

TEST(NurbHint, MissingRecordOrOutputFails) {
    std::int32_t count = 5;
    double* values = reinterpret_cast<double*>(8);
    EXPECT_EQ(nurbCurveGetHint(nullptr, &count, &values), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values, nullptr);
    CurvePtr curve = MakeCurve(2, {0, 0, 1, 1}, {{0, 0, 0, 1}, {1, 1, 0, 1}});
    EXPECT_EQ(nurbCurveGetHint(curve.get(), nullptr, &values), -1);
    EXPECT_EQ(nurbCurveGetHint(curve.get(), &count, nullptr), -1);
}

}  // namespace
