// The work one polygon set may cost the tessellator is bounded: a set beyond
// the bounds is drawn contour by contour, each as a polygon of its own.

#include "CoreHarness.h"
#include "SheetGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cgmtest;
using dg::DPoint2D;

namespace {

// A star of `spikes` spikes: 2 x spikes points alternating between the radii.
std::vector<DPoint2D> ZigZagStar(int spikes, double inner, double outer) {
    std::vector<DPoint2D> pts;
    for (int i = 0; i < 2 * spikes; ++i) {
        const double a = M_PI * i / spikes, r = (i & 1) ? inner : outer;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

class PolygonSetBoundTest : public ::testing::Test {
protected:
    bool FillSet(const std::vector<std::vector<DPoint2D>>& polygons) {
        P.PolygonSet = std::make_unique<PolygonSetFill>();
        PolygonSetFill& set = *P.PolygonSet;
        set.StartPolygon();
        size_t points = 0;
        for (const auto& contour : polygons) {
            lm2d::dvPoint2DList* list = MakeList(contour);
            set.AddContour(&list);
            set.StartPolygon();
            points += contour.size();
        }
        return P.FillPolygonSet(static_cast<long long>(points));
    }
    // Point counts of the sheet's polygons, in order.
    std::vector<size_t> PolygonSizes() {
        std::vector<size_t> sizes;
        for (const auto& p : P.CurrentSheetData()->GetPrimitives()) {
            EXPECT_EQ(p.Kind, lm2d::PrimitiveKind::Polygon);
            sizes.push_back(p.Count);
        }
        return sizes;
    }
    FrameParser P;
};

TEST_F(PolygonSetBoundTest, LargeZigZagStarIsDrawnContourByContour) {
    // 100k points: the sweep line would cross 50k edges at once.
    auto star = ZigZagStar(50000, 10, 1000);
    auto square = Rect(-5, -5, 5, 5);
    EXPECT_TRUE(FillSet({star, square}));
    EXPECT_EQ(PolygonSizes(), (std::vector<size_t>{star.size(), square.size()}));
}

TEST_F(PolygonSetBoundTest, SmallZigZagStarWithAHoleIsTessellated) {
    auto star = ZigZagStar(1000, 10, 1000);
    EXPECT_TRUE(FillSet({star, Rect(-5, -5, 5, 5)}));
    auto sizes = PolygonSizes();
    EXPECT_GT(sizes.size(), 2000u);
    for (size_t n : sizes) EXPECT_EQ(n, 3u);
}

TEST_F(PolygonSetBoundTest, SetsBeyondTheCrossingBoundAreDrawnContourByContour) {
    // n horizontal and n vertical strips cross n x n times, four edge
    // crossings each.
    struct Case {
        int strips;
        bool tessellated;
    };
    for (const Case& c : {Case{20, true}, Case{60, false}}) {
        SCOPED_TRACE(c.strips);
        P.Data().SetDrawingSheetSize(0);
        std::vector<std::vector<DPoint2D>> strips;
        for (int i = 0; i < c.strips; ++i) {
            strips.push_back(Rect(-1, i, c.strips + 1, i + 0.5));
            strips.push_back(Rect(i, -1, i + 0.5, c.strips + 1));
        }
        EXPECT_TRUE(FillSet(strips));
        auto sizes = PolygonSizes();
        if (c.tessellated) {
            for (size_t n : sizes) EXPECT_EQ(n, 3u);
        } else {
            EXPECT_EQ(sizes, std::vector<size_t>(strips.size(), 4u));
        }
    }
}

}  // namespace
