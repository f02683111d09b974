// Safe output to a sheet: non-finite points are left out of every point
// primitive, and nothing is drawn (or leaked) where no sheet exists.

#include "CoreHarness.h"
#include "SheetGeometry.h"
#include "core/SheetOutput.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using namespace cgmtest;
using cgm::PointShape;
using dg::DPoint2D;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

lm2d::dvPoint2DList* ThreePoints() { return MakeList({{0, 0}, {1, 0}, {1, 1}}); }

// Turns points into text so that a failed comparison shows the coordinates, with any nan or inf
// among them. Six decimals are enough for the small whole numbers used here.
std::string Show(const std::vector<DPoint2D>& pts) {
    std::string s;
    for (const auto& p : pts) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Goes through the sheet's whole point pool instead of the primitives, so a non-finite point left
// behind in the pool is found even when no primitive refers to it.
bool AllFinite(const lm2d::DrawingSheetData& sheet) {
    for (const auto& p : sheet.GetPoints())
        if (!cgm::IsFinite(p)) return false;
    return true;
}

TEST(FinitePoints, DroppedByShape) {
    struct Case {
        const char* name;
        PointShape shape;
        std::vector<DPoint2D> in;
        std::vector<DPoint2D> out;  // empty: not drawn (unless `in` was empty)
    };
    // The least number of points, two for a polyline and three for a polygon, counts only once
    // something has been dropped. A lone finite point or a two-point polygon therefore stays as
    // given, while a polyline cut to one point or a polygon cut to two gives nothing. Disjoint
    // points belong together in pairs (0,1), (2,3) and so on, so one bad end takes its partner
    // along; dropping just the one point would join ends of different segments.
    const Case cases[] = {
        {"all finite polyline: as given", PointShape::Polyline, {{0, 0}, {1, 1}, {2, 0}}, {{0, 0}, {1, 1}, {2, 0}}},
        {"one finite point is still drawn as given", PointShape::Polyline, {{5, 5}}, {{5, 5}}},
        {"NaN in the middle", PointShape::Polyline, {{0, 0}, {kNaN, 1}, {2, 0}}, {{0, 0}, {2, 0}}},
        {"infinities at both ends", PointShape::Polyline, {{kInf, 0}, {1, 1}, {2, 2}, {0, -kInf}}, {{1, 1}, {2, 2}}},
        {"one left: not drawn", PointShape::Polyline, {{0, 0}, {kNaN, kNaN}}, {}},
        {"none left", PointShape::Polyline, {{kNaN, 0}, {0, kInf}}, {}},
        {"polygon keeps three", PointShape::Polygon, {{0, 0}, {4, 0}, {kNaN, 2}, {0, 4}}, {{0, 0}, {4, 0}, {0, 4}}},
        {"polygon left with two: not drawn", PointShape::Polygon, {{0, 0}, {kInf, 0}, {0, 4}}, {}},
        {"a two-point polygon as given", PointShape::Polygon, {{0, 0}, {4, 0}}, {{0, 0}, {4, 0}}},
        {"segment with a NaN end goes whole",
         PointShape::DisjointPolyline,
         {{0, 0}, {1, 0}, {kNaN, 0}, {2, 2}, {3, 3}, {4, 4}},
         {{0, 0}, {1, 0}, {3, 3}, {4, 4}}},
        {"second end non-finite", PointShape::DisjointPolyline, {{0, 0}, {1, 0}, {2, 2}, {kInf, 2}}, {{0, 0}, {1, 0}}},
        {"unpaired last point stays when finite",
         PointShape::DisjointPolyline,
         {{kNaN, 0}, {1, 0}, {2, 2}, {3, 3}, {9, 9}},
         {{2, 2}, {3, 3}, {9, 9}}},
        {"unpaired non-finite last point goes",
         PointShape::DisjointPolyline,
         {{0, 0}, {1, 0}, {kNaN, 9}},
         {{0, 0}, {1, 0}}},
        {"no whole segment left", PointShape::DisjointPolyline, {{kNaN, 0}, {1, 0}, {2, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DPoint2D> pts = c.in;
        // The kept points are moved to the front of the array and their number is returned; what
        // lies behind them is cut off by the resize. For (0,0), (NaN,1), (2,0) the result is 2,
        // with (2,0) moved to index 1. A shape that is not to be drawn gives 0.
        size_t kept = cgm::FinitePointCount(pts.data(), pts.size(), c.shape);
        pts.resize(kept);
        EXPECT_EQ(Show(pts), Show(c.out));
    }
}

TEST(FinitePoints, SheetHelpersAddWhatIsLeft) {
    FrameParser p;
    lm2d::DrawingSheetData* sheet = p.CurrentSheetData();
    ASSERT_NE(sheet, nullptr);

    // These lists live on the stack: the helpers take them by reference and the caller stays the
    // owner, unlike AddPolyline of the parser, which consumes its list.
    lm2d::dvPoint2DList line;
    line.Points = {{0, 0}, {kNaN, 0}, {1, 1}};
    EXPECT_TRUE(cgm::AddFinitePolyline(sheet, line, false));
    lm2d::dvPoint2DList lone;
    lone.Points = {{0, 0}, {kNaN, 0}};
    EXPECT_FALSE(cgm::AddFinitePolyline(sheet, lone, false));
    lm2d::dvPoint2DList segments;
    segments.Points = {{0, 0}, {1, 0}, {kInf, 0}, {2, 2}};
    // The bad point is the first end of the second segment, so (2,2) goes with it and only the
    // first segment, two points, is left.
    EXPECT_TRUE(cgm::AddFinitePolyline(sheet, segments, true));
    lm2d::dvPoint2DList polygon;
    polygon.Points = {{0, 0}, {4, 0}, {4, kNaN}, {4, 4}, {0, 4}};
    EXPECT_TRUE(cgm::AddFinitePolygon(sheet, polygon));
    DPoint2D rect[4] = {{0, 0}, {0, kNaN}, {kNaN, kNaN}, {kNaN, 0}};  // a rectangle with a NaN corner
    EXPECT_FALSE(cgm::AddFinitePolygon(sheet, 4, rect));
    DPoint2D square[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    EXPECT_TRUE(cgm::AddFinitePolygon(sheet, 4, square));

    const auto& prims = sheet->GetPrimitives();
    // Four of the six calls drew something. The lone point and the broken rectangle returned false
    // and left no primitive, so the indexes below follow the order of the successful calls.
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_EQ(prims[0].Kind, lm2d::PrimitiveKind::Polyline);
    EXPECT_EQ(prims[0].Count, 2u);
    EXPECT_EQ(prims[1].Kind, lm2d::PrimitiveKind::DisjointPolyline);
    EXPECT_EQ(prims[1].Count, 2u);
    EXPECT_EQ(prims[2].Kind, lm2d::PrimitiveKind::Polygon);
    EXPECT_EQ(prims[2].Count, 4u);
    EXPECT_EQ(prims[3].Count, 4u);
    EXPECT_TRUE(AllFinite(*sheet));

    // No sheet: nothing, and no crash.
    lm2d::dvPoint2DList any;
    any.Points = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_FALSE(cgm::AddFinitePolyline(nullptr, any, false));
    EXPECT_FALSE(cgm::AddFinitePolygon(nullptr, any));
    EXPECT_FALSE(cgm::AddFinitePolygon(nullptr, 4, square));
}

// A polyline read straight into the sheet's pool loses its non-finite points
// afterwards, or goes altogether.
TEST(FinitePoints, PolylineReadInPlace) {
    struct Case {
        const char* name;
        bool disjoint;
        std::vector<DPoint2D> in;
        size_t kept;  // 0: the primitive goes
    };
    const Case cases[] = {
        {"all finite", false, {{0, 0}, {1, 1}, {2, 2}}, 3},
        {"one dropped", false, {{0, 0}, {kNaN, 1}, {2, 2}}, 2},
        {"too few left", false, {{kNaN, 0}, {1, 1}, {kInf, 2}}, 0},
        {"disjoint segment dropped", true, {{0, 0}, {1, 1}, {kNaN, 0}, {3, 3}}, 2},
        {"disjoint, nothing left", true, {{kNaN, 0}, {1, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameParser p;
        lm2d::DrawingSheetData* sheet = p.CurrentSheetData();
        DPoint2D before(7, 7);
        sheet->AddPolygon(1, &before);  // an earlier primitive stays as it is
        // The primitive and the room for its points are added first and the points are written
        // afterwards. The pointer leads into the sheet's pool, so the points have to be filled in
        // and finished before anything else is added to the sheet.
        DPoint2D* at = sheet->AddPolylinePoints(c.in.size(), c.disjoint);
        std::copy(c.in.begin(), c.in.end(), at);
        // The result tells whether the primitive is still there. When too few points are left it
        // is taken off the sheet again, leaving only the earlier polygon.
        EXPECT_EQ(cgm::FinishPolylinePoints(*sheet, at, c.in.size(), c.disjoint), c.kept != 0);
        const auto& prims = sheet->GetPrimitives();
        ASSERT_EQ(prims.size(), c.kept ? 2u : 1u);
        // Room that is no longer needed goes back to the pool. With three points read and two
        // kept, the pool holds 1 + 2 points; with none kept, it is back to the single earlier
        // point.
        EXPECT_EQ(sheet->GetPoints().size(), 1 + c.kept);
        if (c.kept) {
            EXPECT_EQ(prims[1].Count, c.kept);
        }
        EXPECT_TRUE(AllFinite(*sheet));
        // The pool goes on from there.
        DPoint2D after[3] = {{1, 1}, {2, 2}, {3, 3}};
        sheet->AddPolygon(3, after);
        // The new polygon must begin right behind the points that were kept. If the pool and the
        // primitives disagreed about where it ends, this would read some other point than (1,1).
        EXPECT_EQ(PointsOf(*sheet, sheet->GetPrimitives().back())[0], DPoint2D(1, 1));
    }
}

TEST(FinitePoints, CoreAddPolylineLeavesThemOut) {
    // Both ways through AddPolyline, plain and with arc fitting, have to drop the points before
    // they use them.
    for (bool fit : {false, true}) {
        SCOPED_TRACE(fit);
        FrameParser p;
        p.SetFitArc(fit, 0.001f);
        lm2d::dvPoint2DList* list = MakeList({{0, 0}, {kNaN, 5}, {10, 0}, {10, kInf}, {10, 10}});
        p.AddPolyline(fit, &list);
        EXPECT_EQ(list, nullptr);
        const auto& sheet = *p.CurrentSheetData();
        ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
        EXPECT_TRUE(AllFinite(sheet));
        // Five points less two non-finite ones make three. The count is checked for the plain
        // polyline only, as fitting records its result in another form.
        if (!fit) {
            EXPECT_EQ(sheet.GetPrimitives()[0].Count, 3u);
        }

        lm2d::dvPoint2DList* lone = MakeList({{kNaN, 0}, {1, 1}});
        p.AddPolyline(fit, &lone);
        EXPECT_EQ(lone, nullptr);
        EXPECT_EQ(sheet.GetPrimitives().size(), 1u);  // one point left: nothing drawn
    }
}

TEST(FinitePoints, PolygonSetContoursLeaveThemOut) {
    FrameParser p;
    p.PolygonSet = std::make_unique<PolygonSetFill>();
    PolygonSetFill& set = *p.PolygonSet;
    set.StartPolygon();
    lm2d::dvPoint2DList* contour = MakeList({{0, 0}, {4, 0}, {kNaN, 2}, {4, 4}, {0, 4}});
    EXPECT_TRUE(set.AddContour(&contour));
    EXPECT_EQ(contour, nullptr);
    lm2d::dvPoint2DList* broken = MakeList({{0, 0}, {kInf, 0}, {1, 1}});
    EXPECT_TRUE(set.AddContour(&broken));  // taken, and dropped: two points left
    EXPECT_EQ(broken, nullptr);
    // Starting another polygon closes the one before it; a set that is not closed is not filled.
    set.StartPolygon();
    // Eight is the number of points handed over, 5 + 3, not the number kept. Only the first
    // contour is left, and a single polygon is drawn as it is, so the sheet gets one polygon of
    // four points and no triangles.
    ASSERT_TRUE(p.FillPolygonSet(8));
    const auto& sheet = *p.CurrentSheetData();
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    EXPECT_EQ(sheet.GetPrimitives()[0].Count, 4u);
    EXPECT_TRUE(AllFinite(sheet));
}

// A picture past the model's last sheet has nowhere to draw: every output
// path of the core gets no sheet and draws nothing.
TEST(NoSheet, PicturePastTheLastSheet) {
    FrameParser p;
    // CurrentSheet counts from 1, so this number stands for index kMaxSheets, one past the last
    // sheet the model can hold.
    p.CurrentSheet = lm2d::DrawingData::kMaxSheets + 1;
    EXPECT_EQ(p.CurrentSheetData(), nullptr);

    lm2d::dvPoint2DList* list = ThreePoints();
    p.AddPolyline(false, &list);
    // The list is consumed even though nothing can be drawn, so the caller's duty is the same with
    // or without a sheet. Each call below needs a fresh list for that reason.
    EXPECT_EQ(list, nullptr);
    list = ThreePoints();
    p.AddPolyline(true, &list);
    EXPECT_EQ(list, nullptr);

    p.PolygonSet = std::make_unique<PolygonSetFill>();
    lm2d::dvPoint2DList* contour = MakeList(Rect(0, 0, 1, 1));
    p.PolygonSet->AddContour(&contour);
    p.FillPolygonSet(4);

    // A bitmap block is released, not handed to a missing sheet.
    EXPECT_FALSE(cgm::AddBitmap(p.CurrentSheetData(), 0, 1, 1, 0, new unsigned char[64](), 64));

    // None of the calls above may have created a sheet on the way.
    EXPECT_EQ(p.Data().GetTotalDrawingSheets(), 0u);
}

TEST(NoSheet, ABitmapGoesToAnExistingSheet) {
    FrameParser p;
    lm2d::DrawingSheetData* sheet = p.CurrentSheetData();
    ASSERT_NE(sheet, nullptr);
    unsigned char* block = new unsigned char[64]();
    EXPECT_TRUE(cgm::AddBitmap(sheet, 0, 1, 1, 0, block, 64));
    ASSERT_EQ(sheet->GetBitmaps().size(), 1u);
    // The same address shows that the sheet took over the block itself instead of copying it. It
    // must come from new[], and the caller must not release it after the call.
    EXPECT_EQ(sheet->GetBitmaps()[0].Block.get(), block);
}

}  // namespace
