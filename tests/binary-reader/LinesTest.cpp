// Lines, polygons, rectangles and polygon sets of the picture body.

#include "BinTestSupport.h"

#include <cmath>

namespace bintest {
namespace {

using lm2d::PrimitiveKind;

int PenOf(const Loaded& l, const lm2d::Primitive& p) { return l.Drawing->GetStates()[p.State].CurrentPen; }

TEST(BinLines, PolylineDisjointPolylineAndPolygon) {
    Loaded l = LoadBytes(OnePicture([](CgmWriter& w) {
        w.Polyline({{0, 0}, {10, 0}, {10, 10}});
        w.DisjointPolyline({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
        w.Polygon({{0, 0}, {4, 0}, {4, 4}});
        w.Rectangle(0, 0, 10, 20);
        w.Polymarker({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    }));
    ASSERT_EQ(l.Sheets(), 1u);
    const auto& sheet = *l.Sheet(0);
    const auto& prims = sheet.GetPrimitives();
    // The markers follow as one disjoint polyline of asterisks in the marker pen.
    ASSERT_EQ(prims.size(), 5u);
    EXPECT_EQ(prims[4].Kind, PrimitiveKind::DisjointPolyline);
    EXPECT_EQ(PenOf(l, prims[4]), 4);
    EXPECT_EQ(prims[4].Count, 40u);
    const struct {
        PrimitiveKind Kind;
        int Pen;
        PointVec Points;
    } expected[] = {
        {PrimitiveKind::Polyline, 0, {{0, 0}, {10, 0}, {10, 10}}},
        {PrimitiveKind::DisjointPolyline, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {PrimitiveKind::Polygon, 2, {{0, 0}, {4, 0}, {4, 4}}},
        {PrimitiveKind::Polygon, 2, {{0, 0}, {0, 20}, {10, 20}, {10, 0}}},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(prims[i].Kind, expected[i].Kind) << i;
        EXPECT_EQ(PenOf(l, prims[i]), expected[i].Pen) << i;
        EXPECT_EQ(PointsOf(sheet, prims[i]), expected[i].Points) << i;
    }
}

TEST(BinLines, PolylineGoesThroughArcFittingWhenAsked) {
    Loaded l = LoadBytes(OnePicture([](CgmWriter& w) { w.Polyline({{0, 0}, {10, 0}, {10, 10}}); }), true);
    ASSERT_EQ(l.Sheets(), 1u);
    const auto& prims = l.Sheet(0)->GetPrimitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].Kind, PrimitiveKind::DerivedArcs);
    EXPECT_EQ(PenOf(l, prims[0]), 0);
    EXPECT_EQ(prims[0].Count, 3u);
}

TEST(BinLines, EmptyElements) {
    const struct {
        int Id;
        bool Message;
    } cases[] = {{1, true}, {2, true}, {3, true}, {7, true}, {8, false}};
    for (const auto& c : cases) {
        TraceCapture trace;
        Loaded l = LoadBytes(OnePicture([&](CgmWriter& w) { w.Element(4, c.Id); }));
        EXPECT_EQ(trace.Count("Error in graphics element!\n"), c.Message ? 1 : 0) << c.Id;
        EXPECT_EQ(trace.Count("Error in param read!\n"), 1) << c.Id;
        EXPECT_EQ(l.Sheets(), 1u);
        EXPECT_TRUE(l.Sheet(0)->GetPrimitives().empty());
        EXPECT_EQ(l.Parser->GetCurrentSheet(), 0u);  // no sheet was made by the picture
    }
}

TEST(BinLines, LongPolylineOverManyPartitions) {
    PointVec points;
    for (int i = 0; i < 50000; ++i) points.emplace_back(i % 30000 - 15000, (i * 7) % 20001 - 10000);
    Loaded l = LoadBytes(OnePicture([&](CgmWriter& w) { w.Polyline(points); }));
    const auto& sheet = *l.Sheet(0);
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    EXPECT_EQ(PointsOf(sheet, sheet.GetPrimitives()[0]), points);
}

TEST(BinLines, PointsCutByTheEndOfTheDataAreCompletedWithZeros) {
    Loaded l = LoadBytes(OnePicture([](CgmWriter& w) { w.Element(4, 1, Bytes{0, 1, 0, 2, 3}); }));
    const auto& sheet = *l.Sheet(0);
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    EXPECT_EQ(PointsOf(sheet, sheet.GetPrimitives()[0]), (PointVec{{1, 2}, {768, 0}}));
}

TEST(BinLines, PrecisionsAndScaleApplyToPoints) {
    Loaded l = LoadBytes(OnePicture(
        [](CgmWriter& w) {
            w.VdcType(1).RealPrecision(0, 9, 23);
            w.MetafileDefaults(w.ElementBytes(3, 2, w.Make().Enum(0).Integer(12).Integer(52)));
            w.P.VdcRealForm = 0;
            w.P.VdcReal = 64;
        },
        [](CgmWriter& w) {
            w.Polygon({{0.25, 1e6}, {-3.5, 2}, {7, 7}});
        }));
    const auto& sheet = *l.Sheet(0);
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    EXPECT_EQ(PointsOf(sheet, sheet.GetPrimitives()[0]), (PointVec{{0.25, 1e6}, {-3.5, 2}, {7, 7}}));
}

using Vertex = std::pair<std::pair<double, double>, int>;

double TriangleArea(const lm2d::DrawingSheetData& sheet, const lm2d::Primitive& p) {
    auto pts = PointsOf(sheet, p);
    if (pts.size() != 3) return -1;
    return std::fabs((pts[1].first - pts[0].first) * (pts[2].second - pts[0].second) -
                     (pts[2].first - pts[0].first) * (pts[1].second - pts[0].second)) /
           2;
}

struct PolygonSetCase {
    const char* Name;
    std::vector<Vertex> Vertices;
    std::vector<PointVec> Edges;     // polylines, in order
    std::vector<PointVec> Polygons;  // untessellated polygons; empty when tessellated or none
    double TessellatedArea;          // total area of the triangles, 0 when not tessellated
};

TEST(BinPolygonSet, EdgeRunsAndFill) {
    const PointVec square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const PolygonSetCase cases[] = {
        {"visible square closed with flag 3",
         {{{0, 0}, 1}, {{10, 0}, 1}, {{10, 10}, 1}, {{0, 10}, 3}},
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
         {square},
         0},
        {"two nested squares closed with flag 2: a hole, no edges",
         {{{0, 0}, 0}, {{10, 0}, 0}, {{10, 10}, 0}, {{0, 10}, 2}, {{3, 3}, 0}, {{7, 3}, 0}, {{7, 7}, 0}, {{3, 7}, 2}},
         {},
         {},
         100 - 16},
        {"flags 1, 0, 1, 3: two runs",
         {{{0, 0}, 1}, {{10, 0}, 0}, {{10, 10}, 1}, {{0, 10}, 3}},
         {{{0, 0}, {10, 0}}, {{10, 10}, {0, 10}, {0, 0}}},
         {square},
         0},
        {"an unfinished last contour and its open run are dropped",
         {{{0, 0}, 0}, {{4, 0}, 0}, {{4, 4}, 2}, {{5, 5}, 1}, {{6, 6}, 1}},
         {},
         {{{0, 0}, {4, 0}, {4, 4}}},
         0},
        {"a closing first vertex has no first point",
         {{{2, 2}, 3}, {{0, 0}, 0}, {{4, 0}, 0}, {{4, 4}, 2}},
         {{{2, 2}}},
         {},
         4 * 4 / 2.0},  // a one-point contour and a triangle: two polygons, tessellated
        {"unknown flags keep the point in the contour",
         {{{0, 0}, 7}, {{4, 0}, 0}, {{4, 4}, 2}},
         {},
         {{{0, 0}, {4, 0}, {4, 4}}},
         0},
        {"overlapping squares: the overlap stays empty",
         {{{0, 0}, 0}, {{4, 0}, 0}, {{4, 4}, 0}, {{0, 4}, 2}, {{2, 2}, 0}, {{6, 2}, 0}, {{6, 6}, 0}, {{2, 6}, 2}},
         {},
         {},
         16 + 16 - 2 * 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TraceCapture trace;
        Loaded l = LoadBytes(OnePicture([&](CgmWriter& w) { w.PolygonSet(c.Vertices); }), true);
        ASSERT_EQ(l.Sheets(), 1u);
        const auto& sheet = *l.Sheet(0);
        // Edges never go through arc fitting.
        EXPECT_TRUE(OfKind(sheet, PrimitiveKind::DerivedArcs).empty());
        auto edges = OfKind(sheet, PrimitiveKind::Polyline);
        ASSERT_EQ(edges.size(), c.Edges.size());
        for (size_t i = 0; i < edges.size(); ++i) {
            EXPECT_EQ(PointsOf(sheet, *edges[i]), c.Edges[i]);
            EXPECT_EQ(PenOf(l, *edges[i]), 0);
        }
        auto polygons = OfKind(sheet, PrimitiveKind::Polygon);
        for (auto* p : polygons) EXPECT_EQ(PenOf(l, *p), 2);
        if (c.TessellatedArea > 0) {
            double area = 0;
            for (auto* p : polygons) area += TriangleArea(sheet, *p);
            EXPECT_NEAR(area, c.TessellatedArea, 1e-9);
        } else {
            ASSERT_EQ(polygons.size(), c.Polygons.size());
            for (size_t i = 0; i < polygons.size(); ++i) EXPECT_EQ(PointsOf(sheet, *polygons[i]), c.Polygons[i]);
        }
        EXPECT_TRUE(trace.Count("Error in graphics element!\n") == 0);
        EXPECT_GE(l.Parser->VertexBufferSize, static_cast<int>(3 * c.Vertices.size()));
    }
}

TEST(BinPolygonSet, EmptySetIsSilent) {
    TraceCapture trace;
    Loaded l = LoadBytes(OnePicture([](CgmWriter& w) { w.Element(4, 8); }));
    EXPECT_EQ(trace.Count("Error in graphics element!\n"), 0);
    EXPECT_TRUE(l.Sheet(0)->GetPrimitives().empty());
    EXPECT_EQ(l.Parser->PolygonSet, nullptr);
}

TEST(BinPolygonSet, EachSetReplacesTheAccumulator) {
    Loaded l = LoadBytes(OnePicture([](CgmWriter& w) {
        w.PolygonSet({{{0, 0}, 0}, {{4, 0}, 0}, {{4, 4}, 2}});
        w.PolygonSet({{{0, 0}, 0}, {{5, 0}, 0}, {{5, 5}, 2}});
    }));
    ASSERT_NE(l.Parser->PolygonSet, nullptr);
    ASSERT_EQ(l.Parser->PolygonSet->Polygons.size(), 1u);
    EXPECT_EQ((*l.Parser->PolygonSet->Polygons[0]->Contours[0])[1], dg::DPoint2D(5, 0));
    auto polygons = OfKind(*l.Sheet(0), PrimitiveKind::Polygon);
    EXPECT_EQ(polygons.size(), 2u);
}

}  // namespace
}  // namespace bintest
