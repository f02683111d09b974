// Curves, text and attributes through a whole load of a written metafile.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"

#include "support/CgmWriter.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = lm2d::PrimitiveKind;

struct Loaded {
    lm2d::DrawingDataPtr Drawing{new lm2d::DrawingData()};
    std::string Printed;
};

Loaded Load(const cgmtest::CgmWriter& w) {
    cgmtest::TempFile file(w.Out, ".cgm");
    const std::string& path = file.Path;
    Loaded result;
    std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path)));
    EXPECT_TRUE(parser);
    if (!parser) return result;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(parser->Load(path.c_str(), result.Drawing.Get()));
    result.Printed = testing::internal::GetCapturedStdout();
    return result;
}

std::vector<Kind> KindsOf(const lm2d::DrawingSheetData& sheet) {
    std::vector<Kind> kinds;
    for (const auto& p : sheet.GetPrimitives()) kinds.push_back(p.Kind);
    return kinds;
}

}  // namespace

TEST(BinaryDrawLoad, EveryCurveAndTextElementDraws) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().FontList({"Helvetica", "Arial.ttf"});
    w.BeginPicture().BeginPictureBody();
    w.InteriorStyle(0);
    w.Circle(50, 50, 10);
    w.Arc3Point(10, 0, 0, 10, -10, 0);
    w.Arc3PointClose(10, 0, 0, 10, -10, 0, 0);
    w.ArcCentre(0, 0, 1, 0, 0, 1, 10);
    w.ArcCentreClose(0, 0, 1, 0, 0, 1, 10, 1);
    w.Ellipse(0, 0, 20, 0, 0, 10);
    w.EllipticalArc(0, 0, 20, 0, 0, 10, 1, 0, 0, 1);
    w.EllipticalArcClose(0, 0, 20, 0, 0, 10, 1, 0, 0, 1, 0);
    w.PolyBezier(2, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, -10}, {20, -10}, {20, 0}});
    w.BSpline(4, {{0, 0}, {10, 20}, {30, 20}, {40, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}, 0, 1);
    const std::vector<double> weights = {1, 2, 2, 1};
    w.BSpline(4, {{0, 0}, {10, 20}, {30, 20}, {40, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}, 0, 1, &weights);
    w.CharacterHeight(37.8 * 2);  // integer VDC: 75.6 is written as 76
    w.TextFontIndex(1);
    w.Text(5, 5, "plain");
    w.TextFontIndex(2);
    w.Text(5, 5, "truetype");
    w.RestrictedText(40, 10, 5, 5, "ABCD");
    w.EndPicture().EndMetafile();

    Loaded l = Load(w);
    EXPECT_EQ(l.Printed, "");
    ASSERT_EQ(l.Drawing->GetTotalDrawingSheets(), 1u);
    const auto& sheet = *l.Drawing->GetDrawingSheet(0, false);
    EXPECT_EQ(KindsOf(sheet), (std::vector<Kind>{Kind::Circle, Kind::CircularArc, Kind::CircularArc, Kind::CircularArc,
                                                 Kind::CircularArc, Kind::EllipticalArc, Kind::EllipticalArc,
                                                 Kind::EllipticalArc, Kind::Polyline, Kind::Polyline, Kind::Polyline,
                                                 Kind::Polyline, Kind::Label, Kind::FontLabel, Kind::Label}));
    const auto& prims = sheet.GetPrimitives();
    // Arc styles: open, pie, open, chord; the hollow ellipse after the chord
    // takes it; the elliptical arcs are open and pie, never filled.
    const int styles[] = {1, 3, 1, 2, 2, 1, 3};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(prims[1 + i].Style, styles[i]) << i;
    for (int i = 5; i < 8; ++i) EXPECT_FALSE(prims[i].Filled) << i;
    EXPECT_EQ(prims[8].Count, 22u);
    EXPECT_EQ(prims[9].Count, 22u);
    EXPECT_EQ(prims[10].Count, 100u);
    EXPECT_EQ(prims[11].Count, 100u);
    const auto& labels = sheet.GetLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].Font, "Helvetica");
    EXPECT_FLOAT_EQ(labels[0].Height, 76.0f);
    EXPECT_EQ(labels[1].Font, "Arial.ttf");
    EXPECT_NEAR(labels[1].Height, 76.0f / 3.78f, 1e-4f);
    EXPECT_EQ(labels[2].Text, "ABCD");
    // Basic restricted text keeps its size; the layout only shrinks it into the box.
    EXPECT_FLOAT_EQ(labels[2].Height, 76.0f);
    EXPECT_FLOAT_EQ(labels[2].Expansion, 1.0f);
    EXPECT_EQ(labels[2].Layout.RestrictedType, lm2d::TextLayout::Basic);
}

TEST(BinaryDrawLoad, ArcStyleIsForgottenAtTheNextPictureBody) {
    cgmtest::CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture().BeginPictureBody();
    w.InteriorStyle(0);
    w.Arc3PointClose(10, 0, 0, 10, -10, 0, 0);
    w.Ellipse(0, 0, 20, 0, 0, 10);
    w.EndPicture();
    w.BeginPicture().BeginPictureBody();
    w.Ellipse(0, 0, 20, 0, 0, 10);
    w.EndPicture().EndMetafile();

    Loaded l = Load(w);
    ASSERT_EQ(l.Drawing->GetTotalDrawingSheets(), 2u);
    const auto& first = l.Drawing->GetDrawingSheet(0, false)->GetPrimitives();
    const auto& second = l.Drawing->GetDrawingSheet(1, false)->GetPrimitives();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[1].Style, 3);
    EXPECT_EQ(second[0].Kind, Kind::EllipticalArc);
    EXPECT_EQ(second[0].Style, 1);  // the interior style is still hollow, the pie is forgotten
    EXPECT_FALSE(second[0].Filled);
}

TEST(BinaryDrawLoad, BeginPictureResetsEveryAttribute) {
    cgmtest::CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture().BeginPictureBody();
    w.ColourTable(1, {{255, 0, 0}});
    w.LineType(2).EdgeType(4).InteriorStyle(3).HatchIndex(6).EdgeVisibility(1);
    w.LineWidth(2.0).EdgeWidth(3.0);
    w.LineColour(1).FillColour(1).EdgeColour(1).MarkerColour(1).TextColour(1);
    w.Polyline({{0, 0}, {1, 1}});
    w.EndPicture();
    w.BeginPicture().BeginPictureBody();
    w.Polyline({{0, 0}, {1, 1}});
    w.EndPicture().EndMetafile();

    Loaded l = Load(w);
    ASSERT_EQ(l.Drawing->GetTotalDrawingSheets(), 2u);
    const auto& states = l.Drawing->GetStates();
    const auto& before = states[l.Drawing->GetDrawingSheet(0, false)->GetPrimitives().at(0).State];
    const auto& after = states[l.Drawing->GetDrawingSheet(1, false)->GetPrimitives().at(0).State];
    const dg::Color red(1, 0, 0, 1), black(0, 0, 0, 1);

    EXPECT_EQ(before.LineType, 9);
    EXPECT_EQ(before.EdgeType, 4);
    EXPECT_EQ(before.FillStyle, 7);
    EXPECT_TRUE(before.EdgeVisible);
    EXPECT_FLOAT_EQ(before.Pens[0].Width, 2.0f);
    EXPECT_FLOAT_EQ(before.Pens[1].Width, 3.0f);
    for (int pen = 0; pen < 5; ++pen) EXPECT_EQ(before.Pens[pen].Colour, red) << pen;

    // Reset by BEGIN PICTURE: types, fill style, edge visibility, widths, the
    // colour table and every pen, to the default colour index 1 (black).
    EXPECT_EQ(after.LineType, 1);
    EXPECT_EQ(after.EdgeType, 1);
    EXPECT_EQ(after.FillStyle, cgm::FillStyleCode(cgm::FillStyle::Hollow));
    EXPECT_FALSE(after.EdgeVisible);
    for (int pen = 0; pen < 5; ++pen) {
        EXPECT_EQ(after.Pens[pen].Colour, black) << pen;
        EXPECT_FLOAT_EQ(after.Pens[pen].Width, 0.0f) << pen;
    }
}

TEST(BinaryDrawLoad, CutCurveElementsDrawNothingBroken) {
    // A B-spline whose counts promise more than the file holds and a Bezier
    // element with half a segment, each followed by a circle that must still
    // be read.
    cgmtest::CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture().BeginPictureBody();
    w.Element(4, 24, w.Make().Int(4, 16).Int(30000, 16).Points({{0, 0}, {1, 1}}));
    w.Circle(1, 1, 1);
    w.Element(4, 26, w.Make().Index(1).Points({{0, 0}, {1, 1}}));
    w.Circle(2, 2, 2);
    w.EndPicture().EndMetafile();

    Loaded l = Load(w);
    EXPECT_EQ(l.Printed, "Cannot create nurb\n");
    ASSERT_EQ(l.Drawing->GetTotalDrawingSheets(), 1u);
    EXPECT_EQ(KindsOf(*l.Drawing->GetDrawingSheet(0, false)), (std::vector<Kind>{Kind::Circle, Kind::Circle}));
}

TEST(BinaryDrawLoad, LumoraDumpShowsCurvesAndLabels) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().FontList({"Arial.ttf"});
    w.BeginPicture().BeginPictureBody();
    w.InteriorStyle(0);
    w.ArcCentreClose(0, 0, 1, 0, 0, 1, 10, 0);
    w.Ellipse(0, 0, 20, 0, 0, 10);
    w.PolyBezier(1, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    w.TextFontIndex(1).Text(5, 5, "callout");
    w.EndPicture().EndMetafile();
    cgmtest::TempFile file(w.Out, ".cgm");
    const std::string& path = file.Path;

    const std::string command = std::string("\"") + LUMORA_EXE + "\" dump \"" + path + "\"";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string json;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) json.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);

    auto count = [&json](const std::string& needle) {
        int n = 0;
        for (size_t at = json.find(needle); at != std::string::npos; at = json.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\"kind\":\"circular_arc\""), 1);
    EXPECT_EQ(count("\"kind\":\"elliptical_arc\""), 1);
    EXPECT_EQ(count("\"kind\":\"polyline\""), 1);
    EXPECT_EQ(count("\"kind\":\"font_label\""), 1);
    EXPECT_EQ(count("\"style\":3"), 2);  // the pie, and the hollow ellipse after it
    EXPECT_EQ(count("\"text\":\"callout\""), 1);
}

namespace {

// A picture whose body adds nothing makes no sheet, so the next picture's
// primitives land on sheet 0.
TEST(BinaryLoad, ElementsThatDrawNothingMakeNoSheet) {
    using Body = void (*)(cgmtest::CgmWriter&);
    const struct {
        const char* Name;
        Body Write;
    } cases[] = {
        {"cell array of no column",
         [](cgmtest::CgmWriter& w) {
             w.Element(4, 9, w.Make().Point(0, 0).Point(10, 5).Point(10, 0).Integer(0).Integer(1).Integer(8).Enum(1));
         }},
        {"cell array without its colour list",
         [](cgmtest::CgmWriter& w) {
             w.Element(4, 9,
                       w.Make().Point(0, 0).Point(10, 5).Point(10, 0).Integer(2000).Integer(1000).Integer(8).Enum(1));
         }},
        {"POLYBEZIER of continuity 3",
         [](cgmtest::CgmWriter& w) {
             w.PolyBezier(3, {{0, 0}, {1, 1}, {2, 1}, {3, 0}});
         }},
        {"POLYBEZIER of three points",
         [](cgmtest::CgmWriter& w) {
             w.PolyBezier(1, {{0, 0}, {1, 1}, {2, 1}});
         }},
        // Coordinates are single precision: 1e300 is infinite.
        {"TEXT beyond single precision", [](cgmtest::CgmWriter& w) { w.Text(1e300, 0, "x"); }},
        {"RESTRICTED TEXT beyond single precision",
         [](cgmtest::CgmWriter& w) { w.RestrictedText(10, 10, 0, -1e300, "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cgmtest::CgmWriter w;
        w.BeginMetafile().VdcType(1);
        w.BeginPicture().BeginPictureBody().VdcRealPrecision(0, 12, 52);
        c.Write(w);
        w.EndPicture().BeginPicture().BeginPictureBody().Polyline({{0, 0}, {5, 5}}).EndPicture().EndMetafile();
        Loaded l = Load(w);
        ASSERT_EQ(l.Drawing->GetTotalDrawingSheets(), 1u);
        EXPECT_EQ(KindsOf(*l.Drawing->GetDrawingSheet(0, false)), std::vector<Kind>{Kind::Polyline});
    }
}

}  // namespace
