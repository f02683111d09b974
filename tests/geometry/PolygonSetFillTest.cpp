// Filling polygon sets: one polygon draws its contours as they are; two or
// more go through the tessellator with the odd winding rule.

#include "CoreHarness.h"
#include "SheetGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace cgmtest;
using dg::DPoint2D;

namespace {

class PolygonSetFillTest : public ::testing::Test {
protected:
    // Polygons given as lists of contours; the accumulator is filled in the
    // order the binary POLYGON SET uses.
    bool FillSet(const std::vector<std::vector<std::vector<DPoint2D>>>& polygons) {
        P.PolygonSet = std::make_unique<PolygonSetFill>();
        PolygonSetFill& set = *P.PolygonSet;
        set.StartPolygon();
        size_t points = 0;
        for (const auto& polygon : polygons) {
            for (const auto& contour : polygon) {
                lm2d::dvPoint2DList* list = MakeList(contour);
                EXPECT_TRUE(set.AddContour(&list));
                EXPECT_EQ(list, nullptr);
                points += contour.size();
            }
            set.StartPolygon();
        }
        return P.FillPolygonSet(static_cast<long long>(points));
    }

    const lm2d::DrawingSheetData& Sheet() { return *P.CurrentSheetData(); }

    // The parser's current sheet with a vertex buffer of `capacity` doubles.
    PolygonSetFill::Target TargetWith(double* buffer, long capacity) {
        PolygonSetFill::Target target;
        target.Drawing = &P.Data();
        target.Sheet = P.CurrentSheetIndex();
        target.VertexBuffer = buffer;
        target.VertexBufferCapacity = capacity;
        return target;
    }

    // Total area of the sheet's polygons; every one is drawn with the fill pen.
    double FilledArea(size_t* count = nullptr, size_t pointsEach = 3) {
        double area = 0;
        const auto& prims = Sheet().GetPrimitives();
        for (const auto& p : prims) {
            EXPECT_EQ(p.Kind, lm2d::PrimitiveKind::Polygon);
            EXPECT_EQ(P.Data().GetStates()[p.State].CurrentPen, 2);
            if (pointsEach) {
                EXPECT_EQ(p.Count, pointsEach);
            }
            area += Area(PointsOf(Sheet(), p));
        }
        if (count) *count = prims.size();
        return area;
    }

    FrameParser P;
};

TEST_F(PolygonSetFillTest, NestedContoursOfOnePolygonAreTwoFilledPolygons) {
    EXPECT_TRUE(FillSet({{Rect(0, 0, 10, 10), Rect(2, 2, 4, 4)}}));
    size_t count = 0;
    EXPECT_DOUBLE_EQ(FilledArea(&count, 4), 100 + 4);
    EXPECT_EQ(count, 2u);
}

TEST_F(PolygonSetFillTest, PolygonInsidePolygonLeavesAHole) {
    EXPECT_TRUE(FillSet({{Rect(0, 0, 10, 10)}, {Rect(2, 2, 4, 4)}}));
    size_t count = 0;
    EXPECT_NEAR(FilledArea(&count), 100 - 4, 1e-9);
    EXPECT_GE(count, 8u);
}

TEST_F(PolygonSetFillTest, OverlapOfTwoPolygonsStaysEmpty) {
    EXPECT_TRUE(FillSet({{Rect(0, 0, 4, 4)}, {Rect(2, 2, 6, 6)}}));
    EXPECT_NEAR(FilledArea(), 16 + 16 - 2 * 4, 1e-9);
    // No triangle reaches into the overlap.
    for (const auto& p : Sheet().GetPrimitives()) {
        auto t = PointsOf(Sheet(), p);
        double cx = (t[0].x + t[1].x + t[2].x) / 3, cy = (t[0].y + t[1].y + t[2].y) / 3;
        if (Area(t) > 1e-12) {
            EXPECT_FALSE(cx > 2 && cx < 4 && cy > 2 && cy < 4) << cx << "," << cy;
        }
    }
}

TEST_F(PolygonSetFillTest, SelfIntersectingContoursGoThroughCombine) {
    // A bow tie crossing itself at (1, 1), and a second polygon beside it.
    EXPECT_TRUE(FillSet({{{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, {Rect(5, 0, 6, 1)}}));
    EXPECT_NEAR(FilledArea(), 2 + 1, 1e-9);
}

TEST_F(PolygonSetFillTest, ManyIntersectionsNeedSeveralCombineBlocks) {
    // 20 horizontal and 20 vertical strips: 400 crossings make 1600 new
    // vertices (more than six blocks of 256). Odd winding leaves each
    // crossing empty.
    std::vector<std::vector<DPoint2D>> across, down;
    for (int i = 0; i < 20; ++i) {
        across.push_back(Rect(-1, i, 21, i + 0.5));
        down.push_back(Rect(i, -1, i + 0.5, 21));
    }
    EXPECT_TRUE(FillSet({across, down}));
    double strips = 20 * 22 * 0.5;
    EXPECT_NEAR(FilledArea(), 2 * strips - 2 * 400 * 0.25, 1e-4);
}

TEST_F(PolygonSetFillTest, NonFiniteCoordinatesDoNotStopTheFill) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(FillSet({{{{0, 0}, {nan, 1}, {2, 0}, {1, 2}}}, {{{inf, 0}, {1, -inf}, {3, 3}}}, {Rect(0, 0, 1, 1)}}));
    // Points off the plane are left out of the outlines.
    for (const auto& p : Sheet().GetPoints()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_FALSE(Sheet().GetPrimitives().empty());
}

TEST_F(PolygonSetFillTest, EmptyAndUnclosedSets) {
    // Not closed: nothing is filled.
    P.PolygonSet = std::make_unique<PolygonSetFill>();
    EXPECT_FALSE(P.PolygonSet->Fill(TargetWith(nullptr, 0)));
    // Polygons without contours are dropped; nothing is left to fill.
    EXPECT_TRUE(P.PolygonSet->StartPolygon());
    EXPECT_TRUE(P.PolygonSet->StartPolygon());
    EXPECT_EQ(P.PolygonSet->Polygons.size(), 1u);
    EXPECT_FALSE(P.PolygonSet->Close());
    EXPECT_FALSE(P.PolygonSet->Fill(TargetWith(nullptr, 0)));
    // No list: refused, and the accumulator keeps what it had.
    lm2d::dvPoint2DList* none = nullptr;
    EXPECT_FALSE(P.PolygonSet->AddContour(&none));
    EXPECT_EQ(P.PolygonSet->Polygons.size(), 1u);
    EXPECT_TRUE(P.PolygonSet->Polygons[0]->Contours.empty());
    EXPECT_TRUE(Sheet().GetPrimitives().empty());
}

// What reaches the tessellator is visible in the vertex buffer: each point
// fed is stored there as (x, y, 0), in single precision.
TEST_F(PolygonSetFillTest, ContourFeedingDropsRepeatedClosingPoints) {
    const double tiny = 1e-9;  // lost in single precision next to 4
    struct Case {
        const char* name;
        std::vector<DPoint2D> contour;
        std::vector<int> fed;  // indexes into contour
    };
    const Case cases[] = {
        {"five, last repeats first", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {1, 2, 3, 4}},
        {"four, last repeats first", {{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {0, 1, 2, 3}},
        {"six, first two repeated backwards", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {4, 0}, {0, 0}}, {1, 2, 3, 4}},
        {"five, no repeat", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}}, {0, 1, 2, 3, 4}},
        {"equal in single precision", {{4, 0}, {0, 0}, {0, 4}, {4, 4}, {4 + tiny, 0}}, {1, 2, 3, 4}},
        {"second pair only", {{0, 0}, {4, 0}, {4, 4}, {4, 0}, {1, 1}}, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P.Data().SetDrawingSheetSize(0);
        std::vector<DPoint2D> other = {{10.1, 10}, {12, 10}, {11, 12}};
        EXPECT_TRUE(FillSet({{c.contour}, {other}}));
        const double* v = P.VertexBuffer.get();
        size_t k = 0;
        for (int i : c.fed) {
            EXPECT_EQ(v[3 * k], static_cast<double>(static_cast<float>(c.contour[i].x))) << "fed " << k;
            EXPECT_EQ(v[3 * k + 1], static_cast<double>(static_cast<float>(c.contour[i].y))) << "fed " << k;
            EXPECT_EQ(v[3 * k + 2], 0.0);
            ++k;
        }
        // The second polygon follows directly, converted to single precision.
        EXPECT_EQ(v[3 * k], static_cast<double>(10.1f));
        EXPECT_EQ(v[3 * k + 1], 10.0);
    }
}

TEST_F(PolygonSetFillTest, FeedStaysInsideTheBorrowedBuffer) {
    P.PolygonSet = std::make_unique<PolygonSetFill>();
    PolygonSetFill& set = *P.PolygonSet;
    for (const auto& r : {Rect(0, 0, 4, 4), Rect(1, 1, 2, 2)}) {
        lm2d::dvPoint2DList* list = MakeList(r);
        set.StartPolygon();
        set.AddContour(&list);
    }
    // Room for five of the eight points only: the rest is not fed.
    std::unique_ptr<double[]> small(new double[15]);
    EXPECT_TRUE(set.Close());
    EXPECT_TRUE(set.Fill(TargetWith(small.get(), 15)));
}

}  // namespace
