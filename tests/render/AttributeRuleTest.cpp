// Which pen, type and width each kind of primitive is drawn with: lines the
// line pen, areas the fill pen and the edge pen, labels the text pen, and
// markers the marker pen, whatever pen was current when they were added;
// zero-length dashes as dots; thin lines drawn into pixels directly.

#include "RenderTestSupport.h"
#include "lmrender/SheetRenderer.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace rendertest {
namespace {

constexpr double kPi = 3.141592653589793;

// A scene whose pens differ: line blue, edge green, fill red, text
// magenta, marker orange. Lines 3 drawing units wide, so that their
// middle is the pen's colour itself.
Scene PennedScene() {
    Scene s;
    s.Frame();
    s.Colour(0, 0, 0, 1);
    s.Colour(1, 0, 1, 0);
    s.Colour(2, 1, 0, 0);
    s.Colour(3, 1, 0, 1);
    s.Colour(4, 1, 0.5f, 0);
    s.D().LineWidthUnit = 3;
    s.D().Pens.SetPenIndexWidth(0, 3.0f);
    s.D().EdgeWidthUnit = 3;
    s.D().Pens.SetPenIndexWidth(1, 3.0f);
    return s;
}

const Rgb kOrange{255, 128, 0};

TEST(AttributeRule, CurvesAfterAFilledPolygonTakeTheLinePen) {
    // The polygon leaves the fill pen current; the open arcs that follow
    // are lines all the same.
    struct Case {
        const char* Name;
        void (*Add)(Scene&);
        dg::DPoint2D OnTheLine;
    } cases[] = {
        {"open circular arc",
         [](Scene& s) {
             s.Sheet->AddCircularArc(dg::DCircularArc2D({50, 50}, 30, 0.0, kPi), lm2d::ARC_OPEN);
         },
         {50, 80}},
        {"open elliptical arc",
         [](Scene& s) {
             s.Sheet->AddEllipticalArc(dg::DEllipticalArc2D({50, 50}, {30, 0}, {0, 20}, 0.0, kPi), lm2d::ARC_OPEN,
                                       false);
         },
         {50, 70}},
        {"three-point arc",
         [](Scene& s) {
             s.Sheet->AddCircularArc(dg::DCircularArc2D({20, 50}, {50, 80}, {80, 50}), lm2d::ARC_OPEN);
         },
         {50, 80}},
        {"polyline recorded with the fill pen",
         [](Scene& s) {
             lm2d::dvPoint2DList list;
             list.Add(10, 80);
             list.Add(90, 80);
             s.Sheet->AddPolyline(list, false);
         },
         {50, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene s = PennedScene();
        s.Rect(5, 5, 15, 15);
        ASSERT_EQ(s.D().CurrentPen, 2);
        c.Add(s);
        Picture p(s);
        EXPECT_EQ(p.At(10, 10), kRed);
        EXPECT_EQ(p.At(c.OnTheLine.x, c.OnTheLine.y), kBlue);
    }
}

TEST(AttributeRule, AreasTakeTheFillPenAndTheEdgePen) {
    struct Case {
        const char* Name;
        int FillStyle;
        void (*Add)(Scene&);
        dg::DPoint2D Inside, OnTheEdge;
        Rgb InsideColour;
    } cases[] = {
        {"solid circle",
         0,
         [](Scene& s) {
             s.Sheet->AddCircle(dg::DCircle2D({50, 50}, 30));
         },
         {50, 50},
         {50, 80},
         kRed},
        {"hollow ellipse recorded open",
         1,
         [](Scene& s) {
             s.Sheet->AddEllipticalArc(dg::DEllipticalArc2D({50, 50}, {30, 0}, {0, 30}, 0.0, 2 * kPi), lm2d::ARC_OPEN,
                                       false);
         },
         {50, 50},
         {50, 80},
         kWhite},
        {"closed elliptical arc, not marked filled",
         0,
         [](Scene& s) {
             s.Sheet->AddEllipticalArc(dg::DEllipticalArc2D({50, 50}, {30, 0}, {0, 30}, 0.0, kPi), lm2d::ARC_CHORD,
                                       false);
         },
         {50, 60},
         {50, 80},
         kRed},
        {"pie",
         0,
         [](Scene& s) {
             s.Sheet->AddCircularArc(dg::DCircularArc2D({50, 50}, 30, 0.0, kPi), lm2d::ARC_PIE);
         },
         {50, 60},
         {50, 80},
         kRed},
        {"empty interior (a code of no fill)", 9, [](Scene& s) { s.Rect(20, 20, 80, 80); }, {50, 50}, {20, 50}, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene s = PennedScene();
        s.D().FillStyle = c.FillStyle;
        s.D().EdgeVisible = true;
        s.D().CurrentPen = 0;  // as a polyline before it left it
        c.Add(s);
        Picture p(s);
        EXPECT_EQ(p.At(c.Inside.x, c.Inside.y), c.InsideColour);
        EXPECT_EQ(p.At(c.OnTheEdge.x, c.OnTheEdge.y), kGreen);
    }
}

TEST(AttributeRule, HollowDrawsTheBoundaryInTheFillColourUnderADashedEdge) {
    Scene s = PennedScene();
    const float dash[] = {0.5f, 0.5f};
    lm2d::LineStyle dashed;
    dashed.Set(lm2d::LineStyle::DASHED, 2, dash);
    s.D().LineStyles.SetLineStyleIndex(9, dashed);
    s.D().EdgeType = 9;
    s.D().EdgeVisible = true;
    s.D().FillStyle = 1;
    s.Rect(20, 20, 80, 80);
    Picture p(s);
    bool red = false, green = false;
    for (double x = 25; x < 75; x += 0.2) {
        Rgb c = p.At(x, 20);
        red = red || c.Near(kRed, 60);
        green = green || c == kGreen;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
    EXPECT_TRUE(p.At(50, 50).White());
}

TEST(AttributeRule, MarkersAreDrawnWhollyInTheMarkerPen) {
    Scene s = PennedScene();
    s.D().FillStyle = 1;  // hollow: a marker's dot is solid all the same
    s.D().LineType = 0;   // an invisible line type does not hide markers
    s.D().CurrentPen = 4;
    s.D().Pens.SetPenIndexWidth(4, 5.0f);  // scaled: about 4 pixels
    const dg::DPoint2D dot[] = {{20, 20}, {30, 20}, {30, 30}, {20, 30}};
    s.Sheet->AddPolygon(4, dot);
    lm2d::dvPoint2DList plus;
    plus.Add(60, 50);
    plus.Add(80, 50);
    plus.Add(70, 40);
    plus.Add(70, 60);
    s.Sheet->AddPolyline(plus, true);
    Picture p(s, 800);
    EXPECT_EQ(p.At(25, 25), kOrange);
    EXPECT_TRUE(p.At(65, 50).Near(kOrange, 60)) << p.At(65, 50);
    EXPECT_TRUE(p.At(70, 55).Near(kOrange, 60)) << p.At(70, 55);
}

TEST(AttributeRule, LabelsTakeTheTextPen) {
    Scene s = PennedScene();
    s.D().CurrentPen = 2;
    s.D().SetLabel("HHHH");
    s.D().LabelPosition = {20, 40};
    s.D().CharacterHeight = 20;
    s.Sheet->AddLabel();
    Picture p(s);
    bool magenta = false;
    for (double x = 20; x < 60 && !magenta; x += 0.25) magenta = p.At(x, 50) == Rgb({255, 0, 255});
    EXPECT_TRUE(magenta);
}

// Lengths of the runs of ink along y = 50 from x = 10 to 90, in pixels.
std::vector<int> InkRuns(const Picture& p) {
    std::vector<int> runs;
    int run = 0;
    for (int x = static_cast<int>(p.Page.X(10)); x <= static_cast<int>(p.Page.X(90)); ++x) {
        bool ink = !p.Pixel(x, static_cast<int>(std::floor(p.Page.Y(50)))).White();
        if (ink) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run) runs.push_back(run);
    return runs;
}

TEST(Dots, ZeroLengthDashesDrawDots) {
    struct Case {
        const char* Name;
        std::vector<float> Values;
        bool Dashes;
    } cases[] = {
        {"dotted", {0.0f, 0.25f, 0.0f, 0.25f}, false},
        {"dash-dot", {0.6f, 0.2f, 0.0f, 0.2f}, true},
        {"dash-dot-dot", {0.4f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f}, true},
        {"odd count", {0.0f, 0.3f, 0.6f}, true},
    };
    for (const auto& c : cases) {
        for (float width : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::string(c.Name) + (width > 0 ? " wide" : " hairline"));
            Scene s;
            s.Frame();
            lm2d::LineStyle style;
            style.Set(lm2d::LineStyle::DASHED, static_cast<int>(c.Values.size()), c.Values.data());
            s.D().LineStyles.SetLineStyleIndex(5, style);
            s.D().LineType = 5;
            s.D().LineWidthUnit = 3;
            s.D().Pens.SetPenIndexWidth(0, width);
            s.Line({{10, 50}, {90, 50}});
            Picture p(s, 800);
            double w = std::max(1.0, width * p.Page.Scale);
            int dots = 0, dashes = 0;
            for (int run : InkRuns(p)) {
                if (run <= w + 2)
                    ++dots;
                else if (run > 2 * w + 4)
                    ++dashes;
            }
            EXPECT_GE(dots, 4);
            EXPECT_EQ(dashes > 0, c.Dashes) << dashes;
        }
    }
}

TEST(Dots, SvgDashArrayHasNoZeroLengthDash) {
    Scene s;
    s.Frame();
    const float dashDot[] = {0.6f, 0.2f, 0.0f, 0.2f};
    lm2d::LineStyle style;
    style.Set(lm2d::LineStyle::DASHED, 4, dashDot);
    s.D().LineStyles.SetLineStyleIndex(4, style);
    s.D().LineType = 4;
    s.Line({{10, 50}, {90, 50}});
    TempDir dir;
    std::string path = dir.File("dots.svg"), error;
    ASSERT_TRUE(lmrender::WriteSheetFile(*s.Drawing, 0, lmrender::OutputFormat::Svg, {}, path, error)) << error;
    std::string svg = Slurp(path);
    size_t at = svg.find("stroke-dasharray:");
    ASSERT_NE(at, std::string::npos);
    std::string values = svg.substr(at + 17, svg.find(';', at) - at - 17);
    EXPECT_EQ(values.find(" 0,"), std::string::npos) << values;
    EXPECT_NE(values.rfind("0", 0), 0u) << values;
}

// Darkness of the pixels across a line: the sum over a cut of how far each
// pixel is from white, in pixels of full ink.
double InkAcross(const Picture& p, double x, double y0, double y1) {
    double sum = 0;
    int px = static_cast<int>(std::floor(p.Page.X(x)));
    for (int y = static_cast<int>(p.Page.Y(y1)); y <= static_cast<int>(p.Page.Y(y0)); ++y)
        sum += (255 - p.Pixel(px, y).G) / 255.0;
    return sum;
}

TEST(ThinLines, InkAcrossAThinLineIsItsWidth) {
    struct Case {
        const char* Name;
        dg::DPoint2D From, To;
        float Width;  // drawing units; the page is 800 px for 104 units
        double Expected;
    } cases[] = {
        {"hairline", {10, 50}, {90, 50}, 0.0f, 1.0},
        {"hairline between pixel rows", {10, 50.07}, {90, 50.07}, 0.0f, 1.0},
        {"diagonal hairline", {10, 10}, {90, 90}, 0.0f, std::sqrt(2.0)},
        {"steep hairline", {40, 10}, {60, 90}, 0.0f, std::hypot(20.0, 80.0) / 80.0},
        {"1.5 px", {10, 30}, {90, 70}, 1.5f * 104 / 800, 1.5 * std::hypot(80.0, 40.0) / 80.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene s;
        s.Frame();
        s.D().LineWidthUnit = 3;
        s.D().Pens.SetPenIndexWidth(0, c.Width);
        s.Line({c.From, c.To});
        Picture p(s, 800);
        if (std::string(c.Name) == "steep hairline") {
            // Across a row: the line is steep.
            double sum = 0;
            int py = static_cast<int>(std::floor(p.Page.Y(50)));
            for (int x = static_cast<int>(p.Page.X(30)); x <= static_cast<int>(p.Page.X(70)); ++x)
                sum += (255 - p.Pixel(x, py).G) / 255.0;
            EXPECT_NEAR(sum, c.Expected, 0.1);
            continue;
        }
        EXPECT_NEAR(InkAcross(p, 50.3, 0, 100), c.Expected, 0.1);
    }
}

TEST(ThinLines, ManyShortSegmentsAreAsDarkAsOne) {
    // A line cut into 4000 pieces, each a fraction of a pixel, and the same
    // line in one piece.
    double ink[2];
    for (int variant = 0; variant < 2; ++variant) {
        Scene s;
        s.Frame();
        lm2d::dvPoint2DList list;
        int n = variant ? 4000 : 1;
        for (int i = 0; i <= n; ++i) list.Add(10 + 80.0 * i / n, 30 + 40.0 * i / n);
        s.D().CurrentPen = 0;
        s.Sheet->AddPolyline(list, false);
        Picture p(s, 800);
        ink[variant] = 0;
        for (double x = 20; x < 80; x += 3.7) ink[variant] += InkAcross(p, x, 0, 100);
    }
    EXPECT_NEAR(ink[1], ink[0], 0.05 * ink[0]);
}

TEST(ThinLines, APathMeetsItselfAtEveryCornerAlike) {
    // The same closed outline (long sides, corners at several angles, off
    // the pixel grid) started at each of its corners in turn: every corner,
    // the one where the path starts and ends included, sums its sides'
    // coverage, so the pictures agree.
    const dg::DPoint2D corners[] = {{10.3, 12.1}, {88.7, 20.4}, {60.2, 61.9}, {85.1, 88.6}, {15.4, 70.3}};
    const int n = 5;
    std::vector<std::vector<Rgb>> pictures;
    for (int variant = 0; variant < n; ++variant) {
        Scene s;
        s.Frame();
        lm2d::dvPoint2DList path;
        for (int k = 0; k <= n; ++k) path.Add(corners[(variant + k) % n]);
        s.D().CurrentPen = 0;
        s.Sheet->AddPolyline(path, false);
        Picture p(s, 400);
        std::vector<Rgb> pixels;
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x) pixels.push_back(p.Pixel(x, y));
        pictures.push_back(pixels);
    }
    for (int variant = 1; variant < n; ++variant) {
        SCOPED_TRACE(variant);
        ASSERT_EQ(pictures[variant].size(), pictures[0].size());
        int differing = 0;
        for (size_t k = 0; k < pictures[0].size(); ++k) {
            const Rgb &a = pictures[0][k], &b = pictures[variant][k];
            if (std::abs(a.R - b.R) > 1 || std::abs(a.G - b.G) > 1 || std::abs(a.B - b.B) > 1) ++differing;
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(ThinLines, ACallersClipIsKept) {
    Scene s;
    s.Frame();
    s.Line({{0, 50}, {100, 50}});
    Picture picture(s, 200, Picture::CallerClip{100});
    int row = static_cast<int>(picture.Page.Y(50));
    int inkLeft = 0, inkRight = 0;
    for (int y = row - 1; y <= row + 1; ++y) {
        inkLeft += picture.Pixel(50, y).G < 200;
        inkRight += picture.Pixel(150, y).G < 200;
    }
    EXPECT_GT(inkLeft, 0);
    EXPECT_EQ(inkRight, 0);  // clipped away
}

// The scene drawn onto a 400-pixel image surface, straight (thin lines into
// the pixels) or through a clip one pixel short of the image (cairo's stroker).
std::vector<bool> InkAlong(const Scene& s, bool throughCairo, double y) {
    Picture picture(s, 400, Picture::CallerClip{throughCairo ? 399.0 : 0.0});
    int row = static_cast<int>(picture.Page.Y(y));
    std::vector<bool> ink;
    for (int x = static_cast<int>(picture.Page.X(12)); x < static_cast<int>(picture.Page.X(88)); ++x)
        ink.push_back(picture.Pixel(x, row).G < 160);
    return ink;
}

TEST(ThinLines, DashesFallWhereCairoPutsThem) {
    const float dashDot[] = {0.6f, 0.2f, 0.0f, 0.2f};
    lm2d::LineStyle style;
    style.Set(lm2d::LineStyle::DASHED, 4, dashDot);
    Scene s;
    s.Frame();
    s.D().LineStyles.SetLineStyleIndex(4, style);
    s.D().LineType = 4;
    // A polyline with a corner (the pattern runs on round it) and a disjoint
    // pair (the pattern starts again).
    s.Line({{10, 50}, {40, 50}, {90, 50}, {90, 60}});
    s.Line({{10, 30}, {90, 30}}, true);
    for (double y : {50.0, 30.0}) {
        SCOPED_TRACE(y);
        std::vector<bool> thin = InkAlong(s, false, y), cairo = InkAlong(s, true, y);
        ASSERT_EQ(thin.size(), cairo.size());
        size_t same = 0, inked = 0;
        for (size_t i = 0; i < thin.size(); ++i) {
            same += thin[i] == cairo[i];
            inked += cairo[i];
        }
        EXPECT_GT(inked, thin.size() / 3);
        EXPECT_LT(inked, thin.size());
        EXPECT_GE(same, thin.size() * 95 / 100);
    }
}

}  // namespace
}  // namespace rendertest
