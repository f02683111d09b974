// Closed figures: the pieces between BEGIN FIGURE and END FIGURE bound one
// region, filled even-odd with the attributes in force at END FIGURE.

#include "support/CgmWriter.h"
#include "support/DrawingQueries.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using cgmtest::CgmWriter;
using Kind = lm2d::PrimitiveKind;

// Lists the kinds in recording order. Comparing the whole list also catches a primitive that
// should not have been drawn.
std::vector<Kind> KindsOf(lm2d::DrawingData& drawing, unsigned sheet = 0) {
    std::vector<Kind> kinds;
    for (const lm2d::Primitive& p : cgmtest::SheetOf(drawing, sheet).GetPrimitives()) kinds.push_back(p.Kind);
    return kinds;
}

// The contours of the region primitive `p`.
std::vector<std::vector<dg::DPoint2D>> ContoursOf(lm2d::DrawingData& drawing, const lm2d::Primitive& p,
                                                  unsigned sheet = 0) {
    const lm2d::DrawingSheetData& s = cgmtest::SheetOf(drawing, sheet);
    std::vector<std::vector<dg::DPoint2D>> out;
    // Anything but a region, or an index past the region list, gives no contours, so the caller's
    // count check fails instead of the test crashing.
    if (p.Kind != Kind::Region || p.First >= s.GetRegions().size()) return out;
    const lm2d::RegionRecord& r = s.GetRegions()[p.First];
    // Contours holds only point counts; the points themselves lie end to end in the sheet's shared
    // array. From a first point of 10, counts of 4 and 64 give the ranges 10 to 13 and 14 to 77.
    uint64_t first = r.PointFirst;
    for (uint32_t n : r.Contours) {
        out.emplace_back(s.GetPoints().begin() + first, s.GetPoints().begin() + first + n);
        first += n;
    }
    return out;
}

// Largest step between neighbours of a closed contour, the closing edge included.
double LongestEdge(const std::vector<dg::DPoint2D>& c) {
    double longest = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const dg::DPoint2D& a = c[i];
        // The remainder wraps the last point round to the first, which brings in the closing edge.
        const dg::DPoint2D& b = c[(i + 1) % c.size()];
        longest = std::max(longest, std::hypot(b.x - a.x, b.y - a.y));
    }
    return longest;
}

// The area a simple closed contour encloses.
double AreaOf(const std::vector<dg::DPoint2D>& c) {
    // Sums the cross products of neighbouring points, which gives twice the signed area. The
    // square (0,0) (10,0) (10,10) (0,10) adds up to 0 + 100 + 100 + 0 = 200, so 100. Dropping the
    // sign makes the direction of the contour irrelevant.
    double twice = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const dg::DPoint2D& a = c[i];
        const dg::DPoint2D& b = c[(i + 1) % c.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

constexpr double kPi = 3.141592653589793;

// The tolerance applies to x and y separately, and only stored vertices count: a point in the
// middle of an edge is not found.
bool Contains(const std::vector<dg::DPoint2D>& c, double x, double y, double tolerance = 1e-6) {
    for (const dg::DPoint2D& p : c)
        if (std::fabs(p.x - x) <= tolerance && std::fabs(p.y - y) <= tolerance) return true;
    return false;
}

// A D shape: the line along the bottom, the half circle up the right side
// (centre (100, 50), radius 50) and the line back along the top.
void WriteDShape(CgmWriter& w) {
    w.BeginFigure();
    w.Polyline({{0, 0}, {100, 0}});
    // The two vectors are relative to the centre: (0, -50) starts the arc at (100, 0), where the
    // first line ends, and (0, 50) ends it at (100, 100), where the second begins.
    w.ArcCentre(100, 50, 0, -50, 0, 50, 50);
    w.Polyline({{100, 100}, {0, 100}});
    w.EndFigure();
}

// The same shape as WriteDShape. Change both together, since ExpectDShape checks either with the
// same numbers.
const char* const kTextDShape =
    "BEGFIGURE; LINE (0,0) (100,0); ARCCTR (100,50) (0,-50) (0,50) 50; LINE (100,100) (0,100); ENDFIGURE;";

void ExpectDShape(lm2d::DrawingData& drawing, const lm2d::Primitive& p) {
    auto contours = ContoursOf(drawing, p);
    // A failed ASSERT leaves only this helper, not the test that called it. It is here to guard
    // the access to the first contour.
    ASSERT_EQ(contours.size(), 1u);
    const auto& c = contours[0];
    EXPECT_TRUE(Contains(c, 0, 0));
    EXPECT_TRUE(Contains(c, 100, 0));
    EXPECT_TRUE(Contains(c, 150, 50, 1e-9));
    EXPECT_TRUE(Contains(c, 0, 100));
    // Sampled finely, and joined end to end: the only long edges are the two
    // lines and the closing one from (0, 100) back to (0, 0).
    EXPECT_GT(c.size(), 100u);
    EXPECT_LE(LongestEdge(c), 100.0 + 1e-9);
    for (const dg::DPoint2D& q : c) EXPECT_LE(q.x, 150.0 + 1e-9);
    // The rectangle gives 10,000 and the half circle about 3,927. The sampled arc is made of
    // chords that lie inside the circle, so the area comes out slightly small, hence the tolerance
    // of 1.
    EXPECT_NEAR(AreaOf(c), 100 * 100 + kPi * 50 * 50 / 2, 1.0);
    EXPECT_EQ(cgmtest::StateOf(drawing, p).CurrentPen, 2);
}

TEST(ClosedFigure, AnArcAndTwoLinesBoundOneRegion) {
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    w.InteriorStyle(1).FillColour(3);
    WriteDShape(w);
    w.EndPicture().EndMetafile();
    auto drawing = cgmtest::LoadBytes(w.Data());
    ASSERT_EQ(KindsOf(*drawing), std::vector<Kind>{Kind::Region});
    const lm2d::Primitive& p = cgmtest::SheetOf(*drawing).GetPrimitives()[0];
    ExpectDShape(*drawing, p);
    // Solid interior, written as 1 in the binary file, is held as fill style 0.
    EXPECT_EQ(cgmtest::StateOf(*drawing, p).FillStyle, 0);

    auto text = cgmtest::LoadFile(std::string("BEGMF; BEGPIC; BEGPICBODY; INTSTYLE SOLID; ") + kTextDShape +
                                  " ENDPIC; ENDMF;");
    ASSERT_EQ(KindsOf(*text), std::vector<Kind>{Kind::Region});
    ExpectDShape(*text, cgmtest::SheetOf(*text).GetPrimitives()[0]);
}

TEST(ClosedFigure, ClosedPiecesAreContoursOfTheirOwn) {
    // A rectangle with a circle inside: two contours, the circle a hole.
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    w.BeginFigure().Rectangle(0, 0, 100, 100).Circle(50, 50, 20).EndFigure();
    w.EndPicture().EndMetafile();
    auto drawing = cgmtest::LoadBytes(w.Data());
    ASSERT_EQ(KindsOf(*drawing), std::vector<Kind>{Kind::Region});
    auto contours = ContoursOf(*drawing, cgmtest::SheetOf(*drawing).GetPrimitives()[0]);
    ASSERT_EQ(contours.size(), 2u);
    // Contours keep the order of the pieces: first the four corners of the rectangle, then the
    // sampled circle.
    EXPECT_EQ(contours[0].size(), 4u);
    EXPECT_GE(contours[1].size(), 64u);
    for (const dg::DPoint2D& q : contours[1]) EXPECT_NEAR(std::hypot(q.x - 50, q.y - 50), 20.0, 1e-9);

    // A polygon set's closed contours join the figure; its edge flags play no part.
    auto text = cgmtest::LoadFile(
        "BEGMF; BEGPIC; BEGPICBODY; BEGFIGURE;"
        " POLYGONSET 0 0 VIS 10 0 VIS 10 10 CLOSEVIS 2 2 INVIS 4 2 INVIS 4 4 CLOSEINVIS;"
        " ENDFIGURE; ENDPIC; ENDMF;");
    ASSERT_EQ(KindsOf(*text), std::vector<Kind>{Kind::Region});
    // CLOSEVIS ends the first triangle and CLOSEINVIS the second, so both kinds of closing flag
    // must start a new contour.
    EXPECT_EQ(ContoursOf(*text, cgmtest::SheetOf(*text).GetPrimitives()[0]).size(), 2u);
}

TEST(ClosedFigure, TheAttributesAtEndFigureFillAndEdgeIt) {
    auto drawing = cgmtest::LoadFile(
        "BEGMF; BEGPIC; BEGPICBODY; INTSTYLE HOLLOW; BEGFIGURE; LINE 0 0 10 0 10 10;"
        " INTSTYLE SOLID; EDGEVIS ON; ENDFIGURE; ENDPIC; ENDMF;");
    ASSERT_EQ(KindsOf(*drawing), std::vector<Kind>{Kind::Region});
    const lm2d::DrawState& s = cgmtest::StateOf(*drawing, cgmtest::SheetOf(*drawing).GetPrimitives()[0]);
    // The figure was begun with a hollow interior and invisible edges were not changed until after
    // its line, so both checks fail if the attributes are taken at BEGFIGURE.
    EXPECT_EQ(s.FillStyle, 0);
    EXPECT_TRUE(s.EdgeVisible);
}

TEST(ClosedFigure, ArcsJoinTheirNeighboursFromTheNearerEnd) {
    // A reversed arc runs clockwise from (0, 10) over the top to (20, 10);
    // the line goes on from its end. Stored counter-clockwise, the arc must
    // still start the contour at (0, 10).
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    w.BeginFigure();
    // Class 4, element 20 is the reversed arc: centre (10, 10), start vector (-10, 0), end vector
    // (10, 0), radius 10.
    w.Element(4, 20, w.Make().Point(10, 10).Vdc(-10).Vdc(0).Vdc(10).Vdc(0).Vdc(10));
    w.Polyline({{20, 10}, {20, 0}, {0, 0}});
    w.EndFigure();
    w.EndPicture().EndMetafile();
    auto drawing = cgmtest::LoadBytes(w.Data());
    ASSERT_EQ(KindsOf(*drawing), std::vector<Kind>{Kind::Region});
    auto contours = ContoursOf(*drawing, cgmtest::SheetOf(*drawing).GetPrimitives()[0]);
    ASSERT_EQ(contours.size(), 1u);
    // Joined by the wrong end, the contour would start at (20, 10) and close from (0, 0) with an
    // edge of about 22.4, so the limit of 20 catches it.
    EXPECT_LE(LongestEdge(contours[0]), 20.0 + 1e-9);
    EXPECT_NEAR(AreaOf(contours[0]), 20 * 10 + kPi * 10 * 10 / 2, 0.1);
}

TEST(ClosedFigure, TextAndMarkersInAFigureDrawOnTheSheet) {
    auto drawing = cgmtest::LoadFile(
        "BEGMF; BEGPIC; BEGPICBODY; BEGFIGURE; LINE 0 0 10 0 10 10; TEXT 5 5 FINAL 'a'; MARKER 3 3;"
        " ENDFIGURE; ENDPIC; ENDMF;");
    auto kinds = KindsOf(*drawing);
    ASSERT_FALSE(kinds.empty());
    // The region is recorded only when the figure ends, so the text comes first although the
    // figure's line was read before it.
    EXPECT_EQ(kinds.front(), Kind::Label);
    EXPECT_EQ(kinds.back(), Kind::Region);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::Region), 1);
}

TEST(ClosedFigure, NestedAndUnclosedFiguresEndAtEndFigureOrEndPicture) {
    struct Case {
        const char* Name;
        const char* Body;
        std::vector<Kind> Sheet0;
    };
    // Nested figures give a single region, and the line after the last ENDFIGURE is an ordinary
    // polyline again. In the last case two points enclose nothing, so nothing is recorded.
    const std::vector<Case> cases = {
        {"nested",
         "BEGFIGURE; LINE 0 0 10 0; BEGFIGURE; LINE 10 10 0 10; ENDFIGURE; ENDFIGURE; LINE 0 0 5 5;",
         {Kind::Region, Kind::Polyline}},
        {"unclosed", "BEGFIGURE; LINE 0 0 10 0 10 10;", {Kind::Region}},
        {"end without begin", "ENDFIGURE; LINE 0 0 5 5;", {Kind::Polyline}},
        {"no area", "BEGFIGURE; LINE 0 0 10 0; ENDFIGURE;", {}},
    };
    for (const Case& c : cases) {
        // The second picture draws as usual.
        auto drawing = cgmtest::LoadFile(std::string("BEGMF; BEGPIC; BEGPICBODY; ") + c.Body +
                                         " ENDPIC; BEGPIC; BEGPICBODY; LINE 1 1 2 2; ENDPIC; ENDMF;");
        // A picture that records nothing leaves no sheet, so in the case without area the second
        // picture is sheet 0. Index sheets - 1 below finds it either way.
        const unsigned sheets = c.Sheet0.empty() ? 1 : 2;
        ASSERT_EQ(drawing->GetTotalDrawingSheets(), sheets) << c.Name;
        if (sheets == 2) {
            EXPECT_EQ(KindsOf(*drawing, 0), c.Sheet0) << c.Name;
        }
        EXPECT_EQ(KindsOf(*drawing, sheets - 1), std::vector<Kind>{Kind::Polyline}) << c.Name;
    }
}

TEST(ClosedFigure, DataEndingInsideAFigureKeepsWhatCame) {
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    // The stream stops here with no end of figure, picture or metafile. The three points must
    // still be closed into a region.
    w.BeginFigure().Polyline({{0, 0}, {10, 0}, {10, 10}});
    auto drawing = cgmtest::LoadBytes(w.Data());
    EXPECT_EQ(KindsOf(*drawing), std::vector<Kind>{Kind::Region});
}

}  // namespace
