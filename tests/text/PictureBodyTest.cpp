// Primitives and attributes of a picture body.

#include "support/TextHarness.h"

#include <cmath>

using cgmtest::TextHarness;
using cgmtest::TextPicture;

namespace {

constexpr double kPi = 3.141592653589793;

using Points = std::vector<dg::DPoint2D>;

struct PointListCase {
    const char* Body;
    lm2d::PrimitiveKind Kind;
    int Pen;
    Points Expected;
};

TEST(TextBody, PointListElements) {
    const PointListCase cases[] = {
        {"LINE 0 0 10 0 10 10;", lm2d::PrimitiveKind::Polyline, 0, {{0, 0}, {10, 0}, {10, 10}}},
        {"INCRLINE (1,2) (3,4);", lm2d::PrimitiveKind::Polyline, 0, {{1, 2}, {3, 4}}},
        // A point outside the VDC range is kept: the range bounds the picture, not the list.
        {"LINE 0 0 32768 0 5 5;", lm2d::PrimitiveKind::Polyline, 0, {{0, 0}, {32768, 0}, {5, 5}}},
        {"LINE 0 0 10;", lm2d::PrimitiveKind::Polyline, 0, {{0, 0}}},  // incomplete point
        {"LINE;", lm2d::PrimitiveKind::Polyline, 0, {}},
        {"DISJTLINE 0 0 1 1 2 2 3 3;", lm2d::PrimitiveKind::DisjointPolyline, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"POLYGON 0 0 4 0 4 4;", lm2d::PrimitiveKind::Polygon, 2, {{0, 0}, {4, 0}, {4, 4}}},
        {"RECT 0 0 10 20;", lm2d::PrimitiveKind::Polygon, 2, {{0, 0}, {0, 20}, {10, 20}, {10, 0}}},
    };
    for (const PointListCase& c : cases) {
        SCOPED_TRACE(c.Body);
        TextHarness p;
        p.FitArcs = true;  // lines are never arc-fitted
        p.LoadText(TextPicture(c.Body));
        ASSERT_EQ(p.Primitives().size(), 1u);
        const lm2d::Primitive& prim = p.Primitives()[0];
        EXPECT_EQ(prim.Kind, c.Kind);
        EXPECT_EQ(p.StateOf(prim).CurrentPen, c.Pen);
        EXPECT_EQ(p.PointsOf(prim), c.Expected);
    }
}

TEST(TextBody, RectangleNeedsAllCoordinates) {
    TextHarness p;
    p.LoadText(TextPicture("RECT 0 0 10; RECT 0 0 10 40000;"));
    EXPECT_TRUE(p.Primitives().empty());
}

TEST(TextBody, EmptyStatementTakesTheNextElementsParameters) {
    TextHarness p;
    p.LoadText(TextPicture("LINE 1 1;; LINE 5 5; LINE 7 7;"));
    ASSERT_EQ(p.Primitives().size(), 3u);
    EXPECT_EQ(p.PointsOf(p.Primitives()[1]), Points{});
    EXPECT_EQ(p.PointsOf(p.Primitives()[2]), (Points{{7, 7}}));
}

TEST(TextBody, CircleIsScaledByMetricScaleMode) {
    TextHarness p;
    p.LoadText(TextPicture("CIRCLE 5 5 2; CIRCLE 5 5 40000; CIRCLE 5;", "SCALEMODE METRIC 0.5;"));
    const auto& circles = p.Sheet().GetCircles();
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0].Center, dg::DPoint2D(2.5, 2.5));
    EXPECT_DOUBLE_EQ(circles[0].Radius, 1.0);
    EXPECT_DOUBLE_EQ(circles[1].Radius, 20000.0);  // radius out of range is used
}

struct ArcCase {
    const char* Body;
    int Style;
};

TEST(TextBody, ArcStylesByCloseType) {
    const ArcCase cases[] = {
        {"ARC3PT 0 0 1 1 2 0;", 1},          {"ARC3PTCLOSE 0 0 1 1 2 0 PIE;", 3}, {"ARC3PTCLOSE 0 0 1 1 2 0 chord;", 2},
        {"ARC3PTCLOSE 0 0 1 1 2 0 PYE;", 2}, {"ARCCTR 0 0 1 0 0 1 5;", 1},        {"ARCCTRCLOSE 0 0 1 0 0 1 5 pie;", 3},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.Body);
        TextHarness p;
        p.LoadText(TextPicture(c.Body));
        ASSERT_EQ(p.Primitives().size(), 1u);
        EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::CircularArc);
        EXPECT_EQ(p.Primitives()[0].Style, c.Style);
    }
}

TEST(TextBody, ArcGeometry) {
    TextHarness p;
    p.LoadText(TextPicture("ARC3PT 0 0 1 1 2 0; ARCCTR 1 1 1 0 0 1 5;", "SCALEMODE METRIC 2;"));
    const auto& arcs = p.Sheet().GetCircularArcs();
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_TRUE(arcs[0].ThreePoint);
    EXPECT_EQ(arcs[0].Start, dg::DPoint2D(0, 0));
    EXPECT_EQ(arcs[0].Middle, dg::DPoint2D(2, 2));
    EXPECT_EQ(arcs[0].End, dg::DPoint2D(4, 0));
    EXPECT_EQ(arcs[1].Center, dg::DPoint2D(2, 2));
    EXPECT_DOUBLE_EQ(arcs[1].Radius, 10.0);
    EXPECT_DOUBLE_EQ(arcs[1].StartAngle, 0.0);
    EXPECT_DOUBLE_EQ(arcs[1].EndAngle, kPi / 2);
}

struct EllipseCase {
    const char* Body;
    int Style;
    bool Filled;
};

TEST(TextBody, EllipseFillAndArcStyle) {
    const EllipseCase cases[] = {
        {"INTSTYLE SOLID; ELLIPSE 0 0 2 0 0 1;", 3, true},
        {"INTSTYLE HATCH; ELLIPSE 0 0 2 0 0 1;", 3, true},
        {"INTSTYLE HOLLOW; ELLIPSE 0 0 2 0 0 1;", 1, false},  // before the first arc: open
        {"INTSTYLE EMPTY; ELLIPSE 0 0 2 0 0 1;", 1, false},
        {"ARCCTRCLOSE 0 0 1 0 0 1 5 PIE; INTSTYLE HOLLOW; ELLIPSE 0 0 2 0 0 1;", 3, false},
        {"ARC3PTCLOSE 0 0 1 1 2 0 CHORD; INTSTYLE HOLLOW; ELLIPSE 0 0 2 0 0 1;", 2, false},
    };
    for (const EllipseCase& c : cases) {
        SCOPED_TRACE(c.Body);
        TextHarness p;
        p.LoadText(TextPicture(c.Body));
        ASSERT_FALSE(p.Primitives().empty());
        const lm2d::Primitive& prim = p.Primitives().back();
        ASSERT_EQ(prim.Kind, lm2d::PrimitiveKind::EllipticalArc);
        EXPECT_EQ(prim.Style, c.Style);
        EXPECT_EQ(prim.Filled, c.Filled);
        const dg::DEllipticalArc2D& e = p.Sheet().GetEllipticalArcs().back();
        EXPECT_DOUBLE_EQ(e.Axis1.x, 2.0);
        EXPECT_DOUBLE_EQ(e.Axis2.y, 1.0);
        EXPECT_DOUBLE_EQ(e.EndAngle, 2 * kPi);
    }
}

TEST(TextBody, EllipticalArcAngles) {
    TextHarness p;
    p.LoadText(TextPicture("ELLIPARC 0 0 2 0 0 1 1 0 0 1; ELLIPARCCLOSE 0 0 2 0 0 1 0 1 -1 0 PIE;"));
    ASSERT_EQ(p.Primitives().size(), 2u);
    const auto& arcs = p.Sheet().GetEllipticalArcs();
    EXPECT_NEAR(arcs[0].StartAngle, 0.0, 1e-12);
    EXPECT_NEAR(arcs[0].EndAngle, kPi / 2, 1e-12);
    EXPECT_EQ(p.Primitives()[0].Style, 1);
    EXPECT_FALSE(p.Primitives()[0].Filled);
    EXPECT_NEAR(arcs[1].EndAngle, kPi, 1e-12);
    EXPECT_EQ(p.Primitives()[1].Style, 3);
}

TEST(TextBody, TextLabelsAndTheirQuirks) {
    TextHarness p;
    p.LoadText(
        TextPicture("TEXT 1 2 final 'it''s';"
                    "TEXT 3 4 'no flag';"  // the string is taken as the flag
                    "TEXT 5 6 final;"      // no string: the previous one again
                    "TEXT 7 8 final 'abc';"
                    "TEXT 9;"  // position must be read
                    "TEXT 9 9 final;"));
    const auto& labels = p.Sheet().GetLabels();
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0].Text, "it's");
    EXPECT_EQ(labels[0].Position, dg::DPoint2D(1, 2));
    EXPECT_EQ(labels[1].Text, "");
    EXPECT_EQ(labels[2].Text, "");
    EXPECT_EQ(labels[3].Text, "abc");
    EXPECT_EQ(labels[4].Text, "abc");
    EXPECT_EQ(p.StateOf(p.Primitives()[0]).CurrentPen, 3);
}

TEST(TextBody, TextAttributes) {
    struct Case {
        const char* Body;
        float Angle, Height, Expansion;
    };
    const Case cases[] = {
        {"CHARORI 0 1 -1 0;", float(kPi), 1.0f, 1.0f},
        {"CHARORI 0 1 0 -1;", float(3 * kPi / 2), 1.0f, 1.0f},
        {"CHARORI 0 1 0;", 0.0f, 1.0f, 1.0f},         // incomplete: unchanged
        {"CHARHEIGHT 40000;", 0.0f, 40000.0f, 1.0f},  // out of range: used
        {"CHAREXPAN 2.0;", 0.0f, 1.0f, 0.5f},
        {"CHARSPACE 4; CHAREXPAN;", 0.0f, 1.0f, 0.25f},  // unreadable: the kept spacing value
        {"CHAREXPAN 0;", 0.0f, 1.0f, 1.0f},              // no inverse of zero
        {"CHAREXPAN 1E39;", 0.0f, 1.0f, 1.0f},           // beyond single precision: no usable width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        TextHarness p;
        p.LoadText(TextPicture(c.Body));
        EXPECT_FLOAT_EQ(p.Drawing->TextAngle, c.Angle);
        EXPECT_FLOAT_EQ(p.Drawing->CharacterHeight, c.Height);
        EXPECT_FLOAT_EQ(p.Drawing->InverseCharacterExpansion, c.Expansion);
    }
}

TEST(TextBody, ColourAttributes) {
    TextHarness p;
    p.Attributes.ColourTable[3] = dg::Color(0, 1, 0, 0.5f);
    p.LoadText(TextPicture("FILLCOLR 300; LINECOLR 300; EDGECOLR 3; TEXTCOLR -1; LINE 0 0;"));
    const lm2d::DrawState& s = p.StateOf(p.Primitives()[0]);
    EXPECT_EQ(s.Pens[2].Colour, dg::Color(0, 0, 0, 1));
    EXPECT_EQ(s.Pens[0].Colour, dg::Color(1, 1, 1, 1));
    EXPECT_EQ(s.Pens[1].Colour, dg::Color(0, 1, 0, 1));
    EXPECT_EQ(s.Pens[3].Colour, dg::Color(1, 1, 1, 1));

    TextHarness d;
    d.LoadText(TextPicture("LINECOLR 255 0 300; FILLCOLR; LINE 0 0;", "COLRMODE DIRECT;"));
    const lm2d::DrawState& ds = d.StateOf(d.Primitives()[0]);
    EXPECT_EQ(ds.Pens[0].Colour, dg::Color(1, 0, 44 / 255.0f, 1));
    EXPECT_EQ(ds.Pens[2].Colour, dg::Color(0, 0, 0, 1));  // nothing read: unchanged
}

// MAXCOLRINDEX n makes n a valid index: the table holds n + 1 entries, as in
// the binary encoding.
TEST(TextBody, MaximumColourIndexIsAValidIndex) {
    TextHarness p;
    p.LoadText(TextPicture("LINECOLR 300; LINE 0 0 1 1;", "COLRTABLE 299 0 0 255 255 0 0;", "MAXCOLRINDEX 300;\n"));
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.StateOf(p.Primitives()[0]).Pens[0].Colour, dg::Color(1, 0, 0, 1));
    EXPECT_EQ(p.Attributes.ColourTable.at(299), dg::Color(0, 0, 1, 1));
}

// A TrueType font name is kept, but clear-text TEXT always adds a plain label
// at the character height.
TEST(TextBody, TextWithATrueTypeFontIsAPlainLabel) {
    TextHarness p;
    p.LoadText(TextPicture("TEXTFONTINDEX 1; CHARHEIGHT 10; TEXT 1 1 final 'x';", "", "FONTLIST 'Arial.ttf';\n"));
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::Label);
    ASSERT_EQ(p.Sheet().GetLabels().size(), 1u);
    EXPECT_EQ(p.Sheet().GetLabels()[0].Font, "Arial.ttf");
    EXPECT_FLOAT_EQ(p.Sheet().GetLabels()[0].Height, 10.0f);
}

// A picture whose body adds nothing makes no sheet: the next picture's
// primitives land on sheet 0.
TEST(TextBody, ElementsThatDrawNothingMakeNoSheet) {
    for (const char* body : {"POLYBEZIER 3 0 0 1 1 2 1 3 0;", "POLYBEZIER 1 0 0 1 1 2 1;"}) {
        SCOPED_TRACE(body);
        TextHarness p;
        p.LoadText(std::string("BEGMF 'm'; BEGPIC 'a'; BEGPICBODY; ") + body +
                   " ENDPIC; BEGPIC 'b'; BEGPICBODY; LINE 0 0 5 5; ENDPIC; ENDMF;");
        EXPECT_EQ(p.Drawing->GetTotalDrawingSheets(), 1u);
        ASSERT_EQ(p.Primitives().size(), 1u);
        EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::Polyline);
    }
}

TEST(TextBody, LineAndEdgeAttributes) {
    TextHarness p;
    p.LoadText(
        TextPicture("LINETYPE 3; EDGETYPE 4; EDGEVIS on; INTSTYLE hatch; LINEWIDTH 2.5; EDGEWIDTH 40000; LINE 0 0;"
                    "EDGEVIS off; INTSTYLE bogus; LINEWIDTH; LINE 0 0;"));
    ASSERT_EQ(p.Primitives().size(), 2u);
    const lm2d::DrawState& a = p.StateOf(p.Primitives()[0]);
    EXPECT_EQ(a.LineType, 3);
    EXPECT_EQ(a.EdgeType, 4);
    EXPECT_TRUE(a.EdgeVisible);
    EXPECT_EQ(a.FillStyle, 4);
    EXPECT_FLOAT_EQ(a.Pens[0].Width, 2.5f);
    EXPECT_FLOAT_EQ(a.Pens[1].Width, 1.0f);  // out of range: the field's value
    const lm2d::DrawState& b = p.StateOf(p.Primitives()[1]);
    EXPECT_FALSE(b.EdgeVisible);
    EXPECT_EQ(b.FillStyle, 1);
    EXPECT_FLOAT_EQ(b.Pens[0].Width, 2.5f);
}

TEST(TextBody, AbsoluteWidthIsAScaledVdcValue) {
    TextHarness p;
    p.LoadText(TextPicture("LINEWIDTH 8; LINE 0 0;", "SCALEMODE METRIC 0.5; LINEWIDTHMODE ABS;"));
    EXPECT_FLOAT_EQ(p.StateOf(p.Primitives()[0]).Pens[0].Width, 4.0f);
}

TEST(TextBody, VdcPrecisionInBody) {
    TextHarness p;
    p.LoadText(TextPicture("VDCINTEGERPREC -100 100; LINE 0 0 101 0; RECT 0 0 101 10;"));
    EXPECT_EQ(p.VdcRange.Integer[1], 100);
    // A point list keeps the point outside the range; a rectangle's corner must lie in it.
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.PointsOf(p.Primitives()[0]), (Points{{0, 0}, {101, 0}}));
}

TEST(TextBody, BodyCutByEndOfFileKeepsWhatWasDrawn) {
    TextHarness p;
    EXPECT_TRUE(p.LoadText("BEGMF 'x'; BEGPIC 'p'; BEGPICBODY; LINE 0 0 1 1; CIRCLE 3 3 1; LINE 5 5 6"));
    ASSERT_EQ(p.Primitives().size(), 3u);
    EXPECT_EQ(p.PointsOf(p.Primitives()[2]), (Points{{5, 5}}));
    EXPECT_EQ(p.State, cgm::WalkState::PictureBody);
}

TEST(TextBody, SkippedElementsChangeNothing) {
    TextHarness p;
    p.LoadText(TextPicture("SCALEMODE METRIC 0.5; BEGPIC 'inner'; ENDMF; TEXTFONTINDEX 3; LINE 2 2;"));
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.PointsOf(p.Primitives()[0]), (Points{{2, 2}}));
    EXPECT_EQ(p.Drawing->GetTotalDrawingSheets(), 1u);
}

TEST(TextBody, RestrictedTextFillsItsBoxForItsLabelOnly) {
    TextHarness p;
    p.LoadText(
        TextPicture("RESTRTEXTTYPE 2; CHARHEIGHT 7; RESTRTEXT 40 10 (5, 6) final 'ABCD'; TEXT 1 1 final 'after';"
                    "RESTRTEXT 40 10 (5; RESTRTEXT 20 10 8 9 final;"));
    const auto& labels = p.Sheet().GetLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].Text, "ABCD");
    EXPECT_EQ(labels[0].Position, dg::DPoint2D(5, 6));
    EXPECT_FLOAT_EQ(labels[0].Height, 10.0f);
    EXPECT_FLOAT_EQ(labels[0].Expansion, 1.0f);
    EXPECT_EQ(labels[1].Text, "after");  // the box is put back
    EXPECT_FLOAT_EQ(labels[1].Height, 7.0f);
    EXPECT_FLOAT_EQ(labels[1].Expansion, 1.0f);
    // No position: nothing; no string: the previous text, as TEXT does.
    EXPECT_EQ(labels[2].Text, "after");
    EXPECT_FLOAT_EQ(labels[2].Expansion, 2.5f);
    EXPECT_FLOAT_EQ(p.Drawing->CharacterHeight, 7.0f);
    EXPECT_EQ(p.StateOf(p.Primitives()[0]).CurrentPen, 3);
}

TEST(TextBody, TextAlignmentPathAndFontsAsInBinary) {
    struct Case {
        const char* Body;
        std::vector<std::string> Texts;
        Points Positions;
        const char* Font;
    };
    // Height 10, expansion 1: characters 10 wide.
    const Case cases[] = {
        {"TEXTALIGN ctr half 0.0 0.0; TEXT 100 50 final 'AB';", {"AB"}, {{90, 50}}, ""},
        {"TEXTALIGN right base 0.0 0.0; TEXT 100 50 final 'AB';", {"AB"}, {{80, 50}}, ""},
        {"TEXTALIGN right top 0.0 0.0; TEXTALIGN left top 0 0; TEXT 100 50 final 'AB';", {"AB"}, {{100, 50}}, ""},
        {"TEXTALIGN right top 0 0; TEXTALIGN conthoriz top 0 0; TEXT 100 50 final 'AB';", {"AB"}, {{80, 50}}, ""},
        {"TEXTALIGN ctr half 0 0; RESTRTEXT 40 10 100 50 final 'ABCD';", {"ABCD"}, {{80, 50}}, ""},
        {"TEXTPATH left; TEXT 100 50 final 'AB';", {"AB"}, {{100, 50}}, ""},
        {"TEXTPATH up; TEXT 100 50 final 'AB';", {"AB"}, {{100, 50}}, ""},
        {"TEXTPATH down; TEXTALIGN ctr top 0 0; TEXT 100 50 final 'AB';", {"AB"}, {{90, 50}}, ""},
        {"TEXTPATH up; TEXTPATH sideways; TEXTPATH right; TEXT 100 50 final 'AB';", {"AB"}, {{100, 50}}, ""},
        {"TEXTFONTINDEX 2; TEXT 1 1 final 'x';", {"x"}, {{1, 1}}, "Times-Roman"},
        {"TEXTFONTINDEX 3; TEXTFONTINDEX 0; TEXT 1 1 final 'x';", {"x"}, {{1, 1}}, "Courier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        TextHarness p;
        p.LoadText(TextPicture(std::string("CHARHEIGHT 10;") + c.Body, "",
                               "FONTLIST 'Helvetica', 'Times-Roman' \"Courier\";\n"));
        const auto& labels = p.Sheet().GetLabels();
        ASSERT_EQ(labels.size(), c.Texts.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].Text, c.Texts[i]);
            EXPECT_NEAR(labels[i].Position.x, c.Positions[i].x, 1e-4);
            EXPECT_NEAR(labels[i].Position.y, c.Positions[i].y, 1e-4);
            EXPECT_FLOAT_EQ(labels[i].Angle, 0.0f);  // upright whatever the path
            EXPECT_EQ(labels[i].Font, c.Font);
        }
    }
}

TEST(TextBody, ReversedCentreArc) {
    TextHarness p;
    p.LoadText(TextPicture("ARCCTRREV (5, 6) (1, 0) (0, 1) 10; INTSTYLE HOLLOW; ELLIPSE 0 0 2 0 0 1;"));
    const auto& arcs = p.Sheet().GetCircularArcs();
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].Center, dg::DPoint2D(5, 6));
    EXPECT_DOUBLE_EQ(arcs[0].Radius, 10.0);
    // Clockwise from 0 to pi/2: counter-clockwise from pi/2 to 0.
    EXPECT_NEAR(arcs[0].StartAngle, kPi / 2, 1e-12);
    EXPECT_NEAR(arcs[0].EndAngle, 0.0, 1e-12);
    EXPECT_EQ(p.Primitives()[0].Style, 1);
    EXPECT_EQ(p.Primitives()[1].Style, 1);  // an open arc for the hollow ellipse
}

TEST(TextBody, PolyBezierSegments) {
    struct Case {
        const char* Body;
        size_t Segments;
    };
    const Case cases[] = {
        {"POLYBEZIER 1 (0,0) (1,1) (2,1) (3,0);", 1},
        {"POLYBEZIER 1 0 0 1 1 2 1 3 0 4 0 5 1 6 1;", 1},  // three points make no segment
        {"POLYBEZIER 2 0 0 1 1 2 1 3 0 4 0 5 1 6 0;", 2},
        {"POLYBEZIER 3 0 0 1 1 2 1 3 0;", 0},
        {"POLYBEZIER;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        TextHarness p;
        p.LoadText(TextPicture(c.Body));
        ASSERT_EQ(p.Primitives().size(), c.Segments);
        for (const auto& prim : p.Primitives()) {
            EXPECT_EQ(prim.Kind, lm2d::PrimitiveKind::Polyline);
            EXPECT_EQ(prim.Count, 22u);
            EXPECT_EQ(p.StateOf(prim).CurrentPen, 0);
        }
    }
    TextHarness p;
    p.LoadText(TextPicture("POLYBEZIER 2 0 0 1 1 2 1 3 0 4 -1 5 -1 6 0;"));
    ASSERT_EQ(p.Primitives().size(), 2u);
    const Points second = p.PointsOf(p.Primitives()[1]);
    EXPECT_EQ(second.front(), dg::DPoint2D(3, 0));  // continues where the first ended
    EXPECT_EQ(second.back(), dg::DPoint2D(6, 0));
}

TEST(TextBody, PolygonSetWithEdgeFlags) {
    TextHarness p;
    p.LoadText(
        TextPicture("INTSTYLE SOLID; POLYGONSET (0,0) vis (10,0) vis (10,10) invis (0,10) closevis "
                    "(2,2) invis (4,2) invis (4,4) closeinvis;"));
    // One filled set of two contours, and the visible edges as lines.
    std::vector<lm2d::PrimitiveKind> kinds;
    for (const auto& prim : p.Primitives()) kinds.push_back(prim.Kind);
    size_t polylines = 0, polygons = 0;
    for (auto k : kinds) {
        if (k == lm2d::PrimitiveKind::Polyline) ++polylines;
        if (k == lm2d::PrimitiveKind::Polygon) ++polygons;
    }
    EXPECT_EQ(polylines, 2u);  // (0,0)-(10,0)-(10,10), then (0,10)-(0,0)
    EXPECT_GE(polygons, 1u);
    // An unknown flag ends the vertices; the contours closed before it stay.
    TextHarness q;
    q.LoadText(TextPicture("POLYGONSET 0 0 invis 5 0 invis 5 5 closeinvis 7 7 sideways 8 8 closeinvis;"));
    EXPECT_FALSE(q.Primitives().empty());
    for (const auto& prim : q.Primitives()) EXPECT_NE(prim.Kind, lm2d::PrimitiveKind::Polyline);
}

TEST(TextBody, ArcsReadEveryValueOutsideTheRange) {
    // A coordinate outside the VDC range is used all the same, and the
    // values after it are still read.
    TextHarness p;
    p.LoadText(
        TextPicture("ARC3PTCLOSE 0 0 40000 5 2 0 PIE; ARCCTRCLOSE 40000 1 1 0 0 1 5 PIE;"
                    "ELLIPSE 0 40000 2 0 0 1; ELLIPARCCLOSE 0 0 40000 0 0 1 1 0 0 1 PIE;"));
    const auto& arcs = p.Sheet().GetCircularArcs();
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].Middle, dg::DPoint2D(40000, 5));
    EXPECT_EQ(arcs[0].End, dg::DPoint2D(2, 0));
    EXPECT_EQ(arcs[1].Center, dg::DPoint2D(40000, 1));
    EXPECT_DOUBLE_EQ(arcs[1].Radius, 5.0);
    const auto& ellipses = p.Sheet().GetEllipticalArcs();
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_EQ(ellipses[0].Center, dg::DPoint2D(0, 40000));
    EXPECT_DOUBLE_EQ(ellipses[0].Axis2.y, -39999.0);
    EXPECT_DOUBLE_EQ(ellipses[1].Axis1.x, 40000.0);
    EXPECT_NEAR(ellipses[1].EndAngle, kPi / 2, 1e-12);
    ASSERT_EQ(p.Primitives().size(), 4u);
    EXPECT_EQ(p.Primitives()[0].Style, 3);  // the close type, not a leftover coordinate
    EXPECT_EQ(p.Primitives()[1].Style, 3);
    EXPECT_EQ(p.Primitives()[3].Style, 3);
}

TEST(TextBody, ValuesBeyondTheDoublesAreNeverDrawn) {
    // Coordinates are rounded to single precision (saturating), but the
    // centre arc's vectors and radius are not: 1e300 times a metric scale of
    // 1e30 is infinite, and that arc is left out. No point is infinite.
    TextHarness p;
    p.LoadText(
        TextPicture("VDCREALPREC -1e308 1e308 7; ARCCTR 0 0 1 0 0 1 1e300; ARCCTR 0 0 1e300 0 0 1 1;"
                    "ARC3PT 0 0 1e300 1 2 0; LINE 0 0 1e300 1 1 1; RECT 0 0 1e300 1;",
                    "SCALEMODE METRIC 1e30;", "VDCTYPE REAL;"));
    ASSERT_EQ(p.Primitives().size(), 3u);
    EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::CircularArc);
    EXPECT_TRUE(p.Sheet().GetCircularArcs().at(0).ThreePoint);
    for (const auto& pt : p.Sheet().GetPoints()) {
        EXPECT_TRUE(std::isfinite(pt.x));
        EXPECT_TRUE(std::isfinite(pt.y));
    }
}

}  // namespace
