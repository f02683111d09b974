// Markers through both readers: POLYMARKER / MARKER with the marker type,
// size, size mode and colour elements, sized from the picture's VDC extent.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"

#include "support/CgmWriter.h"
#include "support/DrawingQueries.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = lm2d::PrimitiveKind;
// Builds small metafiles twice, as binary through CgmWriter and as clear text, loads them and
// looks at the primitive that a marker element leaves on the sheet. One table of cases feeds both
// builders and CheckMarker holds both results to the same expectation, which keeps the two readers
// in step. Colour is checked at pen slot 4 of the state recorded with the primitive, not in the
// drawing after loading. Later tests cover direct colour, the extent used when the file gives
// none, and values set in the metafile defaults.
constexpr int kMarkerPen = 4;

using cgmtest::LoadBytes;
using cgmtest::LoadFile;

// The extent (max x - min x) of a primitive's points.
double Width(lm2d::DrawingData& d, const lm2d::Primitive& p) {
    // With no points the result is minus infinity, so a marker without geometry fails the width
    // check instead of passing as zero width.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const auto& q : cgmtest::PointsOf(d, p)) {
        lo = std::min(lo, q.x);
        hi = std::max(hi, q.x);
    }
    return hi - lo;
}

// Sentinels leave an element out of the file so that the reader's default is tested: Type 0, Size
// 0 and SizeMode -1 write nothing. Both builders must treat them alike, or one row would describe
// two different pictures.
struct MarkerCase {
    const char* Name;
    int Type;      // 0: no MARKER TYPE element
    int SizeMode;  // -1: no size mode element; 0 absolute, 1 scaled
    double Size;   // 0: no MARKER SIZE element
    bool Extent;   // a VDC EXTENT 0,0 .. 2000,1000
    Kind Expected;
    size_t Points;  // points of the primitive for one marker
    double Width;   // overall width of one marker
};

// A scaled width is the size times a hundredth of the larger extent side: 2 * 2000 / 100 = 40 for
// the plus, and 1 * 32767 / 100 = 327.67 where neither size nor extent is given. The dot is a
// fifth of its size, 20 / 5 = 4.
const MarkerCase kCases[] = {
    {"default asterisk, default extent", 0, -1, 0, false, Kind::DisjointPolyline, 8, 327.67},
    {"plus, scaled 2 of a 2000 extent", 2, -1, 2, true, Kind::DisjointPolyline, 4, 40},
    {"cross, absolute 30", 5, 0, 30, true, Kind::DisjointPolyline, 4, 30},
    {"circle, scaled", 4, 1, 1, true, Kind::Polyline, 17, 20},
    {"dot", 1, -1, 0, true, Kind::Polygon, 4, 4},
    {"unknown type is an asterisk", 9, -1, 0, true, Kind::DisjointPolyline, 8, 20},
};

cgmtest::Bytes BinaryMarkerFile(const MarkerCase& c) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().BeginPicture();
    if (c.SizeMode >= 0) w.Element(2, 4, w.Make().Enum(c.SizeMode));
    if (c.Extent) w.VdcExtent(0, 0, 2000, 1000);
    w.BeginPictureBody();
    if (c.Type) w.Element(5, 6, w.Make().Index(c.Type));
    // The size is a VDC value in absolute mode and a real factor in scaled mode, so its encoding
    // follows the mode. Without a mode element (-1) scaled applies, hence the Real branch.
    if (c.Size != 0) {
        if (c.SizeMode == 0)
            w.Element(5, 7, w.Make().Vdc(c.Size));
        else
            w.Element(5, 7, w.Make().Real(c.Size));
    }
    w.MarkerColour(3);
    w.Polymarker({{100, 100}});
    w.EndPicture().EndMetafile();
    return w.Out;
}

std::string TextMarkerFile(const MarkerCase& c) {
    std::string s = "BEGMF 'm'; BEGPIC 'p';\n";
    if (c.SizeMode >= 0) s += c.SizeMode == 0 ? "MARKERSIZEMODE ABS;\n" : "MARKERSIZEMODE SCALED;\n";
    if (c.Extent) s += "VDCEXT 0 0 2000 1000;\n";
    s += "BEGPICBODY;\n";
    if (c.Type) s += "MARKERTYPE " + std::to_string(c.Type) + ";\n";
    if (c.Size != 0) {
        char size[32];
        std::snprintf(size, sizeof size, "%g", c.Size);
        s += std::string("MARKERSIZE ") + size + ";\n";
    }
    s += "MARKERCOLR 3;\nMARKER 100 100;\nENDPIC; ENDMF;\n";
    return s;
}

void CheckMarker(lm2d::DrawingData& d, const MarkerCase& c) {
    SCOPED_TRACE(c.Name);
    const auto& prims = cgmtest::SheetOf(d).GetPrimitives();
    // A failed ASSERT returns from CheckMarker, not from the calling test, so the remaining cases
    // still run; it also keeps prims[0] from being read on an empty sheet.
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].Kind, c.Expected);
    EXPECT_EQ(prims[0].Count, c.Points);
    EXPECT_NEAR(Width(d, prims[0]), c.Width, 1e-6 * c.Width + 1e-9);
    EXPECT_EQ(cgmtest::StateOf(d, prims[0]).CurrentPen, kMarkerPen);
    // The pen is put back for what follows.
    EXPECT_NE(d.CurrentPen, kMarkerPen);
}

TEST(MarkerReaders, BinaryPolymarkerDrawsEachTypeAndSize) {
    for (const MarkerCase& c : kCases) {
        auto d = LoadBytes(BinaryMarkerFile(c));
        CheckMarker(*d, c);
    }
}

TEST(MarkerReaders, ClearTextMarkerDrawsEachTypeAndSize) {
    for (const MarkerCase& c : kCases) {
        auto d = LoadFile(TextMarkerFile(c));
        CheckMarker(*d, c);
    }
}

TEST(MarkerReaders, MarkerColourReachesTheMarkerPen) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().BeginPicture().ColourSelectionMode(1).BeginPictureBody();
    w.MarkerColour(255, 0, 0);
    w.Polymarker({{1, 1}, {2, 2}, {3, 3}});
    w.EndPicture().EndMetafile();
    auto d = LoadBytes(w.Out);
    const auto& prims = cgmtest::SheetOf(*d).GetPrimitives();
    ASSERT_EQ(prims.size(), 1u);  // the three asterisks share one primitive
    // No type is set, so each marker is the default asterisk: 3 markers of 8 points.
    EXPECT_EQ(prims[0].Count, 24u);
    const auto& pen = cgmtest::StateOf(*d, prims[0]).Pens[kMarkerPen];
    EXPECT_EQ(pen.Colour, dg::Color(1, 0, 0, 1));

    auto t = LoadFile(
        "BEGMF 'm'; BEGPIC 'p'; COLRMODE DIRECT; BEGPICBODY; MARKERCOLR 0 255 0;"
        " INCRMARKER 1 1 2 2; ENDPIC; ENDMF;");
    const auto& tp = cgmtest::SheetOf(*t).GetPrimitives();
    ASSERT_EQ(tp.size(), 1u);
    EXPECT_EQ(cgmtest::StateOf(*t, tp[0]).Pens[kMarkerPen].Colour, dg::Color(0, 1, 0, 1));
}

// Real VDC without an extent: the default extent 0..1 gives markers of 0.01.
TEST(MarkerReaders, DefaultExtentFollowsTheVdcType) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().VdcType(1).BeginPicture().BeginPictureBody();
    w.Element(5, 6, w.Make().Index(2));
    w.Polymarker({{0.5, 0.5}});
    w.EndPicture().EndMetafile();
    auto d = LoadBytes(w.Out);
    const auto& prims = cgmtest::SheetOf(*d).GetPrimitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_NEAR(Width(*d, prims[0]), 0.01, 1e-9);

    auto t = LoadFile("BEGMF 'm'; VDCTYPE REAL; BEGPIC 'p'; BEGPICBODY; MARKERTYPE 2; MARKER 0.5 0.5; ENDPIC; ENDMF;");
    const auto& tp = cgmtest::SheetOf(*t).GetPrimitives();
    ASSERT_EQ(tp.size(), 1u);
    EXPECT_NEAR(Width(*t, tp[0]), 0.01, 1e-9);
}

// The defaults replacement (binary) and defaults block (clear text) give
// every picture the extent and the marker size mode.
TEST(MarkerReaders, DefaultsGiveExtentAndSizeMode) {
    cgmtest::CgmWriter inner;
    // This writer supplies element bytes alone; they are nested in the defaults element of w
    // below, ahead of the picture.
    cgmtest::Bytes embedded = inner.ElementBytes(2, 6, inner.Make().Point(0, 0).Point(4000, 100));
    cgmtest::Bytes mode = inner.ElementBytes(2, 4, inner.Make().Enum(1));
    embedded.insert(embedded.end(), mode.begin(), mode.end());
    cgmtest::CgmWriter w;
    w.BeginMetafile().MetafileDefaults(embedded).BeginPicture().BeginPictureBody();
    w.Element(5, 6, w.Make().Index(2));
    w.Polymarker({{10, 10}});
    w.EndPicture().EndMetafile();
    auto d = LoadBytes(w.Out);
    const auto& prims = cgmtest::SheetOf(*d).GetPrimitives();
    ASSERT_EQ(prims.size(), 1u);
    // 1 * 4000 / 100: the longer side counts, not the 100 of the other.
    EXPECT_NEAR(Width(*d, prims[0]), 40.0, 1e-9);

    auto t = LoadFile(
        "BEGMF 'm'; BEGMFDEFAULTS; VDCEXT 0 0 4000 100; MARKERSIZEMODE ABS; MARKERSIZE 7;"
        " ENDMFDEFAULTS; BEGPIC 'p'; BEGPICBODY; MARKERTYPE 2; MARKER 10 10; ENDPIC; ENDMF;");
    const auto& tp = cgmtest::SheetOf(*t).GetPrimitives();
    ASSERT_EQ(tp.size(), 1u);
    // An absolute size is taken as it stands, so the 4000 extent plays no part.
    EXPECT_NEAR(Width(*t, tp[0]), 7.0, 1e-9);
}

}  // namespace
