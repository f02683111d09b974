// Each row is one drawing written twice: a clear-text metafile and its
// binary twin from the test writer. Both are loaded and their drawing models
// written out as text; the two must read the same, and the row's own check
// says what the drawing must hold. The encodings keep their own dash tables
// on purpose, so a line type is compared by the kind of line it draws.

#include "support/CgmWriter.h"
#include "support/ObjectText.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using cgmtest::CgmWriter;
using Kind = lm2d::PrimitiveKind;

std::string Num(double v) {
    if (std::fabs(v) < 5e-4) v = 0.0;  // no "-0.000"
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

std::string ColourText(const dg::Color& c) {
    return Num(c.Red) + "," + Num(c.Green) + "," + Num(c.Blue) + "," + Num(c.Alpha);
}

// What a line style index draws: a missing style draws solid.
std::string LineKind(const lm2d::DrawingData& d, int index) {
    const lm2d::LineStyle* style = index >= 0 ? d.LineStyles.GetLineStyle(static_cast<unsigned>(index)) : nullptr;
    if (!style || style->Pattern == lm2d::LineStyle::SOLID) return "solid";
    return style->Pattern == lm2d::LineStyle::INVISIBLE ? "invisible" : "dashed";
}

// A label is drawn with the text pen whatever pen is current, and the
// readers leave the current pen differently there (binary TEXT keeps it,
// clear text selects the text pen): `withPen` leaves it out for labels.
std::string StateText(const lm2d::DrawingData& d, const lm2d::DrawState& s, bool withPen) {
    std::string out = (withPen ? "pen " + std::to_string(s.CurrentPen) : std::string("text pen")) + " [";
    for (int i = 0; i < lm2d::PenList::kPens; ++i) {
        const lm2d::Pen& pen = s.Pens.GetPen(i);
        out += (i ? " " : "") + ColourText(pen.Colour) + "/" + Num(pen.Width);
    }
    out += "] line " + LineKind(d, s.LineType) + " edge " + LineKind(d, s.EdgeType);
    out += " fill " + std::to_string(s.FillStyle) + " units " + std::to_string(s.LineWidthUnit) + "," +
           std::to_string(s.EdgeWidthUnit) + " edgevis " + std::to_string(s.EdgeVisible);
    out += " clip " + std::to_string(s.Clip);
    for (double v : s.ClipRectangle) out += " " + Num(v);
    out += " ends " + std::to_string(s.LineCap) + std::to_string(s.LineDashCap) + std::to_string(s.LineJoin) +
           std::to_string(s.EdgeCap) + std::to_string(s.EdgeDashCap) + std::to_string(s.EdgeJoin) + " mitre " +
           Num(s.MitreLimit);
    return out;
}

std::string LabelText(const lm2d::LabelRecord& l) {
    return "'" + l.Text + "' at " + Num(l.Position.x) + "," + Num(l.Position.y) + " height " + Num(l.Height) +
           " expansion " + Num(l.Expansion) + " angle " + Num(l.Angle) + " skew " + Num(l.Skew) + " path " +
           std::to_string(l.Layout.TextPath) + " align " + std::to_string(l.Layout.HorizontalAlignment) +
           std::to_string(l.Layout.VerticalAlignment) + " factor " + Num(l.Layout.ExpansionFactor) + " spacing " +
           Num(l.Layout.CharacterSpacing) + " restricted " + std::to_string(l.Layout.RestrictedType) + " font '" +
           l.Font.c_str() + "'";
}

std::string SheetText(lm2d::DrawingData& d, unsigned i);

// The drawing model as text: the metafile's facts, the background, and
// every primitive of every sheet with its state, points or label.
std::string ModelText(lm2d::DrawingData& d) {
    std::string out = "metafile '" + d.Metafile.Name + "' '" + d.Metafile.Description + "' v" +
                      std::to_string(d.Metafile.Version) + "\n";
    if (d.HasBackground) out += "background " + ColourText(d.Background) + "\n";
    for (unsigned i = 0; i < d.GetTotalDrawingSheets(); ++i)
        out += "sheet " + std::to_string(i) + "\n" + SheetText(d, i);
    return out;
}

// One sheet's primitives with their states, points or labels.
std::string SheetText(lm2d::DrawingData& d, unsigned i) {
    std::string out;
    if (lm2d::DrawingSheetData* s = d.GetDrawingSheet(i, false)) {
        lm2d::DrawingSheetData& sheet = *s;
        for (const lm2d::Primitive& p : sheet.GetPrimitives()) {
            const bool label = p.Kind == Kind::Label || p.Kind == Kind::FontLabel;
            out += std::string(lm2d::KindName(p.Kind)) + ": " + StateText(d, d.GetStates()[p.State], !label) + "\n  ";
            if (label) {
                out += LabelText(sheet.GetLabels()[p.First]);
            } else if (p.Kind == Kind::Polyline || p.Kind == Kind::DisjointPolyline || p.Kind == Kind::Polygon) {
                for (uint32_t k = 0; k < p.Count; ++k) {
                    const dg::DPoint2D& q = sheet.GetPoints()[p.First + k];
                    out += "(" + Num(q.x) + "," + Num(q.y) + ")";
                }
            } else {
                out += "record " + std::to_string(p.First) + " count " + std::to_string(p.Count);
            }
            out += "\n";
        }
    }
    return out + cgmtest::ObjectsText(d);
}

struct Twin {
    const char* Name;
    // The clear-text metafile.
    std::string Text;
    // Its binary twin.
    std::function<void(CgmWriter&)> Binary;
    // What the drawing must hold (checked on the clear-text load; the binary
    // one is the same model).
    std::function<void(lm2d::DrawingData&)> Check;
};

// A metafile of one picture: `defaults` in a defaults replacement, `body` in
// the picture body.
cgmtest::Bytes Mfdr(std::initializer_list<cgmtest::Bytes> elements) {
    cgmtest::Bytes all;
    for (const auto& e : elements) all.insert(all.end(), e.begin(), e.end());
    return all;
}

const lm2d::Primitive& First(lm2d::DrawingData& d, Kind kind) {
    static const lm2d::Primitive none{};
    for (const lm2d::Primitive& p : d.GetDrawingSheet(0, true)->GetPrimitives())
        if (p.Kind == kind) return p;
    ADD_FAILURE() << "no primitive of kind " << lm2d::KindName(kind);
    return none;
}

const lm2d::LabelRecord& FirstLabel(lm2d::DrawingData& d) {
    return d.GetDrawingSheet(0, true)->GetLabels().at(First(d, Kind::Label).First);
}

const std::vector<Twin>& Twins() {
    static const std::vector<Twin> twins = {
        {"OrientationLeansByTheUpVector",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; CHARHEIGHT 10; CHARORI 50 100 100 20; TEXT (10,10) FINAL 'A'; "
         "ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody();
             w.CharacterHeight(10).CharacterOrientation(50, 100, 100, 20).Text(10, 10, "A");
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const lm2d::LabelRecord& label = FirstLabel(d);
             EXPECT_NEAR(label.Skew, 37.87, 0.01);
             EXPECT_NEAR(label.Angle, std::atan2(20.0, 100.0), 1e-5);
         }},
        {"UpVectorAlongTheBaseLeansNot",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; CHARORI 100 20 100 20; TEXT (10,10) FINAL 'A'; ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody();
             w.CharacterOrientation(100, 20, 100, 20).Text(10, 10, "A");
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) { EXPECT_EQ(FirstLabel(d).Skew, 0.0f); }},
        {"HeightAndExpansion",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; CHARHEIGHT 24; CHAREXPAN 0.5; TEXT (10,10) FINAL 'AB'; "
         "ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody();
             w.CharacterHeight(24).CharacterExpansion(0.5).Text(10, 10, "AB");
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             EXPECT_EQ(FirstLabel(d).Height, 24.0f);
             EXPECT_EQ(FirstLabel(d).Expansion, 2.0f);
         }},
        {"DefaultsReplacementLineTypeDashes",
         "BEGMF 'o'; BEGMFDEFAULTS; LINETYPE 2; ENDMFDEFAULTS; BEGPIC 'p'; BEGPICBODY; LINE (0,0) (100,0); "
         "ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").MetafileDefaults(w.ElementBytes(5, 2, w.Make().Index(2)));
             w.BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {100, 0}});
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             EXPECT_EQ(LineKind(d, d.GetStates()[First(d, Kind::Polyline).State].LineType), "dashed");
         }},
        {"DefaultsReplacementEdgeAndFill",
         "BEGMF 'o'; BEGMFDEFAULTS; EDGEVIS ON; EDGETYPE 2; INTSTYLE HATCH; HATCHINDEX 3; ENDMFDEFAULTS; "
         "BEGPIC 'p'; BEGPICBODY; POLYGON (0,0) (100,0) (100,100); ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").MetafileDefaults(
                 Mfdr({w.ElementBytes(5, 30, w.Make().Enum(1)), w.ElementBytes(5, 27, w.Make().Index(2)),
                       w.ElementBytes(5, 22, w.Make().Enum(3)), w.ElementBytes(5, 24, w.Make().Index(3))}));
             w.BeginPicture("p").BeginPictureBody().Polygon({{0, 0}, {100, 0}, {100, 100}});
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const lm2d::DrawState& s = d.GetStates()[First(d, Kind::Polygon).State];
             EXPECT_TRUE(s.EdgeVisible);
             EXPECT_EQ(LineKind(d, s.EdgeType), "dashed");
             EXPECT_EQ(s.FillStyle, cgm::FillStyleCode(cgm::FillStyle::HatchPositiveSlope));
         }},
        {"DefaultsReplacementColourTableColoursThePens",
         "BEGMF 'o'; MAXCOLRINDEX 3; BEGMFDEFAULTS; COLRTABLE 1 255 0 0; ENDMFDEFAULTS; BEGPIC 'p'; BEGPICBODY; "
         "LINE (0,0) (100,0); ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").MaximumColourIndex(3);
             w.MetafileDefaults(w.ElementBytes(5, 34, w.Make().ColourIndex(1).Rgb(255, 0, 0)));
             w.BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {100, 0}});
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const lm2d::DrawState& s = d.GetStates()[First(d, Kind::Polyline).State];
             EXPECT_EQ(ColourText(s.Pens.GetPen(0).Colour), ColourText(dg::Color(1, 0, 0, 1)));
         }},
        {"DefaultsReplacementControls",
         "BEGMF 'o'; BEGMFDEFAULTS; CLIPRECT (10,10) (50,50); CLIP OFF; LINECAP 2 1; LINEJOIN 3; MITRELIMIT 4; "
         "ENDMFDEFAULTS; BEGPIC 'p'; BEGPICBODY; LINE (0,0) (100,0); ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").MetafileDefaults(
                 Mfdr({w.ElementBytes(3, 5, w.Make().Points({{10, 10}, {50, 50}})),
                       w.ElementBytes(3, 6, w.Make().Enum(0)), w.ElementBytes(5, 37, w.Make().Index(2).Index(1)),
                       w.ElementBytes(5, 38, w.Make().Index(3)), w.ElementBytes(3, 19, w.Make().Real(4))}));
             w.BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {100, 0}});
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const lm2d::DrawState& s = d.GetStates()[First(d, Kind::Polyline).State];
             EXPECT_FALSE(s.Clip);
             EXPECT_EQ(s.ClipRectangle[2], 50.0);
             EXPECT_EQ(s.LineCap, 2);
             EXPECT_EQ(s.LineJoin, 3);
             EXPECT_EQ(s.MitreLimit, 4.0f);
         }},
        {"BodyControlsAndBackground",
         "BEGMF 'o'; BEGPIC 'p'; BACKCOLR 0 0 255; BEGPICBODY; CLIPRECT (0,0) (20,30); EDGECAP 3 2; EDGEJOIN 2; "
         "EDGEVIS ON; POLYGON (0,0) (100,0) (100,100); ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BackgroundColour(0, 0, 255).BeginPictureBody();
             w.ClipRectangle(0, 0, 20, 30).EdgeCap(3, 2).EdgeJoin(2).EdgeVisibility(1);
             w.Polygon({{0, 0}, {100, 0}, {100, 100}});
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             EXPECT_TRUE(d.HasBackground);
             const lm2d::DrawState& s = d.GetStates()[First(d, Kind::Polygon).State];
             EXPECT_EQ(s.EdgeCap, 3);
             EXPECT_EQ(s.EdgeDashCap, 2);
             EXPECT_EQ(s.ClipRectangle[3], 30.0);
         }},
        {"MetafileFacts",
         "BEGMF 'lumora sample: twin'; MFVERSION 3; MFDESC 'made by hand'; BEGPIC 'p'; BEGPICBODY; "
         "LINE (0,0) (1,1); ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("lumora sample: twin").MetafileVersion(3);
             w.Element(1, 2, w.Make().String("made by hand"));
             w.BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {1, 1}});
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             EXPECT_EQ(d.Metafile.Name, "lumora sample: twin");
             EXPECT_EQ(d.Metafile.Description, "made by hand");
             EXPECT_EQ(d.Metafile.Version, 3);
         }},
        {"AnArcAfterAFigureKeepsItsPen",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; BEGFIGURE; LINE (0,0) (10,0) (10,10); ENDFIGURE; "
         "ARCCTR (50,50) (10,0) (0,10) 10; ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody();
             w.BeginFigure().Polyline({{0, 0}, {10, 0}, {10, 10}}).EndFigure();
             w.ArcCentre(50, 50, 10, 0, 0, 10, 10);
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             EXPECT_EQ(d.GetStates()[First(d, Kind::Region).State].CurrentPen, cgm::PenIndex(cgm::Pen::Fill));
             EXPECT_EQ(d.GetStates()[First(d, Kind::CircularArc).State].CurrentPen, cgm::PenIndex(cgm::Pen::Line));
         }},
        {"UndefinedLineType64DrawsSolid",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; LINETYPE 64; LINE (0,0) (100,0); ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody().LineType(64).Polyline({{0, 0}, {100, 0}});
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             // Clear text keeps the type as written.
             EXPECT_EQ(d.GetStates()[First(d, Kind::Polyline).State].LineType, 64);
         }},
        {"DefinedPatternIsNotAPositiveType",
         "BEGMF 'o'; BEGPIC 'p'; LINEEDGETYPEDEF -1 0 4 2; BEGPICBODY; LINETYPE -1; LINE (0,0) (100,0); "
         "LINETYPE 64; LINE (0,10) (100,10); ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").LineAndEdgeTypeDefinition(-1, 0, false, {4, 2});
             w.BeginPictureBody().LineType(-1).Polyline({{0, 0}, {100, 0}});
             w.LineType(64).Polyline({{0, 10}, {100, 10}});
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const auto& primitives = d.GetDrawingSheet(0, true)->GetPrimitives();
             ASSERT_EQ(primitives.size(), 2u);
             EXPECT_EQ(LineKind(d, d.GetStates()[primitives[0].State].LineType), "dashed");
             EXPECT_EQ(LineKind(d, d.GetStates()[primitives[1].State].LineType), "solid");
         }},
        {"ParabolicArcIsTheCurveOfItsTangents",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; PARABARC (40,60) (0,0) (80,0); ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody();
             w.Element(4, 23, w.Make().Points({{40, 60}, {0, 0}, {80, 0}}));
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const lm2d::Primitive& curve = First(d, Kind::Polyline);
             const auto& pool = d.GetDrawingSheet(0, true)->GetPoints();
             ASSERT_GE(curve.Count, 3u);
             const dg::DPoint2D first = pool[curve.First], last = pool[curve.First + curve.Count - 1];
             EXPECT_EQ(first.x, 0.0);
             EXPECT_EQ(last.x, 80.0);
             // The vertex of the parabola: half way to the tangents' meeting point.
             double top = 0.0;
             for (uint32_t k = 0; k < curve.Count; ++k) top = std::max(top, pool[curve.First + k].y);
             EXPECT_NEAR(top, 30.0, 0.1);
         }},
        {"BasicRestrictedTextKeepsItsSize",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; CHARHEIGHT 5; RESTRTEXT 100 20 (10,10) FINAL 'AB'; RESTRTEXTTYPE 2; "
         "RESTRTEXT 100 20 (10,40) FINAL 'AB'; ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody().CharacterHeight(5);
             w.RestrictedText(100, 20, 10, 10, "AB");
             w.Element(5, 42, w.Make().Index(2)).RestrictedText(100, 20, 10, 40, "AB");
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const auto& labels = d.GetDrawingSheet(0, true)->GetLabels();
             ASSERT_EQ(labels.size(), 2u);
             EXPECT_EQ(labels[0].Height, 5.0f);  // basic: fits at its own size
             EXPECT_EQ(labels[0].Expansion, 1.0f);
             EXPECT_EQ(labels[1].Height, 20.0f);  // boxed-cap: fills the box
             EXPECT_EQ(labels[1].Expansion, 0.4f);
         }},
        {"DefaultTableIndexZeroIsTheBackground",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; CELLARRAY (0,0) (20,10) (20,0) 2 1 8 0 1; ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody();
             w.Element(4, 9,
                       w.Make()
                           .Points({{0, 0}, {20, 10}, {20, 0}})
                           .Integer(2)
                           .Integer(1)
                           .Integer(8)
                           .Enum(1)
                           .Int(0, 8)
                           .Int(1, 8));
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const auto& bitmaps = d.GetDrawingSheet(0, true)->GetBitmaps();
             ASSERT_EQ(bitmaps.size(), 1u);
             const unsigned char* pixels = bitmaps[0].Block.get() + 54;  // BGR, one row
             EXPECT_EQ((std::vector<int>{pixels[0], pixels[1], pixels[2]}), (std::vector<int>{255, 255, 255}));
             EXPECT_EQ((std::vector<int>{pixels[3], pixels[4], pixels[5]}), (std::vector<int>{0, 0, 0}));
         }},
        {"ApplicationStructuresNestedWithTheirAttributes",
         "BEGMF 'o'; BEGPIC 'p'; BEGPICBODY; LINE (0,0) (10,0); BEGAPS 'L1' 'layer' STLIST; "
         "APSATTR 'layername' 14 1 'Parts'; BEGAPSBODY; BEGAPS 'hot1' 'grobject' STLIST; APSATTR 'name' 14 1 '2'; "
         "APSATTR 'region' 11 1 3 16 6 0 0 10 0 10 10; APSATTR 'linkuri' 14 3 'parts.html#row2' 'Part 2' '_blank'; "
         "APSATTR 'screentip' 14 1 'Bolt'; APSATTR 'visibility' 5 1 0; APSATTR 'partno' 14 1 'B-7'; BEGAPSBODY; "
         "TEXT (5,5) FINAL '2'; ENDAPS; LINE (0,0) (0,10); ENDAPS; ENDPIC; ENDMF;",
         [](CgmWriter& w) {
             w.BeginMetafile("o").BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {10, 0}});
             w.BeginStructure("L1", "layer").StructureAttribute("layername", w.StringMember({"Parts"}));
             w.BeginStructureBody().BeginStructure("hot1", "grobject");
             w.StructureAttribute("name", w.StringMember({"2"}));
             w.StructureAttribute("region", Mfdr({w.IndexMember(3), w.VdcMember({0, 0, 10, 0, 10, 10})}));
             w.StructureAttribute("linkuri", w.StringMember({"parts.html#row2", "Part 2", "_blank"}));
             w.StructureAttribute("screentip", w.StringMember({"Bolt"}));
             w.StructureAttribute("visibility", w.EnumMember(0));
             w.StructureAttribute("partno", w.StringMember({"B-7"}));
             w.BeginStructureBody().Text(5, 5, "2").EndStructure().Polyline({{0, 0}, {0, 10}}).EndStructure();
             w.EndPicture().EndMetafile();
         },
         [](lm2d::DrawingData& d) {
             const auto& objects = d.GetDrawingSheet(0, true)->GetObjects();
             ASSERT_EQ(objects.size(), 2u);
             EXPECT_EQ(cgmtest::ObjectLine(objects[0]), "object 'L1' layer parent -1 prims [1,3) layername 'Parts'");
             EXPECT_EQ(cgmtest::ObjectLine(objects[1]),
                       "object 'hot1' grobject parent 0 prims [1,2) name '2' screentip 'Bolt' region 3 (0.000,0.000) "
                       "(10.000,0.000) (10.000,10.000) link 'parts.html#row2' 'Part 2' '_blank' visibility 0 "
                       "other partno='B-7'");
         }},
    };
    return twins;
}

// Every picture starts from the defaults. Each row sets one attribute or
// control in the first picture (in its descriptor or its body) and, for the
// second run, gives it a value in a METAFILE DEFAULTS REPLACEMENT. Both
// pictures draw the same probe; the second picture must draw it as a file
// that never set the attribute draws its first.
struct PictureStartRow {
    const char* Name;
    bool InDescriptor;  // the setting stands in the picture descriptor
    const char* Set;    // clear text
    std::function<void(CgmWriter&)> SetBinary;
    const char* Default;  // clear text in the defaults replacement; null: none
    std::function<cgmtest::Bytes(CgmWriter&)> DefaultBinary;
};

const std::vector<PictureStartRow>& PictureStartRows() {
    using W = CgmWriter;
    static const std::vector<PictureStartRow> rows = {
        {"LineType", false, "LINETYPE 2;", [](W& w) { w.LineType(2); }, "LINETYPE 4;",
         [](W& w) { return w.ElementBytes(5, 2, w.Make().Index(4)); }},
        {"LineWidth", false, "LINEWIDTH 3;", [](W& w) { w.LineWidth(3); }, "LINEWIDTH 2;",
         [](W& w) { return w.ElementBytes(5, 3, w.Make().Real(2)); }},
        // Entry 0 of the default table is white, every other entry black.
        {"LineColour", false, "LINECOLR 0;", [](W& w) { w.LineColour(0); }, "LINECOLR 0;",
         [](W& w) { return w.ElementBytes(5, 4, w.Make().ColourIndex(0)); }},
        {"MarkerTypeSizeColour", false, "MARKERTYPE 4; MARKERSIZE 3; MARKERCOLR 2;",
         [](W& w) { w.Element(5, 6, w.Make().Index(4)).Element(5, 7, w.Make().Real(3)).MarkerColour(2); },
         "MARKERTYPE 2; MARKERSIZE 2; MARKERCOLR 3;",
         [](W& w) {
             return Mfdr({w.ElementBytes(5, 6, w.Make().Index(2)), w.ElementBytes(5, 7, w.Make().Real(2)),
                          w.ElementBytes(5, 8, w.Make().ColourIndex(3))});
         }},
        {"EdgeVisibilityTypeWidthColour", false, "EDGEVIS ON; EDGETYPE 2; EDGEWIDTH 3; EDGECOLR 2;",
         [](W& w) { w.EdgeVisibility(1).EdgeType(2).EdgeWidth(3).EdgeColour(2); },
         "EDGEVIS ON; EDGETYPE 3; EDGEWIDTH 2; EDGECOLR 3;",
         [](W& w) {
             return Mfdr({w.ElementBytes(5, 30, w.Make().Enum(1)), w.ElementBytes(5, 27, w.Make().Index(3)),
                          w.ElementBytes(5, 28, w.Make().Real(2)), w.ElementBytes(5, 29, w.Make().ColourIndex(3))});
         }},
        {"InteriorStyleHatchFillColour", false, "INTSTYLE HATCH; HATCHINDEX 4; FILLCOLR 2;",
         [](W& w) { w.InteriorStyle(3).HatchIndex(4).FillColour(2); }, "INTSTYLE SOLID;",
         [](W& w) { return w.ElementBytes(5, 22, w.Make().Enum(1)); }},
        {"TextAttributes", false,
         "TEXTCOLR 2; CHARHEIGHT 7; CHARORI 0 1 1 1; CHAREXPAN 0.5; CHARSPACE 0.2; TEXTALIGN CTR HALF 0 0; "
         "TEXTPATH LEFT; TEXTFONTINDEX 2; RESTRTEXTTYPE 2;",
         [](W& w) {
             w.TextColour(2).CharacterHeight(7).CharacterOrientation(0, 1, 1, 1).CharacterExpansion(0.5);
             w.Element(5, 13, w.Make().Real(0.2)).TextAlignment(2, 3).TextPath(1).TextFontIndex(2);
             w.Element(5, 42, w.Make().Index(2));
         },
         nullptr, nullptr},
        {"ColourTable", false, "COLRTABLE 1 255 0 0;",
         [](W& w) {
             w.ColourTable(1, {{255, 0, 0}});
         },
         "COLRTABLE 1 0 0 255;", [](W& w) { return w.ElementBytes(5, 34, w.Make().ColourIndex(1).Rgb(0, 0, 255)); }},
        {"ClipRectangleAndIndicator", false, "CLIPRECT (0,0) (20,20); CLIP OFF;",
         [](W& w) { w.ClipRectangle(0, 0, 20, 20).ClipIndicator(0); }, "CLIPRECT (5,5) (30,30);",
         [](W& w) {
             return w.ElementBytes(3, 5, w.Make().Points({{5, 5}, {30, 30}}));
         }},
        {"LineEnds", false, "LINECAP 3 2; LINEJOIN 3; MITRELIMIT 5;",
         [](W& w) { w.LineCap(3, 2).LineJoin(3).MitreLimit(5); }, "LINECAP 2 1;",
         [](W& w) { return w.ElementBytes(5, 37, w.Make().Index(2).Index(1)); }},
        {"WidthModes", true, "LINEWIDTHMODE ABS; EDGEWIDTHMODE ABS;", [](W& w) { w.LineWidthMode(0).EdgeWidthMode(0); },
         "LINEWIDTHMODE ABS;", [](W& w) { return w.ElementBytes(2, 3, w.Make().Enum(0)); }},
        {"VdcExtent", true, "VDCEXT (0,0) (200,100);", [](W& w) { w.VdcExtent(0, 0, 200, 100); },
         "VDCEXT (0,0) (400,400);",
         [](W& w) {
             return w.ElementBytes(2, 6, w.Make().Points({{0, 0}, {400, 400}}));
         }},
        {"ScalingMode", true, "SCALEMODE METRIC 0.5;", [](W& w) { w.ScalingMode(1, 0.5); }, "SCALEMODE METRIC 0.25;",
         [](W& w) { return w.ElementBytes(2, 1, w.Make().Enum(1).Float32(0.25)); }},
    };
    return rows;
}

// Both pictures draw a line, a polygon, a label, a restricted label and a marker.
const char kProbeText[] =
    "LINE (10,10) (90,10); POLYGON (10,20) (90,20) (50,80); TEXT (10,90) FINAL 'A'; "
    "RESTRTEXT 40 10 (10,95) FINAL 'AB'; MARKER (50,50);";
void ProbeBinary(CgmWriter& w) {
    w.Polyline({{10, 10}, {90, 10}}).Polygon({{10, 20}, {90, 20}, {50, 80}}).Text(10, 90, "A");
    w.RestrictedText(40, 10, 10, 95, "AB").Polymarker({{50, 50}});
}

// A metafile of two pictures that both draw the probe; `set` in the first.
struct PictureStartFile {
    std::string Text;
    cgmtest::Bytes Binary;
};

PictureStartFile MakePictureStartFile(const PictureStartRow& row, bool set, bool defaults) {
    PictureStartFile f;
    std::string desc = set && row.InDescriptor ? std::string(row.Set) + " " : "";
    std::string body = set && !row.InDescriptor ? std::string(row.Set) + " " : "";
    f.Text = "BEGMF 'o'; MAXCOLRINDEX 7; FONTLIST 'Times' 'Courier'; ";
    if (defaults) f.Text += std::string("BEGMFDEFAULTS; ") + row.Default + " ENDMFDEFAULTS; ";
    f.Text += "BEGPIC 'one'; " + desc + "BEGPICBODY; " + body + kProbeText + " ENDPIC; ";
    f.Text += std::string("BEGPIC 'two'; BEGPICBODY; ") + kProbeText + " ENDPIC; ENDMF;";

    CgmWriter w;
    w.BeginMetafile("o").MaximumColourIndex(7).FontList({"Times", "Courier"});
    if (defaults) w.MetafileDefaults(row.DefaultBinary(w));
    w.BeginPicture("one");
    if (set && row.InDescriptor) row.SetBinary(w);
    w.BeginPictureBody();
    if (set && !row.InDescriptor) row.SetBinary(w);
    ProbeBinary(w);
    w.EndPicture().BeginPicture("two").BeginPictureBody();
    ProbeBinary(w);
    w.EndPicture().EndMetafile();
    f.Binary = w.Data();
    return f;
}

class PictureStart : public ::testing::TestWithParam<size_t> {};

TEST_P(PictureStart, EveryPictureStartsFromTheDefaults) {
    const PictureStartRow& row = PictureStartRows()[GetParam()];
    for (bool defaults : {false, true}) {
        if (defaults && !row.Default) continue;
        SCOPED_TRACE(defaults ? "with a defaults replacement" : "standard defaults");
        const PictureStartFile setFile = MakePictureStartFile(row, true, defaults);
        const PictureStartFile plainFile = MakePictureStartFile(row, false, defaults);
        lm2d::DrawingDataPtr setText = cgmtest::LoadFile(setFile.Text);
        lm2d::DrawingDataPtr setBinary = cgmtest::LoadBytes(setFile.Binary);
        lm2d::DrawingDataPtr plain = cgmtest::LoadFile(plainFile.Text);
        ASSERT_EQ(setText->GetTotalDrawingSheets(), 2u);
        // The encodings agree.
        EXPECT_EQ(ModelText(*setText), ModelText(*setBinary));
        EXPECT_EQ(ModelText(*plain), ModelText(*cgmtest::LoadBytes(plainFile.Binary)));
        // The setting changed the first picture, and the second is drawn as
        // if it had never been set.
        if (!defaults) {
            EXPECT_NE(SheetText(*setText, 0), SheetText(*plain, 0));
        }
        EXPECT_EQ(SheetText(*setText, 1), SheetText(*plain, 0));
        EXPECT_EQ(SheetText(*plain, 1), SheetText(*plain, 0));
    }
    if (!row.Default) return;
    // The defaults replacement's value is what the pictures start with.
    lm2d::DrawingDataPtr standard = cgmtest::LoadFile(MakePictureStartFile(row, false, false).Text);
    lm2d::DrawingDataPtr replaced = cgmtest::LoadFile(MakePictureStartFile(row, false, true).Text);
    EXPECT_NE(SheetText(*standard, 0), SheetText(*replaced, 0));
}

INSTANTIATE_TEST_SUITE_P(Rows, PictureStart, ::testing::Range<size_t>(0, PictureStartRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return PictureStartRows()[info.param].Name;
                         });

class TwinEncodings : public ::testing::TestWithParam<size_t> {};

TEST_P(TwinEncodings, LoadTheSameModel) {
    const Twin& twin = Twins()[GetParam()];
    CgmWriter w;
    twin.Binary(w);
    lm2d::DrawingDataPtr binary = cgmtest::LoadBytes(w.Data());
    lm2d::DrawingDataPtr text = cgmtest::LoadFile(twin.Text);
    EXPECT_EQ(text->Metafile.Encoding, "clear text");
    EXPECT_EQ(binary->Metafile.Encoding, "binary");
    EXPECT_EQ(ModelText(*text), ModelText(*binary));
    twin.Check(*text);
}

INSTANTIATE_TEST_SUITE_P(Rows, TwinEncodings, ::testing::Range<size_t>(0, Twins().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Twins()[info.param].Name; });

}  // namespace
