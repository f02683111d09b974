// Trimming the polyline a loader read straight into a sheet's point pool.

#include "lm2d/DrawingData.h"
#include "lm2d/DrawingSheetData.h"

#include <gtest/gtest.h>

namespace {

struct Sheet {
    du::RefPtr<lm2d::DrawingData> Data{new lm2d::DrawingData()};
    lm2d::DrawingSheetData& S = *Data->GetDrawingSheet(0, true);
};

TEST(TrimLastPolyline, KeepsTheFrontOrRemovesThePolyline) {
    struct Case {
        bool disjoint;
        size_t written, keep;
        bool ok;
        size_t primitives, points;
    };
    const Case cases[] = {
        {false, 5, 3, true, 2, 4},                              // a polygon of one point, then 3 of 5 points
        {true, 4, 2, true, 2, 3},   {false, 5, 5, true, 2, 6},  // all of them: unchanged
        {false, 5, 0, true, 1, 1},                              // none: the polyline goes
        {false, 5, 6, false, 2, 6},                             // more than it holds: refused
    };
    for (const Case& c : cases) {
        Sheet s;
        dg::DPoint2D one(9, 9);
        s.S.AddPolygon(1, &one);
        dg::DPoint2D* at = s.S.AddPolylinePoints(c.written, c.disjoint);
        for (size_t i = 0; i < c.written; ++i) at[i] = dg::DPoint2D(double(i), 0);
        EXPECT_EQ(s.S.TrimLastPolyline(c.keep), c.ok);
        EXPECT_EQ(s.S.GetPrimitives().size(), c.primitives);
        EXPECT_EQ(s.S.GetPoints().size(), c.points);
        if (c.primitives == 2) {
            EXPECT_EQ(s.S.GetPrimitives()[1].Count, c.points - 1);
        }
    }
}

TEST(TrimLastPolyline, RefusedWhenTheLastPrimitiveIsNotAPolyline) {
    Sheet s;
    EXPECT_FALSE(s.S.TrimLastPolyline(0));  // empty sheet
    dg::DPoint2D pts[3] = {{0, 0}, {1, 0}, {1, 1}};
    s.S.AddPolygon(3, pts);
    EXPECT_FALSE(s.S.TrimLastPolyline(1));
    EXPECT_EQ(s.S.GetPrimitives()[0].Count, 3u);
    s.S.AddCircle(dg::DCircle2D(dg::DPoint2D(0, 0), 1));
    EXPECT_FALSE(s.S.TrimLastPolyline(0));
    EXPECT_EQ(s.S.GetPrimitives().size(), 2u);
}

}  // namespace
