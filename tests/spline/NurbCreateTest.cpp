// Construction of B-spline records: size and flag checks with their messages,
// copying, end clamping, knot validation and the closed test.

#include "NurbTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace nurbtest;

namespace {

const std::string kCurveMsg = "Invalid input to nurbCurveCreate\n";
const std::string kKnotsMsg = "Invalid input to dnrbKnotVectorCreate\n";
const std::string kPolygonMsg = "Invalid input to nurbControlPolygonCreate\n";

struct InvalidCase {
    const char* name;
    int order, knotCount, controlPointCount, rational, closed;
    std::string message;
};

TEST(NurbCreate, InvalidSizesAndFlagsPrintTheirMessageAndGiveNull) {
    const InvalidCase cases[] = {
        {"rational 2", 4, 8, 4, 2, 0, kCurveMsg},
        {"rational -1", 4, 8, 4, -1, 0, kCurveMsg},
        {"closed 2", 4, 8, 4, 0, 2, kCurveMsg},
        {"order 0", 0, 8, 4, 0, 0, kKnotsMsg},
        {"order -3", -3, 8, 4, 0, 0, kKnotsMsg},
        {"knot count 0", 4, 0, 4, 0, 0, kKnotsMsg},
        {"fewer knots than the order", 4, 3, 4, 0, 0, kKnotsMsg},
        {"control point count 0", 4, 8, 0, 0, 0, kPolygonMsg},
        {"control point count -1", 4, 8, -1, 0, 0, kPolygonMsg},
        {"both counts bad", 0, 8, 0, 0, 0, kKnotsMsg + kPolygonMsg},
    };
    const std::vector<double> knots(16, 0.0), points(64, 1.0);
    for (const InvalidCase& c : cases) {
        nurbCurve* curve = reinterpret_cast<nurbCurve*>(1);
        const std::string out = Printed([&] {
            curve = nurbCurveCreate(c.order, c.knotCount, knots.data(), c.controlPointCount, points.data(), c.rational,
                                    c.closed);
        });
        EXPECT_EQ(curve, nullptr) << c.name;
        EXPECT_EQ(out, c.message) << c.name;
    }
}

TEST(NurbCreate, CopiesTheCallersArrays) {
    std::vector<double> knots = {0, 0, 1, 1};
    std::vector<double> points = {1, 2, 3, 4, 5, 6, 7, 8};
    CurvePtr curve(nurbCurveCreate(2, 4, knots.data(), 2, points.data(), 1, 0));
    ASSERT_TRUE(curve);
    knots.assign(4, 9.0);
    points.assign(8, 9.0);

    EXPECT_EQ(curve->rational, 1);
    EXPECT_EQ(curve->knotVector->order, 2);
    ASSERT_EQ(curve->knotVector->knotCount, 4);
    EXPECT_EQ(std::vector<double>(curve->knotVector->knots, curve->knotVector->knots + 4),
              (std::vector<double>{0, 0, 1, 1}));
    ASSERT_EQ(curve->controlPolygon->controlPointCount, 2);
    const nurbControlPoint& q = curve->controlPolygon->controlPoints[1];
    EXPECT_EQ((Point4{q.x, q.y, q.z, q.w}), (Point4{5, 6, 7, 8}));
}

TEST(NurbCreate, MissingArraysAreZeroFilledAndKeepTheClosedFlag) {
    const std::vector<double> knots = {0, 0, 1, 1};
    const std::vector<double> open = {0, 0, 0, 1, 5, 0, 0, 1};
    struct Case {
        const double* knots;
        const double* points;
    } cases[] = {{nullptr, nullptr}, {knots.data(), nullptr}, {nullptr, open.data()}};
    for (const Case& c : cases) {
        CurvePtr curve(nurbCurveCreate(2, 4, c.knots, 2, c.points, 0, 1));
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->closed, 1);
        for (int i = 0; !c.knots && i < 4; ++i) EXPECT_EQ(curve->knotVector->knots[i], 0.0);
        for (int i = 0; !c.points && i < 2; ++i) EXPECT_EQ(curve->controlPolygon->controlPoints[i].w, 0.0);
    }
}

TEST(NurbKnotVector, ClampsBothEndsToTheOrder) {
    struct Case {
        int order;
        std::vector<double> in, out;
    } cases[] = {
        {3, {5, 0, 0, 0, 1, 2, 3, 3}, {0, 0, 0, 0, 1, 2, 2, 2}},
        {4, {-1, 2, 3, 0, 1, 4, 4, 9}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {2, {0, 1, 2, 3}, {1, 1, 2, 2}},
        {1, {0, 1, 2}, {0, 1, 2}},
        {2, {7, 3}, {3, 3}},  // overlapping ends collapse onto one value
    };
    for (const Case& c : cases) {
        const std::vector<double> given = c.in;
        KnotVectorPtr kv(dnrbKnotVectorCreate(c.order, static_cast<int>(given.size()), given.data()));
        ASSERT_TRUE(kv) << "order " << c.order;
        EXPECT_EQ(std::vector<double>(kv->knots, kv->knots + kv->knotCount), c.out) << "order " << c.order;
        EXPECT_EQ(given, c.in);
    }
}

TEST(NurbKnotVector, SmallDropsAreFlattenedLargeOnesRejectedSilently) {
    struct Case {
        double drop;
        bool accepted;
    } cases[] = {{0.0, true}, {0.0005, true}, {0.00099, true}, {0.0011, false}, {0.2, false}};
    for (const Case& c : cases) {
        const std::vector<double> knots = {0, 0, 0, 0.5, 0.5 - c.drop, 1, 1, 1};
        const std::vector<Point4> points(5, Point4{0, 0, 0, 1});
        CurvePtr curve;
        const std::string out = Printed([&] { curve = MakeCurve(3, knots, points); });
        EXPECT_EQ(out, "") << "drop " << c.drop;
        ASSERT_EQ(static_cast<bool>(curve), c.accepted) << "drop " << c.drop;
        if (curve) {
            EXPECT_EQ(curve->knotVector->knots[4], 0.5) << "drop " << c.drop;
        }
    }
}

TEST(NurbKnotVector, ValidateRepairsInPlaceAndRejectsAReversedRange) {
    std::vector<double> knots = {0, 1, 0.9995, 2, 3};
    dnrbKnotVector kv{1, 5, knots.data()};
    EXPECT_EQ(dnrbKnotVectorValidate(&kv), 0);
    EXPECT_EQ(knots, (std::vector<double>{0, 1, 1, 2, 3}));

    // Knots running backwards have a negative range: every drop is too large.
    std::vector<double> reversed = {3, 2.9999999, 1};
    dnrbKnotVector backwards{1, 3, reversed.data()};
    EXPECT_EQ(dnrbKnotVectorValidate(&backwards), -1);
}

TEST(NurbCurve, ClosedWhenFirstAndLastPointsCoincide) {
    struct Case {
        const char* name;
        Point4 first, last;
        int closed;
    } cases[] = {
        {"identical", {1, 2, 0, 1}, {1, 2, 0, 1}, 1},
        {"within tolerance", {1, 2, 0, 1}, {1 + 5e-7, 2 - 5e-7, 0, 1}, 1},
        {"x apart", {1, 2, 0, 1}, {1.001, 2, 0, 1}, 0},
        {"weights apart", {1, 2, 0, 1}, {1, 2, 0, 1 + 1e-5}, 0},
        {"gap grows by a small weight", {0, 0, 0, 0.1}, {5e-7, 0, 0, 0.1}, 0},
        {"zero weight", {1, 2, 0, 0}, {1, 2, 0, 0}, 0},
        {"not a number", {NAN, 0, 0, 1}, {NAN, 0, 0, 1}, 0},
    };
    const std::vector<double> knots = {0, 0, 0, 1, 1, 1};
    for (const Case& c : cases) {
        // The flag passed in is replaced when knots and points are given.
        const std::vector<double> flat = Flatten({c.first, {3, 3, 0, 1}, c.last});
        CurvePtr curve(nurbCurveCreate(3, 6, knots.data(), 3, flat.data(), 0, 1 - c.closed));
        ASSERT_TRUE(curve) << c.name;
        EXPECT_EQ(curve->closed, c.closed) << c.name;
        EXPECT_EQ(nurbCurveIsClosed(curve.get()), c.closed) << c.name;
    }
}

TEST(NurbCurve, DestroyAndClosedTestTolerateMissingParts) {
    nurbCurveDestroy(nullptr);
    dnrbKnotVectorDestroy(nullptr);
    nurbControlPolygonDestroy(nullptr);
    nurbCurve* bare = static_cast<nurbCurve*>(std::calloc(1, sizeof(nurbCurve)));
    EXPECT_EQ(nurbCurveIsClosed(bare), 0);
    nurbCurveDestroy(bare);
}

}  // namespace
