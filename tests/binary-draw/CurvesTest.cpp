// Circles, arcs, ellipses, Bezier curves and B-splines.

#include "DrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using drawtest::DrawParser;

namespace {

constexpr double kPi = 3.14159265358979323846;
using Pts = std::vector<std::pair<double, double>>;

}  // namespace

TEST(BinaryCurves, CircleWithPositiveRadius) {
    DrawParser p;
    p.Attributes.CoordinateScale = 2.0f;
    p.Feed(p.Make().Point(10, 20).Vdc(5));
    p.ReadCircle();
    ASSERT_EQ(p.Sheet().GetCircles().size(), 1u);
    EXPECT_EQ(p.Sheet().GetCircles()[0].Center, dg::DPoint2D(20, 40));
    EXPECT_DOUBLE_EQ(p.Sheet().GetCircles()[0].Radius, 10.0);
}

TEST(BinaryCurves, CircleWithoutARealRadiusDrawsNothing) {
    for (double r : {0.0, -5.0}) {
        SCOPED_TRACE(r);
        DrawParser p;
        drawtest::TraceCapture trace;
        p.Feed(p.Make().Point(10, 20).Vdc(r));
        p.ReadCircle();
        EXPECT_TRUE(p.Primitives().empty());
        EXPECT_TRUE(trace.Lines.empty());
    }
    // A 64-bit real radius beyond single precision would be infinite.
    DrawParser p;
    p.UseRealVdc(0, 64);
    p.Feed(p.Make().Point(1, 2).Vdc(1e300));
    p.ReadCircle();
    EXPECT_TRUE(p.Primitives().empty());
}

namespace {

enum ArcElement { Arc3, Arc3Close, Centre, CentreClose, Elliptical, EllipticalClose };

void FeedArc(DrawParser& p, ArcElement e, int closeType) {
    switch (e) {
        case Arc3:
        case Arc3Close: {
            cgmtest::Params params = p.Make().Point(10, 0).Point(0, 10).Point(-10, 0);
            if (e == Arc3Close) params.Enum(closeType);
            p.Feed(params);
            p.ReadArc3Point(e == Arc3Close);
            break;
        }
        case Centre:
        case CentreClose: {
            cgmtest::Params params = p.Make().Point(0, 0).Vdc(1).Vdc(0).Vdc(0).Vdc(1).Vdc(10);
            if (e == CentreClose) params.Enum(closeType);
            p.Feed(params);
            p.ReadArcCentre(e == CentreClose);
            break;
        }
        case Elliptical:
        case EllipticalClose: {
            cgmtest::Params params = p.Make().Point(0, 0).Point(2, 0).Point(0, 1).Vdc(1).Vdc(0).Vdc(0).Vdc(1);
            if (e == EllipticalClose) params.Enum(closeType);
            p.Feed(params);
            p.ReadEllipticalArc(e == EllipticalClose);
            break;
        }
    }
}

}  // namespace

TEST(BinaryCurves, EachArcTakesItsStyleFromItsOwnCloseType) {
    const struct {
        const char* name;
        ArcElement element;
        int closeType;
        int style;
        lm2d::PrimitiveKind kind;
    } cases[] = {
        {"3 point", Arc3, 0, 1, lm2d::PrimitiveKind::CircularArc},
        {"3 point close pie", Arc3Close, 0, 3, lm2d::PrimitiveKind::CircularArc},
        {"3 point close chord", Arc3Close, 1, 2, lm2d::PrimitiveKind::CircularArc},
        {"3 point close other", Arc3Close, 5, 2, lm2d::PrimitiveKind::CircularArc},
        {"centre", Centre, 0, 1, lm2d::PrimitiveKind::CircularArc},
        {"centre close pie", CentreClose, 0, 3, lm2d::PrimitiveKind::CircularArc},
        {"centre close chord", CentreClose, 1, 2, lm2d::PrimitiveKind::CircularArc},
        {"elliptical", Elliptical, 0, 1, lm2d::PrimitiveKind::EllipticalArc},
        {"elliptical close pie", EllipticalClose, 0, 3, lm2d::PrimitiveKind::EllipticalArc},
        {"elliptical close chord", EllipticalClose, 1, 2, lm2d::PrimitiveKind::EllipticalArc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        // A previous arc of another style does not leak into this one.
        p.LastArcStyle = c.style == 3 ? 2 : 3;
        FeedArc(p, c.element, c.closeType);
        ASSERT_EQ(p.Primitives().size(), 1u);
        EXPECT_EQ(p.Primitives()[0].Kind, c.kind);
        EXPECT_EQ(p.Primitives()[0].Style, c.style);
        EXPECT_FALSE(p.Primitives()[0].Filled);  // elliptical arcs are never filled
        EXPECT_EQ(p.LastArcStyle, c.style);
        EXPECT_EQ(p.Remaining(), 0);
    }
}

TEST(BinaryCurves, ThreePointArcKeepsItsPoints) {
    DrawParser p;
    FeedArc(p, Arc3, 0);
    const auto& arc = p.Sheet().GetCircularArcs().at(0);
    EXPECT_TRUE(arc.ThreePoint);
    EXPECT_EQ(arc.Start, dg::DPoint2D(10, 0));
    EXPECT_EQ(arc.Middle, dg::DPoint2D(0, 10));
    EXPECT_EQ(arc.End, dg::DPoint2D(-10, 0));
    EXPECT_NEAR(arc.Radius, 10.0, 1e-9);
}

TEST(BinaryCurves, CentreArcAnglesFromItsVectors) {
    DrawParser p;
    FeedArc(p, Centre, 0);
    const auto& arc = p.Sheet().GetCircularArcs().at(0);
    EXPECT_EQ(arc.Center, dg::DPoint2D(0, 0));
    EXPECT_DOUBLE_EQ(arc.Radius, 10.0);
    EXPECT_DOUBLE_EQ(arc.StartAngle, dg::Angle(1, 0));
    EXPECT_DOUBLE_EQ(arc.EndAngle, dg::Angle(0, 1));
    EXPECT_NEAR(arc.EndAngle, kPi / 2, 1e-12);
}

TEST(BinaryCurves, CentreArcWithoutRadiusStopsBeforeTheCloseType) {
    for (double r : {0.0, -3.0}) {
        SCOPED_TRACE(r);
        DrawParser p;
        p.LastArcStyle = 2;
        p.Feed(p.Make().Point(0, 0).Vdc(1).Vdc(0).Vdc(0).Vdc(1).Vdc(r).Enum(0));
        p.ReadArcCentre(true);
        EXPECT_TRUE(p.Primitives().empty());
        EXPECT_EQ(p.LastArcStyle, 2);
        EXPECT_EQ(p.Remaining(), 2);  // the close type is left unread
    }
}

TEST(BinaryCurves, EllipticalArcAnglesOnTheEllipse) {
    DrawParser p;
    p.Feed(p.Make().Point(10, 10).Point(12, 10).Point(10, 11).Vdc(1).Vdc(1).Vdc(-1).Vdc(0));
    p.ReadEllipticalArc(false);
    const auto& arc = p.Sheet().GetEllipticalArcs().at(0);
    EXPECT_EQ(arc.Center, dg::DPoint2D(10, 10));
    EXPECT_DOUBLE_EQ(arc.Axis1.x, 2.0);
    EXPECT_DOUBLE_EQ(arc.Axis2.y, 1.0);
    // The ray (1, 1) meets the ellipse where 2 cos t = sin t.
    EXPECT_NEAR(arc.StartAngle, std::atan2(2.0, 1.0), 1e-12);
    EXPECT_NEAR(arc.EndAngle, kPi, 1e-12);
}

TEST(BinaryCurves, FilledEllipseIsAFilledPie) {
    DrawParser p;
    p.Drawing->FillStyle = 0;  // solid
    p.Feed(p.Make().Point(0, 0).Point(2, 0).Point(0, 1));
    p.ReadEllipse();
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.Primitives()[0].Style, 3);
    EXPECT_TRUE(p.Primitives()[0].Filled);
    const auto& arc = p.Sheet().GetEllipticalArcs().at(0);
    EXPECT_DOUBLE_EQ(arc.StartAngle, 0.0);
    EXPECT_DOUBLE_EQ(arc.EndAngle, 6.283185307179586);
    EXPECT_DOUBLE_EQ(arc.Axis1.x, 2.0);
    EXPECT_DOUBLE_EQ(arc.Axis1.y, 0.0);
    EXPECT_DOUBLE_EQ(arc.Axis2.x, 0.0);
    EXPECT_DOUBLE_EQ(arc.Axis2.y, 1.0);
}

TEST(BinaryCurves, HollowEllipseTakesTheLastArcStyle) {
    const struct {
        const char* name;
        int lastArcStyle;  // 0: no arc yet in this picture body
        int style;
    } cases[] = {{"before any arc: open outline", 0, 1},
                 {"after an open arc", 1, 1},
                 {"after a chord", 2, 2},
                 {"after a pie", 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        p.Drawing->FillStyle = 1;  // hollow
        p.LastArcStyle = c.lastArcStyle;
        p.Feed(p.Make().Point(0, 0).Point(2, 0).Point(0, 1));
        p.ReadEllipse();
        ASSERT_EQ(p.Primitives().size(), 1u);
        EXPECT_EQ(p.Primitives()[0].Style, c.style);
        EXPECT_FALSE(p.Primitives()[0].Filled);
        EXPECT_EQ(p.LastArcStyle, c.lastArcStyle);  // an ellipse is not an arc
    }
}

TEST(BinaryCurves, HollowEllipseAfterAnArcElement) {
    DrawParser p;
    p.Drawing->FillStyle = 1;
    FeedArc(p, CentreClose, 1);
    p.Feed(p.Make().Point(0, 0).Point(2, 0).Point(0, 1));
    p.ReadEllipse();
    EXPECT_EQ(p.Primitives().back().Style, 2);
}

namespace {

// The cubic through p0..p3 at t, in Bernstein form.
dg::DPoint2D Bezier(const Pts& pts, size_t first, double t) {
    const double s = 1 - t;
    const double b[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
    dg::DPoint2D r;
    for (int i = 0; i < 4; ++i) {
        r.x += b[i] * pts[first + i].first;
        r.y += b[i] * pts[first + i].second;
    }
    return r;
}

Pts Points(size_t n) {
    Pts pts;
    for (size_t i = 0; i < n; ++i) pts.emplace_back(10.0 * i, (i % 2) ? 40.0 : 0.0);
    return pts;
}

}  // namespace

TEST(BinaryCurves, PolyBezierSegments) {
    const struct {
        const char* name;
        int continuity;
        size_t points;
        std::vector<size_t> segmentStarts;  // index of each segment's first control point
    } cases[] = {
        {"one discontinuous segment", 1, 4, {0}},
        {"one continuous segment", 2, 4, {0}},
        {"continuous, seven points", 2, 7, {0, 3}},
        {"continuous, ten points", 2, 10, {0, 3, 6}},
        {"discontinuous, eight points", 1, 8, {0, 4}},
        {"discontinuous, an incomplete second segment is dropped", 1, 6, {0}},
        {"continuous, an incomplete second segment is dropped", 2, 6, {0}},
        {"too few points for a segment", 2, 3, {}},
        {"continuity 0 is dropped", 0, 4, {}},
        {"continuity 3 is dropped", 3, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        p.Drawing->CurrentPen = 3;
        const Pts pts = Points(c.points);
        p.Feed(p.Make().Index(c.continuity).Points(pts));
        p.ReadPolyBezier();
        ASSERT_EQ(p.Primitives().size(), c.segmentStarts.size());
        for (size_t s = 0; s < c.segmentStarts.size(); ++s) {
            const auto& prim = p.Primitives()[s];
            const size_t first = c.segmentStarts[s];
            EXPECT_EQ(prim.Kind, lm2d::PrimitiveKind::Polyline);
            EXPECT_EQ(p.StateOf(prim).CurrentPen, 0);
            const auto line = p.PointsOf(prim);
            ASSERT_EQ(line.size(), 22u);
            EXPECT_EQ(line[0], dg::DPoint2D(pts[first].first, pts[first].second));
            EXPECT_EQ(line[1], line[0]);
            EXPECT_EQ(line[21], dg::DPoint2D(pts[first + 3].first, pts[first + 3].second));
            // Samples k = 1..19 at t = k * 0.05 (single precision step).
            for (int k = 1; k < 20; ++k) {
                const dg::DPoint2D expected = Bezier(pts, first, k * static_cast<double>(0.05f));
                EXPECT_NEAR(line[1 + k].x, expected.x, 1e-9) << k;
                EXPECT_NEAR(line[1 + k].y, expected.y, 1e-9) << k;
            }
        }
    }
}

TEST(BinaryCurves, PolyBezierWithRealVdcAndScale) {
    DrawParser p;
    p.UseRealVdc(0, 64);
    p.Attributes.CoordinateScale = 2.0f;
    p.Feed(p.Make().Index(1).Points({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    p.ReadPolyBezier();
    ASSERT_EQ(p.Primitives().size(), 1u);
    const auto line = p.PointsOf(p.Primitives()[0]);
    ASSERT_EQ(line.size(), 22u);
    EXPECT_EQ(line[21], dg::DPoint2D(2, 0));
    // t = 0.5 is not sampled exactly, but close: the curve's top at y = 1.5.
    EXPECT_NEAR(line[11].y, 1.5, 1e-6);
}

TEST(BinaryCurves, PolyBezierNeverAddsAnInfinitePoint) {
    DrawParser p;
    p.UseRealVdc(0, 64);
    p.Feed(p.Make().Index(2).Points({{0, 0}, {1e300, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    p.ReadPolyBezier();
    // The first segment has a control point beyond single precision; the
    // second one is drawn.
    ASSERT_EQ(p.Primitives().size(), 1u);
    for (const auto& pt : p.PointsOf(p.Primitives()[0])) {
        EXPECT_TRUE(std::isfinite(pt.x));
        EXPECT_TRUE(std::isfinite(pt.y));
    }
}

TEST(BinaryCurves, PolyBezierWithAHugeVdcPrecisionDrawsNothing) {
    // One VDC value would take a quarter of a gigabyte: no segment fits.
    DrawParser p;
    p.VdcIntegerPrecision = 0x7FFFFFF8;
    p.Feed(p.Make().Index(1).Points({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    p.ReadPolyBezier();
    EXPECT_TRUE(p.Primitives().empty());
}

TEST(BinaryCurves, ReversedCentreArcSweepsClockwise) {
    // Start vector (1, 0), end vector (0, 1): clockwise from 0 to pi/2 is the
    // three-quarter arc, which the model holds as counter-clockwise from pi/2
    // to 0. The forward arc is the quarter.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        DrawParser p;
        p.LastArcStyle = 2;
        p.Element(reversed ? cgm::kCircularArcCentreReversed : cgm::kCircularArcCentre,
                  p.Make().Point(5, 6).Vdc(1).Vdc(0).Vdc(0).Vdc(1).Vdc(10));
        ASSERT_EQ(p.Primitives().size(), 1u);
        EXPECT_EQ(p.Primitives()[0].Style, lm2d::ARC_OPEN);
        EXPECT_EQ(p.LastArcStyle, lm2d::ARC_OPEN);
        const auto& arc = p.Sheet().GetCircularArcs().at(0);
        EXPECT_EQ(arc.Center, dg::DPoint2D(5, 6));
        EXPECT_DOUBLE_EQ(arc.Radius, 10.0);
        EXPECT_NEAR(arc.StartAngle, reversed ? kPi / 2 : 0.0, 1e-12);
        EXPECT_NEAR(arc.EndAngle, reversed ? 0.0 : kPi / 2, 1e-12);
        EXPECT_EQ(p.Remaining(), 0);
    }
}

TEST(BinaryCurves, NonFinitePointsAreLeftOutOfLinesAndPolygons) {
    // 1e300 is beyond single precision: that point is left out, the rest drawn.
    using Pts = std::vector<std::pair<double, double>>;
    const double far = 1e300;
    const struct {
        const char* name;
        int element;  // 1 polyline, 2 disjoint polyline, 3 polygon, 4 rectangle
        Pts points;
        Pts drawn;  // empty: nothing drawn
    } cases[] = {
        {"polyline", 1, {{0, 0}, {far, 1}, {2, 2}}, {{0, 0}, {2, 2}}},
        {"disjoint polyline: the pair goes",
         2,
         {{0, 0}, {1, 1}, {far, 0}, {3, 3}, {4, 4}, {5, 5}},
         {{0, 0}, {1, 1}, {4, 4}, {5, 5}}},
        {"polygon", 3, {{0, 0}, {far, 0}, {4, 0}, {4, 4}}, {{0, 0}, {4, 0}, {4, 4}}},
        {"polygon left with two points", 3, {{0, 0}, {far, 0}, {4, 0}}, {}},
        {"rectangle with a far corner", 4, {{0, 0}, {far, 1}}, {}},
        {"polyline all finite", 1, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        p.UseRealVdc(0, 64);
        const cgm::ElementKey keys[] = {cgm::kPolyline, cgm::kDisjointPolyline, cgm::kPolygon, cgm::kRectangle};
        p.Element(keys[c.element - 1], p.Make().Points(c.points));
        if (c.drawn.empty()) {
            EXPECT_TRUE(p.Primitives().empty());
            continue;
        }
        ASSERT_EQ(p.Primitives().size(), 1u);
        std::vector<dg::DPoint2D> want;
        for (const auto& d : c.drawn) want.push_back(dg::DPoint2D(d.first, d.second));
        EXPECT_EQ(p.PointsOf(p.Primitives()[0]), want);
    }
}

TEST(BinaryCurves, PolyBezierDropsPointsThatMakeNoWholeSegment) {
    const struct {
        int continuity;
        size_t points;
        size_t segments;
    } cases[] = {{1, 4, 1}, {1, 7, 1}, {1, 8, 2}, {2, 7, 2}, {2, 9, 2}, {2, 10, 3}, {3, 8, 0}, {1, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.continuity << " " << c.points);
        DrawParser p;
        std::vector<std::pair<double, double>> pts;
        for (size_t i = 0; i < c.points; ++i) pts.push_back({static_cast<double>(i), i % 2 ? 1.0 : 0.0});
        p.Feed(p.Make().Index(c.continuity).Points(pts));
        p.ReadPolyBezier();
        EXPECT_EQ(p.Primitives().size(), c.segments);
    }
}
