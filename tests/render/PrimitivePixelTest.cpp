// Each kind of primitive, rendered to PNG and probed pixel by pixel.

#include "RenderTestSupport.h"

#include <cmath>

namespace rendertest {
namespace {

// Renders hand-built drawings to PNG and probes the colours at known drawing positions. Nearly
// every test calls Frame first: its corner points pin the page to 0..100 plus a margin, so
// positions and pixel sizes do not depend on what is drawn later. Pens, fill style and line type
// are set before the call that adds the primitive. Line draws with pen 0, Rect and Polygon with
// pen 2, and visible edges take pen 1. Exact colours are compared well inside areas, while
// InkNear, Scan and Transitions cope with thin or blended strokes.
constexpr double kPi = 3.141592653589793;

TEST(RenderFill, RedRectangleIsRedInsideAndBackgroundOutside) {
    Scene s;
    s.Frame();
    s.Colour(2, 1, 0, 0);
    s.Rect(20, 20, 60, 50);
    Picture p(s);
    EXPECT_EQ(p.At(40, 35), kRed);
    // Two units in from the corner is almost 8 pixels at 400 / 104 pixels per unit, clear of the
    // blended border.
    EXPECT_EQ(p.At(22, 48), kRed);
    EXPECT_EQ(p.At(10, 35), kWhite);
    EXPECT_EQ(p.At(40, 55), kWhite);
    EXPECT_EQ(p.At(70, 35), kWhite);
}

TEST(RenderFill, BackgroundColourFillsThePage) {
    Scene s;
    s.Frame();
    s.D().Background = dg::Color(0, 0, 1, 1);
    s.D().HasBackground = true;
    s.Colour(2, 1, 0, 0);
    s.Rect(20, 20, 60, 50);
    Picture p(s);
    EXPECT_EQ(p.At(40, 35), kRed);
    EXPECT_EQ(p.At(80, 80), kBlue);
    EXPECT_EQ(p.Pixel(0, 0), kBlue);  // the margin too
}

TEST(RenderFill, YAxisPointsUp) {
    Scene s;
    s.Frame();
    s.Colour(2, 1, 0, 0);
    s.Rect(0, 80, 20, 100);  // top left of the drawing
    Picture p(s);
    // Pixel takes raw device positions with row 0 at the top. At would map through the same Page.Y
    // as the renderer, so a flipped axis could go unnoticed.
    EXPECT_EQ(p.Pixel(p.Width / 10, p.Height / 10), kRed);
    EXPECT_EQ(p.Pixel(p.Width / 10, p.Height * 9 / 10), kWhite);
}

TEST(RenderFill, SelfIntersectingPolygonFillsEvenOdd) {
    Scene s;
    s.Frame();
    s.Colour(2, 1, 0, 0);
    // An outer square and an inner one in one contour: the inner is a hole.
    s.Polygon({{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}, {30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}});
    Picture p(s);
    EXPECT_EQ(p.At(20, 50), kRed);
    // Both squares run in the same direction, so the centre has winding number 2: a nonzero rule
    // would fill it, even-odd leaves it empty. The bridge from (10, 10) to (30, 30) is walked both
    // ways and encloses nothing.
    EXPECT_TRUE(p.At(50, 50).White());
}

TEST(RenderFill, RegionFillsEvenOddAndEdgesEveryContour) {
    Scene s;
    s.Frame();
    s.Colour(2, 1, 0, 0);
    s.Colour(1, 0, 0, 1);
    s.D().EdgeVisible = true;
    s.D().EdgeWidthUnit = 3;
    s.D().Pens.SetPenIndexWidth(1, 2.0f);
    // AddRegion is called directly, so the pen that Rect and Polygon would choose is set by hand.
    s.D().CurrentPen = 2;
    // An outer square and an inner one, each its own contour: the inner is a hole.
    const dg::DPoint2D points[] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}};
    // Points are consumed in order: the first four are the outer contour, the next four the inner
    // one. The sizes must add up to the number of points.
    const uint32_t sizes[] = {4, 4};
    s.Sheet->AddRegion(points, sizes, 2);
    Picture p(s);
    EXPECT_EQ(p.At(20, 50), kRed);
    EXPECT_TRUE(p.At(50, 50).White());
    // The edge is 2 drawing units wide, about 7.7 pixels, so probes on its centre line meet pure
    // blue: outer left side, inner left side, inner top.
    EXPECT_EQ(p.At(10, 50), kBlue);
    EXPECT_EQ(p.At(30, 50), kBlue);
    EXPECT_EQ(p.At(50, 70), kBlue);
}

TEST(RenderFill, AdjacentTrianglesLeaveNoSeam) {
    Scene s;
    s.Frame();
    s.Colour(2, 1, 0, 0);
    // A square cut along its diagonal, the triangles in opposite directions
    // as a tessellator gives them.
    s.Polygon({{10, 10}, {90, 10}, {90, 90}});
    s.Polygon({{10, 10}, {10, 90}, {90, 90}});
    Picture p(s);
    // Two triangles blended separately would each half cover a diagonal pixel: white goes to (255,
    // 128, 128), then (255, 64, 64), and a pale line stays. Only exact red passes, and the odd
    // step of 7.3 varies where the probes fall within a pixel.
    for (double t = 15; t < 90; t += 7.3) EXPECT_EQ(p.At(t, t), kRed) << t;
}

TEST(RenderFill, HollowDrawsTheBoundaryOnly) {
    Scene s;
    s.Frame();
    s.Colour(2, 1, 0, 0);
    s.D().FillStyle = 1;
    s.Rect(20, 20, 80, 80);
    Picture p(s);
    EXPECT_TRUE(p.At(50, 50).White());
    // The boundary may be thin and straddle pixels, so the 5 x 5 pixels around the position are
    // searched instead of one.
    EXPECT_TRUE(p.InkNear(20, 50));
    EXPECT_TRUE(p.InkNear(50, 80));
}

TEST(RenderFill, VisibleEdgeUsesTheEdgePen) {
    Scene s;
    s.Frame();
    s.Colour(2, 1, 0, 0);
    s.Colour(1, 0, 1, 0);
    s.D().EdgeVisible = true;
    s.D().EdgeWidthUnit = 3;
    s.D().Pens.SetPenIndexWidth(1, 4.0f);  // 4 drawing units: about 15 pixels
    s.Rect(20, 20, 80, 80);
    Picture p(s);
    EXPECT_EQ(p.At(50, 50), kRed);
    EXPECT_EQ(p.At(20, 50), kGreen);
    // The edge is centred on the boundary and covers y = 78 to 82, so half a unit outside the
    // rectangle is still green.
    EXPECT_EQ(p.At(50, 80.5), kGreen);
}

TEST(RenderFill, EveryHatchHasLinesAndGapsInsideOnly) {
    for (int style = 2; style <= 7; ++style) {
        SCOPED_TRACE(style);
        Scene s;
        s.Frame();
        s.Colour(2, 0, 0, 0);
        s.D().FillStyle = style;
        s.Rect(20, 20, 80, 80);
        Picture p(s);
        int ink = 0, blank = 0, ink2 = 0, blank2 = 0;
        // Across the area in two directions, so that each family of
        // lines is crossed by one of them.
        p.Scan({25, 30}, {75, 70}, ink, blank);
        // Scan resets its counters on entry, so the second direction needs its own pair to be
        // summed with the first. The slopes are 0.8 and -0.8, so neither scan runs along
        // horizontal, vertical or 45 degree lines.
        p.Scan({25, 70}, {75, 30}, ink2, blank2);
        EXPECT_GT(ink + ink2, 10);
        EXPECT_GT(blank + blank2, 10);
        // Crossing one line changes the colour twice, so 8 changes stand for about four lines.
        EXPECT_GE(p.Transitions({25, 30}, {75, 70}) + p.Transitions({25, 70}, {75, 30}), 8);
        // Nothing outside the area.
        p.Scan({5, 10}, {95, 10}, ink, blank);
        EXPECT_EQ(ink, 0);
    }
}

TEST(RenderFill, HatchDirections) {
    struct Case {
        int Style;
        bool HorizontalScanCrosses;
        bool VerticalScanCrosses;
    } cases[] = {{4, false, true}, {5, true, false}, {6, true, true}, {2, true, true}};
    // By these expectations style 4 has horizontal lines, 5 vertical ones and 6 both, while the
    // lines of 2 are met by both scans.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Style);
        Scene s;
        s.Frame();
        s.Colour(2, 0, 0, 0);
        s.D().FillStyle = c.Style;
        s.Rect(10, 10, 90, 90);
        Picture p(s);
        // Horizontal lines are crossed by a vertical scan, and so on. The
        // scans avoid running exactly along a line of the grid.
        int horizontalScan = p.Transitions({23.3, 50.3}, {77.7, 50.3});
        int verticalScan = p.Transitions({50.3, 23.3}, {50.3, 77.7});
        // More than 4 changes means more than two whole lines crossed; fewer are put down to
        // chance contact with a parallel line.
        EXPECT_EQ(horizontalScan > 4, c.HorizontalScanCrosses) << horizontalScan;
        EXPECT_EQ(verticalScan > 4, c.VerticalScanCrosses) << verticalScan;
    }
}

TEST(RenderLine, SolidDashedAndInvisible) {
    const float dash[] = {0.7f, 0.3f};
    struct Case {
        // Indexes 0, 1, 3 and 9 are defined in the loop below as invisible, solid, dotted and
        // dashed; 57 is left undefined on purpose to reach the fallback.
        int LineType;
        bool Ink, Gaps;
    } cases[] = {{1, true, false}, {9, true, true}, {3, true, true}, {0, false, true}, {57, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LineType);
        Scene s;
        s.Frame();
        lm2d::LineStyle invisible, solid, dashed, dotted;
        invisible.Set(lm2d::LineStyle::INVISIBLE, 0, nullptr);
        solid.Set(lm2d::LineStyle::SOLID, 0, nullptr);
        dashed.Set(lm2d::LineStyle::DASHED, 2, dash);
        // In cairo a dash of length 0 shows only through round or square caps, so strokes with
        // butt caps would leave this case without ink.
        const float dots[] = {0.0f, 0.25f, 0.0f, 0.25f};
        dotted.Set(lm2d::LineStyle::DASHED, 4, dots);
        s.D().LineStyles.SetLineStyleIndex(0, invisible);
        s.D().LineStyles.SetLineStyleIndex(1, solid);
        s.D().LineStyles.SetLineStyleIndex(3, dotted);
        s.D().LineStyles.SetLineStyleIndex(9, dashed);
        s.D().LineType = c.LineType;  // 57: no such style, drawn solid
        s.Line({{10, 50}, {90, 50}});
        Picture p(s);
        int ink = 0, blank = 0;
        p.Scan({12, 50}, {88, 50}, ink, blank);
        EXPECT_EQ(ink > 0, c.Ink) << ink;
        // About 293 samples are taken, and up to 3 white ones still count as no gap. Ink has no
        // such allowance: the invisible line must not leave a single sample.
        EXPECT_EQ(blank > 3, c.Gaps) << blank;
    }
}

TEST(RenderLine, DashesRunOnAcrossALongPolyline) {
    // A polyline long enough to be stroked in pieces dashes like one
    // straight segment over the same way.
    const float dash[] = {0.7f, 0.3f};
    lm2d::LineStyle dashed;
    dashed.Set(lm2d::LineStyle::DASHED, 2, dash);
    std::vector<bool> ink[2];
    for (int variant = 0; variant < 2; ++variant) {
        Scene s;
        s.Frame();
        s.D().LineStyles.SetLineStyleIndex(9, dashed);
        s.D().LineType = 9;
        lm2d::dvPoint2DList list;
        // One segment against 5000 over the same 80 units. At 1000 pixels for 104 units the points
        // of the long one lie about 0.15 pixels apart, far closer than a dash is long.
        int n = variant == 0 ? 1 : 5000;
        for (int i = 0; i <= n; ++i) list.Add(10 + 80.0 * i / n, 50);
        s.Sheet->AddPolyline(list, false);
        Picture p(s, 1000);
        // A step of 0.05 units is about half a pixel, so each variant gives around 1600 samples
        // and both lists line up index by index.
        for (double x = 10; x < 90; x += 0.05) ink[variant].push_back(!p.At(x, 50).White());
    }
    size_t same = 0, inked = 0;
    for (size_t i = 0; i < ink[0].size(); ++i) {
        same += ink[0][i] == ink[1][i];
        inked += ink[0][i];
    }
    // Dashes of 0.7 and gaps of 0.3 should ink roughly 70 percent. Without these two bounds, a
    // pair of solid or blank lines would pass the comparison below.
    EXPECT_GT(inked, ink[0].size() / 2);
    EXPECT_LT(inked, ink[0].size() * 9 / 10);
    // The remaining 3 percent allow for pixels at dash ends that round differently.
    EXPECT_GT(same, ink[0].size() * 97 / 100);
}

TEST(RenderLine, DensePolylineKeepsItsShapeAndItsEnd) {
    // 200,000 points a hair apart along y = 50, then one step up: the dense
    // run is drawn as its line and the single last point still ends it.
    Scene s;
    s.Frame();
    lm2d::dvPoint2DList list;
    // The run covers 80 units, about 308 pixels, so some 650 points share each pixel column. The
    // zigzag of 0.001 units is far below a pixel and must not show.
    for (int i = 0; i < 200000; ++i) list.Add(10 + i * 0.0004, 50 + (i % 2) * 0.001);
    list.Add(90, 80);
    s.D().CurrentPen = 0;
    s.Sheet->AddPolyline(list, false);
    Picture p(s);
    int ink = 0, blank = 0;
    p.Scan({12, 50}, {88, 50}, ink, blank);
    EXPECT_EQ(blank, 0);
    // Only the last point leads up here; thinning that drops the end of the list would leave this
    // blank.
    EXPECT_TRUE(p.InkNear(89.9, 79.8, 2));
    EXPECT_FALSE(p.InkNear(50, 60, 2));
}

TEST(RenderLine, HairlineOfWidthZeroIsVisible) {
    Scene s;
    s.Frame();
    // A plain cairo stroke of width 0 marks nothing, so the renderer has to give it a minimum
    // width.
    s.D().Pens.SetPenIndexWidth(0, 0.0f);
    s.Line({{10, 30}, {90, 70}});
    Picture p(s, 1000);
    // The line rises 40 over 80 units, hence y = 30 + (x - 10) / 2: x = 20 gives 35.
    for (double x = 20; x < 90; x += 10) EXPECT_TRUE(p.InkNear(x, 30 + (x - 10) / 2, 1)) << x;
}

TEST(RenderLine, AbsoluteAndScaledWidths) {
    // The page is 400 pixels wide for 104 drawing units (100 + margins).
    struct Case {
        // Unit 3 measures in drawing units, so 5 becomes 5 * 400 / 104 = 19.2 pixels. Unit 1
        // counts 1024ths of the page width, so 6 becomes 2.3 pixels and 30 becomes 11.7.
        int Unit;
        float Width;
        double ExpectPixels;
    } cases[] = {{3, 5.0f, 5.0 * 400 / 104}, {1, 6.0f, 6.0 * 400 / 1024}, {1, 30.0f, 30.0 * 400 / 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        Scene s;
        s.Frame();
        s.D().LineWidthUnit = c.Unit;
        s.D().Pens.SetPenIndexWidth(0, c.Width);
        s.Line({{10, 50}, {90, 50}});
        Picture p(s);
        int ink = 0, blank = 0;
        p.Scan({50, 40}, {50, 60}, ink, blank);
        // Scan takes n + 1 samples over n steps, hence the - 1. Here 20 units are 76.9 pixels and
        // n is 76, so a sample stands for about 1.01 pixels.
        double pixelsPerSample = (p.Page.Scale * 20) / (ink + blank - 1);
        double measured = ink * pixelsPerSample;
        // Partly covered pixels on both sides of the stroke count as ink, which the tolerance of 2
        // pixels absorbs.
        EXPECT_NEAR(measured, std::max(1.0, c.ExpectPixels), 2.0);
    }
}

TEST(RenderLine, DisjointPolylineLeavesGapsBetweenPairs) {
    Scene s;
    s.Frame();
    // With the disjoint flag the points pair up as first-second and third-fourth, so nothing joins
    // x = 30 to x = 70.
    s.Line({{10, 50}, {30, 50}, {70, 50}, {90, 50}}, true);
    Picture p(s);
    EXPECT_TRUE(p.InkNear(20, 50, 1));
    EXPECT_FALSE(p.InkNear(50, 50, 1));
    EXPECT_TRUE(p.InkNear(80, 50, 1));
}

TEST(RenderLine, TranslucentPenBlends) {
    Scene s;
    s.Frame();
    s.Colour(0, 1, 0, 0, 0.5f);
    s.D().LineWidthUnit = 3;
    s.D().Pens.SetPenIndexWidth(0, 10.0f);
    s.Line({{10, 50}, {90, 50}});
    s.Line({{10, 50}, {90, 50}});  // twice: drawn twice, darker
    Picture p(s);
    // Half-opaque red takes green and blue from 255 to about 128, and the second line takes them
    // to about 64. A single pass would miss the tolerance of 12.
    EXPECT_TRUE(p.At(50, 50).Near({255, 64, 64}, 12)) << p.At(50, 50);
}

TEST(RenderArc, PieFillsItsSectorAndChordItsSegment) {
    for (int style : {lm2d::ARC_PIE, lm2d::ARC_CHORD, lm2d::ARC_OPEN}) {
        SCOPED_TRACE(style);
        Scene s;
        s.Frame();
        s.Colour(2, 1, 0, 0);
        s.Colour(0, 0, 0, 1);
        // The current pen is blue while pen 2 is red, so red inside the arc shows that the fill
        // does not follow the current pen.
        s.D().CurrentPen = 0;
        // A quarter from 0 to 90 degrees around (50, 50), radius 40.
        s.Sheet->AddCircularArc(dg::DCircularArc2D({50, 50}, 40, 0.0, kPi / 2), static_cast<lm2d::ArcStyle>(style));
        Picture p(s);
        // The chord runs along x + y = 140. (55, 55) sums to 110 and lies on the centre's side, in
        // the pie only; the rim probe is near (73.3, 73.3), sums to 146.7 and lies in both pie and
        // segment.
        Rgb nearCentre = p.At(55, 55), nearRim = p.At(50 + 33 * std::cos(kPi / 4), 50 + 33 * std::sin(kPi / 4));
        Rgb otherQuarter = p.At(30, 30);
        EXPECT_TRUE(otherQuarter.White());
        if (style == lm2d::ARC_PIE) {
            EXPECT_EQ(nearCentre, kRed);
            EXPECT_EQ(nearRim, kRed);
        } else if (style == lm2d::ARC_CHORD) {
            EXPECT_TRUE(nearCentre.White());
            EXPECT_EQ(nearRim, kRed);
        } else {
            EXPECT_TRUE(nearCentre.White());
            EXPECT_TRUE(nearRim.White());
            EXPECT_TRUE(p.InkNear(50 + 40 * std::cos(kPi / 3), 50 + 40 * std::sin(kPi / 3)));
            // 4 radians is about 229 degrees, outside the quarter, so a full circle would fail
            // here.
            EXPECT_FALSE(p.InkNear(50 + 40 * std::cos(4.0), 50 + 40 * std::sin(4.0)));
        }
    }
}

TEST(RenderArc, ThreePointArcGoesThroughItsMiddlePoint) {
    Scene s;
    s.Frame();
    // From (90, 50) over (50, 90) to (10, 50): the upper half circle.
    s.Sheet->AddCircularArc(dg::DCircularArc2D({90, 50}, {50, 90}, {10, 50}), lm2d::ARC_OPEN);
    // And clockwise: from (10, 50) over (50, 10) to (90, 50), the lower half.
    s.Sheet->AddCircularArc(dg::DCircularArc2D({10, 50}, {50, 10}, {90, 50}), lm2d::ARC_OPEN);
    Picture p(s);
    EXPECT_TRUE(p.InkNear(50, 90));
    EXPECT_TRUE(p.InkNear(50, 10));
    // 0.7 radians lies between the given points. Straight lines through them would pass more than
    // 11 units away, so only a real arc leaves ink here and at -0.7.
    EXPECT_TRUE(p.InkNear(50 + 40 * std::cos(0.7), 50 + 40 * std::sin(0.7)));
    EXPECT_TRUE(p.InkNear(50 + 40 * std::cos(-0.7), 50 + 40 * std::sin(-0.7)));
    EXPECT_FALSE(p.InkNear(50, 50));
}

TEST(RenderArc, CollinearThreePointArcIsItsPolyline) {
    Scene s;
    s.Frame();
    // Three points on y = 20 have no circle of finite radius through them, so the pie style has no
    // sector to fill.
    s.Sheet->AddCircularArc(dg::DCircularArc2D({10, 20}, {50, 20}, {90, 20}), lm2d::ARC_PIE);
    Picture p(s);
    EXPECT_TRUE(p.InkNear(30, 20, 1));
    EXPECT_TRUE(p.InkNear(70, 20, 1));
    EXPECT_FALSE(p.InkNear(50, 40, 1));
}

TEST(RenderArc, CircleIsFilledWithTheFillPen) {
    Scene s;
    s.Frame();
    s.Colour(2, 0, 0, 1);
    s.Sheet->AddCircle(dg::DCircle2D({50, 50}, 30));
    Picture p(s);
    EXPECT_EQ(p.At(50, 50), kBlue);
    EXPECT_EQ(p.At(50, 78), kBlue);
    EXPECT_TRUE(p.At(50, 83).White());
    // About 35.4 units from the centre: outside the circle but inside its bounding square.
    EXPECT_TRUE(p.At(75, 75).White());
}

TEST(RenderArc, EllipticalArcsFilledAndOpen) {
    // Ellipse of semi-axes 40 (x) and 20 (y) around (50, 50).
    dg::DEllipse2D e({50, 50}, {40, 0}, {0, 20});
    {
        Scene s;
        s.Frame();
        s.Colour(2, 1, 0, 0);
        s.Sheet->AddEllipticalArc(dg::DEllipticalArc2D(e, 0.0, 2 * kPi), lm2d::ARC_PIE, true);
        Picture p(s);
        EXPECT_EQ(p.At(50, 50), kRed);
        // Together with the blank (50, 75) this tells the axes apart: swapped, this point would be
        // empty and that one red.
        EXPECT_EQ(p.At(85, 50), kRed);
        EXPECT_TRUE(p.At(50, 75).White());
        EXPECT_TRUE(p.At(50, 65).Near(kRed, 5));
    }
    {
        // The upper half, open: the line of the arc only.
        Scene s;
        s.Frame();
        s.Sheet->AddEllipticalArc(dg::DEllipticalArc2D(e, 0.0, kPi), lm2d::ARC_OPEN, false);
        Picture p(s);
        EXPECT_TRUE(p.InkNear(50, 70));
        EXPECT_FALSE(p.InkNear(50, 30));
        // The chord between the arc's ends would pass through this point, so blank here means the
        // open arc was not closed.
        EXPECT_FALSE(p.InkNear(50, 50));
    }
    {
        // A flat ellipse (axes along one line) still draws its segment.
        Scene s;
        s.Frame();
        // Parallel axes give a matrix that cannot be inverted, and cairo puts a context with such
        // a transform into an error state. The curve itself stays on y = 50, from about x = 5.3 to
        // 94.7.
        s.Sheet->AddEllipticalArc(dg::DEllipticalArc2D({{50, 50}, {40, 0}, {20, 0}}, 0.0, 2 * kPi), lm2d::ARC_OPEN,
                                  false);
        Picture p(s);
        EXPECT_TRUE(p.InkNear(30, 50, 1));
    }
}

TEST(RenderArc, FittedArcsFollowTheInputPoints) {
    Scene s;
    s.Frame();
    auto* list = new lm2d::dvPoint2DList();
    // 61 points, 3 degrees apart, go from (90, 30) over the top to (10, 30) on a circle of radius
    // 40 around (50, 30).
    for (int i = 0; i <= 60; ++i) {
        double a = kPi * i / 60;
        list->Add(50 + 40 * std::cos(a), 30 + 40 * std::sin(a));
    }
    list->Add(10, 10);  // a straight piece after the arc
    s.D().CurrentPen = 0;
    s.Sheet->DeriveArcs(&list, 0.01f);
    // The pixels alone could not prove the fit: chords of 3 degrees leave this circle by only
    // about 0.014 units, a small fraction of a pixel.
    ASSERT_EQ(s.Sheet->GetDerivedArcs().size(), 1u);
    Picture p(s);
    EXPECT_TRUE(p.InkNear(50, 70));
    EXPECT_TRUE(p.InkNear(50 + 40 * std::cos(1.0), 30 + 40 * std::sin(1.0)));
    EXPECT_TRUE(p.InkNear(10, 20));
    // The centre lies on the line between the arc's ends, so ink here would mean a closed arc.
    EXPECT_FALSE(p.InkNear(50, 30));
}

TEST(RenderLabel, LabelDrawsInkInItsBoxInTheTextPen) {
    Scene s;
    s.Frame();
    s.Colour(3, 0, 0, 1);
    s.D().CurrentPen = 3;
    s.D().SetLabel("HHHH");
    s.D().LabelPosition = {20, 40};
    s.D().CharacterHeight = 10;
    s.Sheet->AddLabel();
    Picture p(s);
    int ink = 0, blank = 0;
    p.Scan({20, 45}, {60, 45}, ink, blank);
    EXPECT_GT(ink, 8);
    EXPECT_GT(blank, 8);  // between the letters' strokes
    bool blue = false;
    // Thin strokes blend with white at their borders, so the sweep in steps of about one pixel
    // looks for a single fully blue one.
    for (double x = 20; x < 60 && !blue; x += 0.25) blue = p.At(x, 45) == kBlue;
    EXPECT_TRUE(blue);
    EXPECT_FALSE(p.InkNear(40, 55, 1));  // above the capital height
    EXPECT_FALSE(p.InkNear(70, 45, 1));  // beyond four cells
}

TEST(RenderLabel, AngleTurnsTheLabel) {
    Scene s;
    s.Frame();
    s.D().CurrentPen = 3;
    s.D().SetLabel("IIIIII");
    s.D().LabelPosition = {50, 20};
    s.D().CharacterHeight = 8;
    s.D().TextAngle = static_cast<float>(kPi / 2);  // upwards
    s.Sheet->AddLabel();
    Picture p(s);
    int ink = 0, blank = 0;
    // After a quarter turn the letters' tops point towards negative x, so a height of 8 covers x =
    // 42 to 50 and x = 46 is mid height.
    p.Scan({46, 22}, {46, 66}, ink, blank);  // left of the base line, along the text
    EXPECT_GT(ink, 10);
    p.Scan({30, 25}, {40, 60}, ink, blank);  // where a horizontal label would not reach
    EXPECT_EQ(ink, 0);
    EXPECT_FALSE(p.InkNear(70, 24, 1));  // where a horizontal label would be
}

TEST(RenderLabel, FontLabelHeightIsInViewerMillimetres) {
    // A TrueType label of 20 drawing units is recorded as 20 / 3.78.
    Scene s;
    s.Frame();
    s.D().CurrentPen = 3;
    s.D().SetLabel("H");
    s.D().LabelPosition = {20, 20};
    s.D().CharacterHeight = 20.0f / 3.78f;
    s.Sheet->AddFontLabel();
    Picture p(s);
    int ink = 0, blank = 0;
    // H has both stems at its foot and at its top, so this scan and the one at y = 37 both cross
    // ink. Read as plain drawing units, the height of 5.3 would end the letter near y = 25.
    p.Scan({20, 21}, {20 + 20, 21}, ink, blank);
    EXPECT_GT(ink, 4);
    p.Scan({20, 37}, {20 + 20, 37}, ink, blank);
    EXPECT_GT(ink, 4);  // a small label would end far lower
    p.Scan({10, 43}, {50, 43}, ink, blank);
    EXPECT_EQ(ink, 0);
}

TEST(RenderLabel, UnknownFontAndLatin1TextStillDraw) {
    Scene s;
    s.Frame();
    s.D().CurrentPen = 3;
    s.D().FontName = du::Symbol("NoSuchFont-BoldItalic.ttf");
    // 0xC4 opens a two-byte UTF-8 sequence, but 0xD6 cannot continue it. Unconverted, such text
    // puts a cairo context into an error state, and nothing drawn afterwards would show.
    s.D().SetLabel(std::string("\xC4\xD6\xDC", 3));  // Latin-1, not UTF-8
    s.D().LabelPosition = {20, 40};
    s.D().CharacterHeight = 10;
    s.D().TextSkew = 20;
    s.Sheet->AddFontLabel();
    Picture p(s);
    int ink = 0, blank = 0;
    p.Scan({20, 44}, {50, 44}, ink, blank);
    EXPECT_GT(ink, 4);
}

TEST(RenderBitmap, BitmapIsPlacedOverItsRectangle) {
    Scene s;
    s.Frame();
    // Top row red, green; bottom row blue, yellow.
    std::vector<unsigned char> block = Bmp(2, 2, {kRed, kGreen, kBlue, {255, 255, 0}});
    AddBitmap(s, block, 20, 80, 60, 40, block.size());  // left, top, right, bottom
    Picture p(s);
    // Each bitmap pixel covers 20 x 20 units and the probes sit at the centres, away from any
    // smoothing between colours. Bmp stores the bottom row first, so red at the top also checks
    // the row order.
    EXPECT_EQ(p.At(30, 70), kRed);
    EXPECT_EQ(p.At(50, 70), kGreen);
    EXPECT_EQ(p.At(30, 50), kBlue);
    EXPECT_EQ(p.At(50, 50), Rgb({255, 255, 0}));
    EXPECT_TRUE(p.At(70, 50).White());
    EXPECT_TRUE(p.At(30, 30).White());
}

TEST(RenderBitmap, BrokenBlocksDrawNothing) {
    // Rows of 3 pixels take 9 bytes, padded to 12, so the block has 54 + 2 * 12 = 78 bytes. Each
    // case below spoils one thing about it.
    std::vector<unsigned char> good = Bmp(3, 2, std::vector<Rgb>(6, kRed));
    struct Case {
        const char* Name;
        std::vector<unsigned char> Block;
        unsigned long Size;
    };
    std::vector<Case> cases;
    // Only the stated size shrinks to 74; the copy still holds all 78 bytes, so ignoring the size
    // would show up as red.
    cases.push_back({"size short of the pixels", good, static_cast<unsigned long>(good.size() - 4)});
    cases.push_back({"headers only", good, 54});
    cases.push_back({"empty", {}, 0});
    // Overwrites four bytes of a copy in little-endian order, as BMP header fields are stored; the
    // good block stays intact for the next case.
    auto with = [&](size_t at, uint32_t v) {
        std::vector<unsigned char> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
        return b;
    };
    // Three bytes per pixel at this width no longer fit in 32 bits, so a row size computed there
    // would come out wrong.
    cases.push_back({"huge width", with(18, 0x7FFFFFFF), static_cast<unsigned long>(good.size())});
    // In 32 bits this offset plus the 24 pixel bytes wraps to 8, which would seem to lie inside
    // the block.
    cases.push_back({"pixels beyond the block", with(10, 0xFFFFFFF0u), static_cast<unsigned long>(good.size())});
    // The field at 28 is 16 bits wide; the write also reaches the low half of the compression
    // field at 30, which stays 0.
    cases.push_back({"8 bits per pixel", with(28, 8), static_cast<unsigned long>(good.size())});
    cases.push_back({"compressed", with(30, 1), static_cast<unsigned long>(good.size())});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene s;
        s.Frame();
        AddBitmap(s, c.Block, 20, 80, 60, 40, c.Size);
        Picture p(s);
        EXPECT_TRUE(p.At(40, 60).White());
    }
}

TEST(RenderPage, EmptySheetGivesABlankPage) {
    Scene s;
    // There is no Frame here, so the sheet has no points to take an extent from, and the layout
    // must still give a page of positive width.
    Picture p(s);
    EXPECT_GT(p.Width, 0);
    EXPECT_TRUE(p.Pixel(p.Width / 2, p.Height / 2).White());
}

TEST(RenderPage, UnusableCoordinatesAreSkipped) {
    Scene s;
    s.Frame();
    double nan = std::nan(""), inf = INFINITY;
    // The NaN vertex spoils both segments that touch it; the piece from (50, 50) to (90, 50) is
    // finite and is probed at x = 70.
    s.Line({{10, 50}, {nan, 50}, {50, 50}, {90, 50}});
    s.Line({{10, 10}, {1e300, inf}});
    s.Colour(2, 1, 0, 0);
    s.Polygon({{20, 20}, {nan, 40}, {40, 40}, {40, 20}});
    // Counted into the extent, an infinite radius would ruin the page for everything else. The
    // right border must stay at 102, the frame's 100 plus a margin of 2.
    s.Sheet->AddCircle(dg::DCircle2D({50, 50}, inf));
    Picture p(s);
    // The page is still the frame, and the finite part of the line shows.
    EXPECT_NEAR(p.Page.Extent.Max.x, 102, 0.5);
    EXPECT_TRUE(p.InkNear(70, 50, 1));
}

}  // namespace
}  // namespace rendertest
