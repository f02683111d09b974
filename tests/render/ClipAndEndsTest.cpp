// The clip rectangle of the drawing state, line styles of their own length,
// and line ends and corners: rendered to PNG and probed.

#include "RenderTestSupport.h"

#include <cmath>

namespace rendertest {
namespace {

void SetClip(Scene& s, double x0, double y0, double x1, double y1) {
    s.D().Clip = true;
    s.D().ClipRectangle[0] = x0;
    s.D().ClipRectangle[1] = y0;
    s.D().ClipRectangle[2] = x1;
    s.D().ClipRectangle[3] = y1;
}

TEST(RenderClip, NothingIsDrawnOutsideTheClipRectangle) {
    // Thin lines (drawn straight into the pixels), wide ones (through
    // cairo), fills and labels, each clipped alike.
    struct Case {
        const char* Name;
        float Width;  // absolute
        bool Fill;
    } cases[] = {{"hairline", 0.0f, false}, {"wide line", 4.0f, false}, {"fill", 0.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene s;
        s.Frame();
        // The corners are given the wrong way round: the rectangle is the same.
        SetClip(s, 80, 70, 20, 30);
        s.D().LineWidthUnit = 3;
        s.Colour(0, 0, 0, 1);
        s.Colour(2, 0, 0, 1);
        s.D().Pens.SetPenIndexWidth(0, c.Width);
        if (c.Fill)
            s.Rect(5, 45, 95, 55);
        else
            s.Line({{5, 50}, {95, 50}});
        Picture p(s);
        EXPECT_FALSE(p.InkNear(10, 50, 2));
        EXPECT_FALSE(p.InkNear(90, 50, 2));
        EXPECT_FALSE(p.InkNear(19, 50, 1));
        EXPECT_FALSE(p.InkNear(81, 50, 1));
        EXPECT_TRUE(p.InkNear(21, 50, 1));
        EXPECT_TRUE(p.InkNear(50, 50, 0));
        EXPECT_TRUE(p.InkNear(79, 50, 1));
    }
}

TEST(RenderClip, EachPrimitiveHasTheClipOfItsState) {
    Scene s;
    s.Frame();
    SetClip(s, 0, 0, 50, 100);
    s.Line({{5, 30}, {95, 30}});
    s.D().Clip = false;
    s.Line({{5, 50}, {95, 50}});
    SetClip(s, 50, 0, 100, 100);
    s.Line({{5, 70}, {95, 70}});
    Picture p(s);
    EXPECT_TRUE(p.InkNear(20, 30, 0));
    EXPECT_FALSE(p.InkNear(80, 30, 2));
    EXPECT_TRUE(p.InkNear(20, 50, 0));
    EXPECT_TRUE(p.InkNear(80, 50, 0));
    EXPECT_FALSE(p.InkNear(20, 70, 2));
    EXPECT_TRUE(p.InkNear(80, 70, 0));
}

TEST(RenderClip, ACallersClipStaysUnderOurs) {
    Scene s;
    s.Frame();
    SetClip(s, 0, 0, 100, 60);
    s.Line({{5, 20}, {95, 20}});
    s.Line({{5, 80}, {95, 80}});
    // The caller lets only the left half of the image be drawn on.
    Picture p(s, 400, Picture::CallerClip{200});
    EXPECT_TRUE(p.InkNear(20, 20, 0));
    EXPECT_FALSE(p.InkNear(80, 20, 2));
    EXPECT_FALSE(p.InkNear(20, 80, 2));
}

TEST(RenderClip, ThePageHoldsOnlyWhatTheClipLeaves) {
    Scene s;
    SetClip(s, 0, 0, 100, 50);
    s.Line({{0, 0}, {1000, 500}});
    // A primitive wholly outside the clip adds nothing.
    s.Line({{-300, -300}, {-200, -200}});
    s.D().Clip = false;
    s.Line({{10, 10}, {20, 20}});
    dg::DBox2D box = lmrender::SheetExtent(*s.Sheet);
    EXPECT_NEAR(box.Min.x, 0, 1e-9);
    EXPECT_NEAR(box.Min.y, 0, 1e-9);
    EXPECT_NEAR(box.Max.x, 100, 1e-9);
    EXPECT_NEAR(box.Max.y, 50, 1e-9);
}

TEST(RenderClip, ARectangleThatIsNoRectangleClipsNothing) {
    // A broken model: NaN or infinite corners neither hide the drawing nor
    // break the page.
    const double nan = std::nan(""), inf = HUGE_VAL;
    const double rects[][4] = {{nan, 0, 100, 100}, {-inf, -inf, inf, inf}};
    for (const auto& r : rects) {
        Scene s;
        s.Frame();
        SetClip(s, r[0], r[1], r[2], r[3]);
        s.Line({{5, 50}, {95, 50}});
        Picture p(s);
        EXPECT_TRUE(p.InkNear(10, 50, 1));
        EXPECT_TRUE(p.InkNear(90, 50, 1));
        dg::DBox2D box = lmrender::SheetExtent(*s.Sheet);
        EXPECT_NEAR(box.Max.x, 100, 1e-9);
    }
}

TEST(RenderLineStyle, APatternOfItsOwnLengthShowsItsGaps) {
    // Dash 1, gap 1, repeating every 20 drawing units (absolute) or every 40
    // nominal widths (scaled: 400 / 1024 pixels each on this page): dashes
    // on [0, 10), [20, 30), ... along a line from x = 0.
    struct Case {
        lm2d::LineStyle::LengthUnitType Unit;
        float Length;
    } cases[] = {{lm2d::LineStyle::ABSOLUTE_LENGTH, 20.0f}, {lm2d::LineStyle::SCALED_LENGTH, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Unit);
        Scene s;
        s.Frame();
        Picture probe(s);
        const float values[] = {1.0f, 1.0f};
        lm2d::LineStyle own;
        own.Set(lm2d::LineStyle::DASHED, 2, values);
        // 20 drawing units in nominal widths of the page drawn below.
        float length = c.Length > 0 ? c.Length : static_cast<float>(20.0 * probe.Page.Scale * 1024.0 / 400.0);
        own.SetRepeat(length, c.Unit);
        s.D().LineStyles.SetLineStyleIndex(70, own);
        s.D().LineType = 70;
        s.Line({{0, 50}, {100, 50}});
        Picture p(s);
        for (double x : {3.0, 7.0, 23.0, 27.0, 63.0, 67.0}) EXPECT_FALSE(p.At(x, 50).White()) << x;
        for (double x : {13.0, 17.0, 33.0, 37.0, 73.0, 77.0}) EXPECT_TRUE(p.At(x, 50).White()) << x;
    }
}

TEST(RenderLineStyle, APatternFinerThanAPixelIsSolid) {
    Scene s;
    s.Frame();
    const float values[] = {1.0f, 1.0f};
    lm2d::LineStyle own;
    own.Set(lm2d::LineStyle::DASHED, 2, values);
    own.SetRepeat(1e-6f, lm2d::LineStyle::ABSOLUTE_LENGTH);
    s.D().LineStyles.SetLineStyleIndex(70, own);
    s.D().LineType = 70;
    s.Line({{10, 50}, {90, 50}});
    Picture p(s);
    int ink = 0, blank = 0;
    p.Scan({12, 50}, {88, 50}, ink, blank);
    EXPECT_EQ(blank, 0);
}

// A wide polyline with a corner of about 53 degrees at (60, 40); its outer
// edges meet 8.94 units beyond the corner (half the width over the sine of
// half the angle), a bevel reaches 1.79 and a round corner 4 units.
struct Corner {
    const char* Name;
    uint8_t Join;
    float Mitre;
    bool InkAt63, InkAt66;
};

TEST(RenderEnds, CornersAreMitredRoundedOrBevelled) {
    const Corner cases[] = {
        {"mitre", lm2d::JOIN_MITRE, 0.0f, true, true},
        {"mitre within a limit of 5", lm2d::JOIN_MITRE, 5.0f, true, true},
        {"mitre over a limit of 2: bevelled", lm2d::JOIN_MITRE, 2.0f, false, false},
        {"round", lm2d::JOIN_ROUND, 0.0f, true, false},
        {"bevel", lm2d::JOIN_BEVEL, 0.0f, false, false},
    };
    for (const Corner& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene s;
        s.Frame();
        s.D().LineWidthUnit = 3;
        s.D().Pens.SetPenIndexWidth(0, 8.0f);
        s.D().LineJoin = c.Join;
        s.D().MitreLimit = c.Mitre;
        s.Line({{20, 20}, {60, 40}, {20, 60}});
        Picture p(s);
        EXPECT_FALSE(p.At(61, 40).White());
        EXPECT_EQ(!p.At(63, 40).White(), c.InkAt63);
        EXPECT_EQ(!p.At(66, 40).White(), c.InkAt66);
        EXPECT_TRUE(p.At(70, 40).White());
    }
}

TEST(RenderEnds, EdgesTakeTheEdgeCorners) {
    // A triangle's edge, 4 units wide, mitred: its sharp corner at (90, 50)
    // reaches well beyond the corner; bevelled, it does not.
    for (uint8_t join : {lm2d::JOIN_MITRE, lm2d::JOIN_BEVEL}) {
        SCOPED_TRACE(int(join));
        Scene s;
        s.Frame();
        s.D().FillStyle = 1;
        s.D().EdgeVisible = true;
        s.D().EdgeWidthUnit = 3;
        s.D().Pens.SetPenIndexWidth(1, 4.0f);
        s.D().EdgeJoin = join;
        s.D().LineJoin = lm2d::JOIN_ROUND;  // lines only
        s.Polygon({{10, 40}, {90, 50}, {10, 60}});
        Picture p(s);
        EXPECT_EQ(!p.At(95, 50).White(), join == lm2d::JOIN_MITRE);
    }
}

TEST(RenderEnds, CapsReachBeyondTheEnd) {
    // A line to x = 60, 8 units wide: a square end reaches x = 64 at full
    // width, a round one only along the middle, a butt end not at all.
    struct Case {
        const char* Name;
        uint8_t Cap;
        bool InkMiddle, InkCorner;
    } cases[] = {{"unspecified", lm2d::CAP_UNSPECIFIED, false, false},
                 {"butt", lm2d::CAP_BUTT, false, false},
                 {"round", lm2d::CAP_ROUND, true, false},
                 {"square", lm2d::CAP_SQUARE, true, true},
                 {"triangle, drawn round", lm2d::CAP_TRIANGLE, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene s;
        s.Frame();
        s.D().LineWidthUnit = 3;
        s.D().Pens.SetPenIndexWidth(0, 8.0f);
        s.D().LineCap = c.Cap;
        s.Line({{20, 50}, {60, 50}});
        Picture p(s);
        EXPECT_EQ(!p.At(62.5, 50).White(), c.InkMiddle);
        EXPECT_EQ(!p.At(63, 53.5).White(), c.InkCorner);
    }
}

TEST(RenderEnds, ThinLinesWithRoundEndsAreDrawnByCairo) {
    // A line two pixels wide ending on a pixel border (x = 500 on a page of
    // 1000 pixels for 104 units): a round end reaches into the next pixel
    // column, which the pixel fast path (butt ends only) would leave white.
    for (uint8_t cap : {lm2d::CAP_BUTT, lm2d::CAP_ROUND}) {
        SCOPED_TRACE(int(cap));
        Scene s;
        s.Frame();
        s.D().LineWidthUnit = 3;
        s.D().Pens.SetPenIndexWidth(0, 0.208f);
        s.D().LineCap = cap;
        s.Line({{10, 50}, {50, 50}});
        Picture p(s, 1000);
        ASSERT_DOUBLE_EQ(p.Page.X(50), 500.0);
        EXPECT_FALSE(p.Pixel(499, 499).White());
        EXPECT_EQ(!p.Pixel(500, 499).White(), cap == lm2d::CAP_ROUND);
    }
}

TEST(RenderEnds, DashesEndAsTheDashCapSays) {
    // Round line ends: dashes are round too unless their own ends are butt,
    // which leaves the gaps their full length.
    const float values[] = {1.0f, 1.0f};
    lm2d::LineStyle own;
    own.Set(lm2d::LineStyle::DASHED, 2, values);
    own.SetRepeat(20.0f, lm2d::LineStyle::ABSOLUTE_LENGTH);
    for (uint8_t dashCap : {lm2d::DASH_CAP_BUTT, lm2d::DASH_CAP_MATCH}) {
        SCOPED_TRACE(int(dashCap));
        Scene s;
        s.Frame();
        s.D().LineStyles.SetLineStyleIndex(70, own);
        s.D().LineType = 70;
        s.D().LineWidthUnit = 3;
        s.D().Pens.SetPenIndexWidth(0, 4.0f);
        s.D().LineCap = lm2d::CAP_ROUND;
        s.D().LineDashCap = dashCap;
        s.Line({{0, 50}, {100, 50}});
        Picture p(s);
        // The gap [10, 20): a round dash end reaches 11.
        EXPECT_EQ(!p.At(11, 50).White(), dashCap == lm2d::DASH_CAP_MATCH);
        EXPECT_TRUE(p.At(15, 50).White());
    }
}

}  // namespace
}  // namespace rendertest
