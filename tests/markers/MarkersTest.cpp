// Markers made of the drawing model's primitives: shapes per type, the pens
// and members they are drawn with, sizes, non-finite input and batching.

#include "core/Markers.h"
#include "lm2d/DrawingData.h"
#include "lm2d/DrawingSheetData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using lm2d::PrimitiveKind;

// Calls the marker functions directly on an empty in-memory drawing and inspects the primitives,
// points and states they leave behind. A primitive holds a range in the sheet's shared point pool
// and an index into the drawing's state table, and the helpers here resolve both. The tests pin
// down the geometry of each type, the pen and fill in force while drawing and their return
// afterwards, and how bad coordinates are dropped. They also fix how many markers share a
// primitive and how a size becomes VDC units.
struct Drawing {
    du::RefPtr<lm2d::DrawingData> Data{new lm2d::DrawingData()};
    // Members are initialised in declaration order and this one is taken from Data, so it has to
    // stay below it.
    lm2d::DrawingSheetData* Sheet = Data->GetDrawingSheet(0, true);

    const std::vector<lm2d::Primitive>& Primitives() const { return Sheet->GetPrimitives(); }
    // Returns a copy of the range First to First + Count, so the result stays usable if the pool
    // later grows and moves.
    std::vector<dg::DPoint2D> PointsOf(const lm2d::Primitive& p) const {
        const auto& pool = Sheet->GetPoints();
        return std::vector<dg::DPoint2D>(pool.begin() + p.First, pool.begin() + p.First + p.Count);
    }
    const lm2d::DrawState& StateOf(const lm2d::Primitive& p) const { return Data->GetStates()[p.State]; }
};

// Bounding box of points.
struct Box {
    // The box starts inside out, so the first point sets all four sides; with no points it stays
    // inverted and fails any comparison with real bounds.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    explicit Box(const std::vector<dg::DPoint2D>& pts) {
        for (const auto& p : pts) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
};

TEST(Markers, EachTypeItsShapeCentredOnThePoint) {
    struct Case {
        int type;
        PrimitiveKind kind;
        size_t points;
        double halfWidth;  // of the box around the centre (10, 20), size 4
    };
    // At size 4 the box reaches 2.0 to each side of the centre. The dot has a side of 4 / 5 = 0.8,
    // hence 0.4.
    const Case cases[] = {
        {1, PrimitiveKind::Polygon, 4, 0.4},           // dot: filled square, a fifth of the size
        {2, PrimitiveKind::DisjointPolyline, 4, 2.0},  // plus: two segments
        {3, PrimitiveKind::DisjointPolyline, 8, 2.0},  // asterisk: four segments
        {4, PrimitiveKind::Polyline, 17, 2.0},         // circle: 16 segments, closed
        {5, PrimitiveKind::DisjointPolyline, 4, 2.0},  // cross: two diagonals
        {0, PrimitiveKind::DisjointPolyline, 8, 2.0},  // other types: asterisk
        {6, PrimitiveKind::DisjointPolyline, 8, 2.0}, {-3, PrimitiveKind::DisjointPolyline, 8, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Drawing d;
        const dg::DPoint2D centre(10, 20);
        EXPECT_EQ(cgm::AddMarkers(d.Sheet, &centre, 1, c.type, 4.0), 1u);
        ASSERT_EQ(d.Primitives().size(), 1u);
        const lm2d::Primitive& p = d.Primitives()[0];
        EXPECT_EQ(p.Kind, c.kind);
        auto pts = d.PointsOf(p);
        ASSERT_EQ(pts.size(), c.points);
        Box b(pts);
        EXPECT_NEAR(b.x0, 10 - c.halfWidth, 1e-9);
        EXPECT_NEAR(b.x1, 10 + c.halfWidth, 1e-9);
        EXPECT_NEAR(b.y0, 20 - c.halfWidth, 1e-9);
        EXPECT_NEAR(b.y1, 20 + c.halfWidth, 1e-9);
        if (c.kind == PrimitiveKind::Polyline) {
            // Compared without a tolerance: a last point that differs from the first by rounding
            // alone fails.
            EXPECT_EQ(pts.front().x, pts.back().x);  // the circle closes
            EXPECT_EQ(pts.front().y, pts.back().y);
            for (const auto& q : pts) EXPECT_NEAR(std::hypot(q.x - 10, q.y - 20), 2.0, 1e-9);
        }
        if (c.type == 5) {  // the cross reaches the corners of its box
            for (const auto& q : pts) EXPECT_NEAR(std::hypot(q.x - 10, q.y - 20), std::hypot(2.0, 2.0), 1e-9);
        }
        // The box check cannot see this: diagonal arms running to the corners would give the same
        // box, but a length of 2.83 instead of 2.
        if (c.points == 8) {  // every asterisk arm is as long as the others
            for (const auto& q : pts) EXPECT_NEAR(std::hypot(q.x - 10, q.y - 20), 2.0, 1e-9);
        }
    }
}

TEST(Markers, DrawnWithTheMarkerPenAndEverythingPutBack) {
    for (int type : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(type);
        Drawing d;
        lm2d::DrawingData& dd = *d.Data;
        // Each value set here differs from what the markers are drawn with, so both a setting that
        // leaks into the marker and one that is not put back show up.
        dd.CurrentPen = 2;
        dd.LineType = 0;   // invisible lines must not hide markers
        dd.FillStyle = 1;  // hollow
        dd.EdgeVisible = true;
        dd.Pens.SetPenIndexColor(2, dg::Color(0, 1, 0, 1));
        dd.Pens.SetPenIndexColor(4, dg::Color(1, 0, 0, 1));
        const dg::DPoint2D pts[2] = {{0, 0}, {5, 5}};
        ASSERT_EQ(cgm::AddMarkers(d.Sheet, pts, 2, type, 1.0), 2u);
        for (const auto& p : d.Primitives()) {
            const lm2d::DrawState& s = d.StateOf(p);
            EXPECT_EQ(s.CurrentPen, 4);
            EXPECT_EQ(s.LineType, 1);
            if (type == 1) {  // the dot is filled in the marker colour, no edge
                // In the dot's recorded state slot 2 carries the colour of slot 4. That is a
                // change to the live pen table while drawing, so the checks after the loop make
                // sure slot 2 is green again.
                EXPECT_EQ(s.Pens[2].Colour, dg::Color(1, 0, 0, 1));
                EXPECT_EQ(s.FillStyle, 0);
                EXPECT_FALSE(s.EdgeVisible);
            }
        }
        EXPECT_EQ(dd.CurrentPen, 2);
        EXPECT_EQ(dd.LineType, 0);
        EXPECT_EQ(dd.FillStyle, 1);
        EXPECT_TRUE(dd.EdgeVisible);
        EXPECT_EQ(dd.Pens.GetPen(2).Colour, dg::Color(0, 1, 0, 1));
        EXPECT_EQ(dd.Pens.GetPen(4).Colour, dg::Color(1, 0, 0, 1));
    }
}

TEST(Markers, NonFiniteInputGivesNoMarker) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double big = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        std::vector<dg::DPoint2D> points;
        double size;
        size_t markers;
    };
    // A marker is kept or dropped as a whole. With centre and size both at the largest double,
    // centre plus half the size overflows to infinity and that marker goes, while the one at 0
    // reaches only half the largest double and stays.
    const Case cases[] = {
        {"NaN x", {{nan, 0}, {1, 1}}, 1.0, 1},
        {"infinite y", {{1, 1}, {0, -inf}, {2, 2}}, 1.0, 2},
        {"all non-finite", {{nan, nan}, {inf, 0}}, 1.0, 0},
        {"marker beyond the finite range", {{big, 0}, {0, 0}}, big, 1},
        {"NaN size", {{0, 0}, {1, 1}}, nan, 0},
        {"infinite size", {{0, 0}}, inf, 0},
        {"negative size draws its width", {{0, 0}}, -2.0, 1},
    };
    for (const Case& c : cases) {
        for (int type : {1, 2, 3, 4, 5}) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            Drawing d;
            EXPECT_EQ(cgm::AddMarkers(d.Sheet, c.points.data(), c.points.size(), type, c.size), c.markers);
            size_t total = 0;
            for (const auto& p : d.Primitives()) {
                for (const auto& q : d.PointsOf(p)) {
                    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
                }
                total += p.Count;
            }
            // Ties the returned count to the stored points, so no part of a dropped marker
            // remains: two asterisks must leave exactly 16 points.
            EXPECT_EQ(total, c.markers * cgm::MarkerPoints(cgm::MarkerTypeOf(type)));
        }
    }
}

TEST(Markers, NoSheetOrNoPointsDrawsNothing) {
    const dg::DPoint2D p(0, 0);
    EXPECT_EQ(cgm::AddMarkers(nullptr, &p, 1, 2, 1.0), 0u);
    Drawing d;
    EXPECT_EQ(cgm::AddMarkers(d.Sheet, &p, 0, 2, 1.0), 0u);
    EXPECT_EQ(cgm::AddMarkers(d.Sheet, nullptr, 3, 2, 1.0), 0u);
    EXPECT_TRUE(d.Primitives().empty());
}

TEST(Markers, StrokesOfOneElementShareFewPrimitives) {
    struct Case {
        int type;
        size_t markers;
        size_t primitives;
    };
    // The limit counts markers, not points: 65536 asterisks (524288 points) still fit one
    // primitive, while 65537 crosses (262148 points) need a second.
    const Case cases[] = {
        {2, 100000, 2},                                // 65536 markers a primitive
        {3, 65536, 1},  {5, 65537, 2}, {4, 100, 100},  // circles: a closed polyline each
        {1, 100, 100},                                 // dots: a square each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Drawing d;
        std::vector<dg::DPoint2D> pts;
        // Lays the markers out in rows of 1000, all finite, so none is skipped and the counts
        // below are exact.
        for (size_t i = 0; i < c.markers; ++i) pts.emplace_back(double(i % 1000), double(i / 1000));
        EXPECT_EQ(cgm::AddMarkers(d.Sheet, pts.data(), pts.size(), c.type, 0.5), c.markers);
        EXPECT_EQ(d.Primitives().size(), c.primitives);
        EXPECT_EQ(d.Sheet->GetPoints().size(), c.markers * cgm::MarkerPoints(cgm::MarkerTypeOf(c.type)));
    }
}

TEST(Markers, ASkippedPointDoesNotShiftTheOthers) {
    Drawing d;
    const dg::DPoint2D pts[3] = {{0, 0}, {NAN, 0}, {10, 0}};
    ASSERT_EQ(cgm::AddMarkers(d.Sheet, pts, 3, 2, 2.0), 2u);
    auto p = d.PointsOf(d.Primitives()[0]);
    ASSERT_EQ(p.size(), 8u);
    // A plus begins with the left end of its horizontal stroke, half the size before the centre: 0
    // - 1 = -1. The second kept marker starts at index 4, with 10 - 1 = 9, directly after the
    // first.
    EXPECT_EQ(p[0].x, -1.0);
    EXPECT_EQ(p[4].x, 9.0);
}

TEST(MarkerSize, ScaledIsAHundredthOfTheLargerExtentSideAbsoluteIsVdc) {
    struct Case {
        bool scaled;
        double size;
        double x1, y1, x2, y2;
        double vdc;
    };
    // The side is the absolute difference of the corners: from 100 to -100 is 200, the larger of
    // 200 and 100, which gives 1 * 200 / 100 = 2. An empty extent gives size 0.
    const Case cases[] = {
        {true, 1.0, 0, 0, 32767, 32767, 327.67},
        {true, 2.0, 0, 0, 1000, 400, 20.0},
        {true, 1.0, 0, 0, 400, 1000, 10.0},
        {true, 1.0, 100, 50, -100, -50, 2.0},  // reversed extent: its side
        {true, 3.0, 0, 0, 0, 0, 0.0},
        {false, 7.5, 0, 0, 32767, 32767, 7.5},
        {false, 7.5, 0, 0, 1, 1, 7.5},
    };
    for (const Case& c : cases) {
        cgm::MarkerAttributes m;
        m.Scaled = c.scaled;
        m.Size = c.size;
        m.SetExtent(c.x1, c.y1, c.x2, c.y2);
        EXPECT_NEAR(m.SizeInVdc(), c.vdc, 1e-9);
    }
    cgm::MarkerAttributes defaults;
    EXPECT_EQ(defaults.Type, 3);
    EXPECT_TRUE(defaults.Scaled);
    EXPECT_EQ(defaults.Size, 1.0);
}

TEST(MarkerSize, TypesOutsideOneToFiveAreAsterisks) {
    EXPECT_EQ(cgm::MarkerTypeOf(1), cgm::MarkerType::Dot);
    EXPECT_EQ(cgm::MarkerTypeOf(2), cgm::MarkerType::Plus);
    EXPECT_EQ(cgm::MarkerTypeOf(3), cgm::MarkerType::Asterisk);
    EXPECT_EQ(cgm::MarkerTypeOf(4), cgm::MarkerType::Circle);
    EXPECT_EQ(cgm::MarkerTypeOf(5), cgm::MarkerType::Cross);
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int literal.
    for (int v : {0, 6, -1, 1000, -2147483647 - 1}) EXPECT_EQ(cgm::MarkerTypeOf(v), cgm::MarkerType::Asterisk);
}

}  // namespace
