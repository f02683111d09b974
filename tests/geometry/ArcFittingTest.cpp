// Arc fitting of the drawing model: runs of points on one circle come back as
// arcs, everything else stays polyline, and no point ever moves by more than
// the tolerance.

#include "lm2d/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using dg::DPoint2D;
using lm2d::ArcFitPiece;
using lm2d::FitArcs;

namespace {

// Checks FitArcs against sampled curves, shapes that must stay polylines, unusual input and random
// chains. Most tests build a point list, fit it and pass the pieces to CheckPieces, which verifies
// order, shared end points and the distance of points to their arcs, and returns the arc count for
// further checks. The random tests use fixed seeds, so a failing trial can be repeated.
constexpr double kPi = 3.14159265358979323846;

// Both ends are included because the step is sweep / (count - 1), so count must be at least 2.
// Three points over a sweep of 0.2 lie at 0, 0.1 and 0.2 from the start. A negative sweep runs
// clockwise.
std::vector<DPoint2D> SampleArc(double cx, double cy, double r, double start, double sweep, int count) {
    std::vector<DPoint2D> pts;
    for (int i = 0; i < count; ++i) {
        double a = start + sweep * i / (count - 1);
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return pts;
}

// Distance from p to the arc of a piece (the arc itself, not its full circle).
double DistanceToArc(const ArcFitPiece& a, const DPoint2D& p) {
    auto at = [&](double angle) {
        return DPoint2D(a.Center.x + a.Radius * std::cos(angle), a.Center.y + a.Radius * std::sin(angle));
    };
    auto dist = [](const DPoint2D& u, const DPoint2D& v) { return std::hypot(u.x - v.x, u.y - v.y); };
    double angle = std::atan2(p.y - a.Center.y, p.x - a.Center.x);
    // Position of the point along the sweep, in [0, 2 pi) from the start.
    double along = (a.SweepAngle >= 0 ? angle - a.StartAngle : a.StartAngle - angle);
    // fmod keeps the sign of its argument, so a negative result is moved up by a full turn. For an
    // arc from 0 to pi/2, a point at angle -0.1 gets about 6.18, which is past the sweep, and so
    // is measured to the end points.
    along = std::fmod(along, 2 * kPi);
    if (along < 0) along += 2 * kPi;
    // The nearer end point is the answer for points outside the sweep. Inside it, the radial
    // distance can lower this value.
    double best = std::min(dist(p, at(a.StartAngle)), dist(p, at(a.StartAngle + a.SweepAngle)));
    // The small allowance keeps the last point of an arc inside the sweep when its angle is
    // rounded upwards.
    if (along <= std::fabs(a.SweepAngle) + 1e-12)
        best = std::min(best, std::fabs(std::hypot(p.x - a.Center.x, p.y - a.Center.y) - a.Radius));
    return best;
}

// The pieces cover the input in order, share end points, and keep every
// point within the tolerance. Returns the number of arcs.
int CheckPieces(const std::vector<DPoint2D>& pts, const std::vector<ArcFitPiece>& pieces, double tol) {
    int arcs = 0;
    EXPECT_FALSE(pieces.empty());
    if (pieces.empty()) return 0;
    EXPECT_EQ(pieces.front().First, 0u);
    EXPECT_EQ(pieces.back().First + pieces.back().Count, pts.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
        const ArcFitPiece& piece = pieces[k];
        if (k > 0) {
            // Neighbours share one point, hence the - 1: a piece with First 0 and Count 100 ends
            // at point 99, and the next must start at 99.
            EXPECT_EQ(piece.First, pieces[k - 1].First + pieces[k - 1].Count - 1) << "piece " << k;
        }
        if (!piece.IsArc) {
            // A polyline piece needs two points, except when the whole input is a single point.
            // Its vertices are input points, so no distance is checked.
            EXPECT_GE(piece.Count, pts.size() == 1 ? 1u : 2u);
            continue;
        }
        ++arcs;
        // Three points that are not in line always have a circle through them, so an arc needs a
        // fourth point to count as evidence.
        EXPECT_GE(piece.Count, 4u);
        EXPECT_TRUE(std::isfinite(piece.Center.x) && std::isfinite(piece.Center.y) && std::isfinite(piece.Radius) &&
                    std::isfinite(piece.StartAngle) && std::isfinite(piece.SweepAngle));
        EXPECT_LE(std::fabs(piece.SweepAngle), 2 * kPi + 1e-12);
        for (uint64_t i = piece.First; i < piece.First + piece.Count; ++i) {
            // Rounding grows with the size of the coordinates, so the allowance does too: near
            // (1e6, -2e6) it is about 3e-6, still small beside that case's tolerance of 1e-3. A
            // NaN point inside an arc fails the comparison below.
            double slack = 1e-12 * (1 + std::fabs(pts[i].x) + std::fabs(pts[i].y) + piece.Radius);
            EXPECT_LE(DistanceToArc(piece, pts[i]), tol + slack) << "point " << i << " of piece " << k;
        }
    }
    return arcs;
}

struct CircleCase {
    const char* name;
    double cx, cy, r, start, sweep;
    int count;
    double tol;
};

TEST(ArcFitting, PointsOnOneArcComeBackAsThatArc) {
    const CircleCase cases[] = {
        {"quarter ccw", 0, 0, 10, 0, kPi / 2, 50, 1e-3},       {"half cw", 5, -3, 2, kPi, -kPi, 200, 1e-4},
        {"full turn ccw", 0, 0, 1, 0.3, 2 * kPi, 721, 1e-6},   {"far from origin", 1e6, -2e6, 50, 1, 1.5, 300, 1e-3},
        {"small arc, few points", 0, 0, 100, 0, 0.2, 6, 0.01}, {"dense", -1, 1, 3, -2, 4, 20000, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pts = SampleArc(c.cx, c.cy, c.r, c.start, c.sweep, c.count);
        auto pieces = FitArcs(pts.data(), pts.size(), c.tol);
        CheckPieces(pts, pieces, c.tol);
        ASSERT_EQ(pieces.size(), 1u);
        const ArcFitPiece& a = pieces[0];
        EXPECT_TRUE(a.IsArc);
        EXPECT_NEAR(a.Center.x, c.cx, c.tol);
        EXPECT_NEAR(a.Center.y, c.cy, c.tol);
        EXPECT_NEAR(a.Radius, c.r, c.tol);
        // The sign is compared as well, so a clockwise arc must come back with a negative sweep,
        // and a full turn as 2 pi and not 0.
        EXPECT_NEAR(a.SweepAngle, c.sweep, 1e-6);
    }
}

TEST(ArcFitting, SCurveGivesTwoArcsOfOppositeDirection) {
    auto pts = SampleArc(0, 0, 5, kPi, -kPi, 100);     // clockwise over the top, ends at (5, 0)
    auto second = SampleArc(10, 0, 5, kPi, kPi, 100);  // counter-clockwise under, from (5, 0)
    // Skips the first point of the second arc, which repeats (5, 0).
    pts.insert(pts.end(), second.begin() + 1, second.end());
    auto pieces = FitArcs(pts.data(), pts.size(), 1e-4);
    EXPECT_EQ(CheckPieces(pts, pieces, 1e-4), 2);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_LT(pieces[0].SweepAngle, 0);
    EXPECT_GT(pieces[1].SweepAngle, 0);
    // The join is the last of the first 100 points, so the split must fall exactly on index 99.
    EXPECT_EQ(pieces[0].First + pieces[0].Count - 1, 99u);
}

TEST(ArcFitting, LineThenArcThenLine) {
    std::vector<DPoint2D> pts;
    for (int i = 0; i <= 20; ++i) pts.emplace_back(-20 + i, 10);  // ends at (0, 10), tangent to the arc
    auto arc = SampleArc(0, 0, 10, kPi / 2, -kPi / 2, 60);        // clockwise to (10, 0)
    pts.insert(pts.end(), arc.begin() + 1, arc.end());
    for (int i = 1; i <= 20; ++i) pts.emplace_back(10, -i);
    auto pieces = FitArcs(pts.data(), pts.size(), 1e-3);
    EXPECT_EQ(CheckPieces(pts, pieces, 1e-3), 1);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_FALSE(pieces[0].IsArc);
    EXPECT_TRUE(pieces[1].IsArc);
    EXPECT_FALSE(pieces[2].IsArc);
    EXPECT_NEAR(pieces[1].Radius, 10, 1e-3);
}

TEST(ArcFitting, ShapesWithoutArcsStayOnePolyline) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<DPoint2D> pts;
    };
    std::vector<Case> cases;
    {
        Case zig{"zig-zag", {}};
        for (int i = 0; i < 200; ++i) zig.pts.emplace_back(i, i % 2 ? 1.0 : 0.0);
        cases.push_back(zig);
    }
    {
        Case line{"collinear", {}};
        for (int i = 0; i < 500; ++i) line.pts.emplace_back(0.5 * i, 2.0 * i);
        cases.push_back(line);
    }
    {
        Case noisy{"line with noise under the tolerance", {}};
        std::mt19937 rng(7);
        // At most 0.004 off the line, against the tolerance of 0.01 used below.
        std::uniform_real_distribution<double> noise(-0.004, 0.004);
        for (int i = 0; i < 300; ++i) noisy.pts.emplace_back(i * 0.1, 3 + noise(rng));
        cases.push_back(noisy);
    }
    // Four corners of a square lie on one circle, but the arc would bulge far
    // from the sides.
    cases.push_back({"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}});
    cases.push_back({"duplicates only", std::vector<DPoint2D>(50, DPoint2D(3, 4))});
    cases.push_back({"all NaN", std::vector<DPoint2D>(10, DPoint2D(nan, nan))});
    cases.push_back({"infinite", {{0, 0}, {inf, 1}, {2, -inf}, {3, 0}, {inf, inf}}});
    // Differences such as 1e308 - (-1e308) overflow to infinity although each coordinate is
    // finite.
    cases.push_back({"huge", {{1e308, 0}, {-1e308, 1e308}, {1e308, -1e308}, {0, 1e308}, {1e308, 1e308}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pieces = FitArcs(c.pts.data(), c.pts.size(), 0.01);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_FALSE(pieces[0].IsArc);
        EXPECT_EQ(pieces[0].First, 0u);
        EXPECT_EQ(pieces[0].Count, c.pts.size());
    }
}

TEST(ArcFitting, NoToleranceOrTooFewPointsKeepsThePolyline) {
    auto circle = SampleArc(0, 0, 1, 0, kPi, 100);
    auto three = SampleArc(0, 0, 1, 0, kPi / 4, 3);
    const struct {
        const char* name;
        const std::vector<DPoint2D>* pts;
        double tol;
    } cases[] = {
        {"zero tolerance", &circle, 0.0},
        {"negative tolerance", &circle, -1.0},
        {"NaN tolerance", &circle, std::numeric_limits<double>::quiet_NaN()},
        {"infinite tolerance", &circle, std::numeric_limits<double>::infinity()},
        {"three points", &three, 0.1},
    };
    // A tolerance must be positive and finite to allow arcs. The three points do lie on a circle
    // but are fewer than an arc needs, so even a generous tolerance leaves them a polyline.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pieces = FitArcs(c.pts->data(), c.pts->size(), c.tol);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_FALSE(pieces[0].IsArc);
        EXPECT_EQ(pieces[0].Count, c.pts->size());
    }
    // Empty input gives no pieces at all, and a null pointer is accepted with a count of 0.
    EXPECT_TRUE(FitArcs(nullptr, 0, 0.1).empty());
    DPoint2D one(1, 2);
    auto single = FitArcs(&one, 1, 0.1);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].Count, 1u);
}

TEST(ArcFitting, DuplicatesAndNonFinitePointsInsideArcs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<DPoint2D> pts;
    for (const auto& p : SampleArc(0, 0, 4, 0, kPi / 2, 40)) {
        pts.push_back(p);
        pts.push_back(p);  // every point twice
    }
    auto pieces = FitArcs(pts.data(), pts.size(), 1e-4);
    EXPECT_EQ(CheckPieces(pts, pieces, 1e-4), 1);
    // Repeated points neither split the arc nor get dropped: one piece covers all 80.
    EXPECT_EQ(pieces.size(), 1u);

    auto broken = SampleArc(0, 0, 4, 0, kPi, 101);
    // The middle one of 101 points, which leaves 50 good points on each side for an arc.
    broken[50] = DPoint2D(nan, 1.0);
    pieces = FitArcs(broken.data(), broken.size(), 1e-4);
    EXPECT_EQ(CheckPieces(broken, pieces, 1e-4), 2);
    for (const auto& p : pieces)
        if (p.IsArc) {
            // An arc must end at index 49 or earlier, or start at 51 or later, so that point 50
            // lies in neither.
            EXPECT_TRUE(p.First + p.Count <= 50 || p.First > 50);
        }
}

// Property: random chains of arcs and straight segments, sampled and blurred
// by noise under the tolerance. Every point stays within the tolerance of its
// piece, the pieces cover the input in order, and most arcs are found.
TEST(ArcFitting, RandomArcsWithNoiseStayWithinTolerance) {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int arcsMade = 0, arcsFound = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const double tol = std::pow(10.0, -1 - 4 * unit(rng));  // 1e-5 .. 1e-1
        // At most a quarter of the tolerance on each axis, so a point moves by no more than about
        // 0.35 of it.
        const double noise = tol * 0.25 * unit(rng);
        std::vector<DPoint2D> pts;
        DPoint2D at(1000 * (unit(rng) - 0.5), 1000 * (unit(rng) - 0.5));
        double heading = 2 * kPi * unit(rng);
        pts.push_back(at);
        int segments = 1 + static_cast<int>(unit(rng) * 5);
        for (int s = 0; s < segments; ++s) {
            bool arc = unit(rng) < 0.7;
            if (arc) {
                // Between 100 and 10000 times the tolerance, so the curves are large compared with
                // the permitted error.
                double r = std::pow(10.0, 2 * unit(rng)) * tol * 100;
                double sweep = (0.3 + 3 * unit(rng)) * (unit(rng) < 0.5 ? -1 : 1);
                // Steps small enough that the chord stays within a quarter of the tolerance.
                double maxStep = 2 * std::acos(std::max(-1.0, 1 - 0.25 * tol / r));
                // With r = 100 tol, maxStep is about 0.141, so a sweep of 3 gives 21 + 1 = 22
                // steps. The minimum of 8 keeps short arcs well above the four points an arc
                // needs.
                int steps = std::max(8, static_cast<int>(std::fabs(sweep) / maxStep) + 1);
                if (steps > 5000) steps = 5000;
                // The centre lies a quarter turn to the left of the heading for a
                // counter-clockwise arc and to the right for a clockwise one, so the arc leaves
                // the current point along the heading.
                double side = sweep > 0 ? kPi / 2 : -kPi / 2;
                DPoint2D c(at.x + r * std::cos(heading + side), at.y + r * std::sin(heading + side));
                double a0 = std::atan2(at.y - c.y, at.x - c.x);
                // Starts at 1 because the start point is already in the list as the end of the
                // previous segment.
                for (int i = 1; i <= steps; ++i) {
                    double a = a0 + sweep * i / steps;
                    pts.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
                }
                at = pts.back();
                // The tangent turns by as much as the sweep, so a following segment joins without
                // a corner.
                heading += sweep;
                ++arcsMade;
            } else {
                double len = 50 * tol + 10 * unit(rng);
                int steps = 2 + static_cast<int>(unit(rng) * 20);
                DPoint2D from = at;
                for (int i = 1; i <= steps; ++i)
                    pts.emplace_back(from.x + len * i / steps * std::cos(heading),
                                     from.y + len * i / steps * std::sin(heading));
                at = pts.back();
                heading += (unit(rng) - 0.5) * 2;  // a corner
            }
        }
        // The noise is added once the chain is complete; blurring earlier would shift the start
        // points from which later segments are built.
        std::uniform_real_distribution<double> blur(-noise, noise);
        for (auto& p : pts) {
            p.x += blur(rng);
            p.y += blur(rng);
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << " tol " << tol);
        auto pieces = FitArcs(pts.data(), pts.size(), tol);
        arcsFound += CheckPieces(pts, pieces, tol);
    }
    // Arcs may be split where noise or a tangent join blurs them, but the
    // curves are there to be found.
    EXPECT_GE(arcsFound, arcsMade * 9 / 10);
}

// Whatever the input (noise beyond the tolerance, repeated points, points off
// the plane), the pieces cover it in order and keep every point within the
// tolerance.
TEST(ArcFitting, InvariantsHoldForArbitraryInput) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int trial = 0; trial < 200; ++trial) {
        const double tol = std::pow(10.0, -4 + 4 * unit(rng));
        // Scaled by unit - 0.5 below, this moves a point by up to 1.5 times the tolerance on each
        // axis, so many points may fit no arc.
        const double noise = tol * 3 * unit(rng);
        const double r = tol * std::pow(10.0, 4 * unit(rng));
        std::vector<DPoint2D> pts;
        double a = 0, da = (unit(rng) - 0.5) * 0.2;
        int n = 4 + static_cast<int>(unit(rng) * 400);
        for (int i = 0; i < n; ++i) {
            double roll = unit(rng);
            // About one point in twenty repeats the previous one. With an empty list a roll under
            // 0.05 falls to the next branch, so the input can also begin with a NaN point.
            if (roll < 0.05 && !pts.empty()) {
                pts.push_back(pts.back());
            } else if (roll < 0.07) {
                pts.emplace_back(nan, unit(rng));
            } else {
                pts.emplace_back(r * std::cos(a) + noise * (unit(rng) - 0.5),
                                 r * std::sin(a) + noise * (unit(rng) - 0.5));
                a += da;
                // Now and then the step changes size or sign, so the points may turn back along
                // the same circle.
                if (unit(rng) < 0.05) da = (unit(rng) - 0.5) * 0.2;
            }
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        auto pieces = FitArcs(pts.data(), pts.size(), tol);
        // The arc count is ignored, since for such input no particular number of arcs can be
        // expected.
        CheckPieces(pts, pieces, tol);
    }
}

}  // namespace
