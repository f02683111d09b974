// Text from a file to the page: labels read by both readers and drawn by the
// renderer, probed on the ink box they leave. A label's width is the face's
// natural width, its ink sits where its alignment puts it against the
// reference point, spacing moves its characters apart, restricted text fits
// its box, and up and down paths stack characters without overlap.

#include "FontResolver.h"
#include "RenderTestSupport.h"
#include "cli/JsonWriter.h"

#include "support/CgmWriter.h"
#include "support/WholeLoad.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace rendertest {
namespace {

constexpr double kHeight = 40.0;  // CHARHEIGHT of every test file
constexpr double kX = 500.0, kY = 500.0;

// A clear-text file of one picture on 0..1000 holding `body` after a text
// height of kHeight in Helvetica; two zero-length segments fix the page.
std::string ClearText(const std::string& body) {
    return "BEGMF 't'; MFVERSION 1; FONTLIST 'Helvetica'; BEGPIC 'p'; VDCEXT 0 0 1000 1000; BEGPICBODY;\n"
           "DISJTLINE 0 0 0 0 1000 1000 1000 1000; TEXTFONTINDEX 1; CHARHEIGHT 40;\n" +
           body + "\nENDPIC; ENDMF;\n";
}

Scene Loaded(const lm2d::DrawingDataPtr& drawing) {
    Scene s;
    s.Drawing = drawing;
    s.Sheet = drawing->GetDrawingSheet(0, false);
    return s;
}

// The ink box, in drawing units, of what lies inside `window`.
struct Ink {
    bool Any = false;
    double Left = 0, Right = 0, Bottom = 0, Top = 0;
    double Width() const { return Right - Left; }
    double CentreX() const { return (Left + Right) / 2; }
};
Ink InkIn(const Picture& p, double x0, double y0, double x1, double y1) {
    Ink ink;
    int minX = p.Width, maxX = -1, minY = p.Height, maxY = -1;
    for (int y = std::max(0, int(p.Page.Y(y1))); y <= std::min(p.Height - 1, int(p.Page.Y(y0))); ++y)
        for (int x = std::max(0, int(p.Page.X(x0))); x <= std::min(p.Width - 1, int(p.Page.X(x1))); ++x)
            if (!p.Pixel(x, y).White()) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) return ink;
    ink.Any = true;
    auto dx = [&](double px) { return (px - p.Page.OffsetX) / p.Page.Scale + p.Page.Extent.Min.x; };
    auto dy = [&](double py) { return p.Page.Extent.Max.y - (py - p.Page.OffsetY) / p.Page.Scale; };
    ink.Left = dx(minX);
    ink.Right = dx(maxX + 1);
    ink.Top = dy(minY);
    ink.Bottom = dy(maxY + 1);
    return ink;
}
Ink AllInk(const Picture& p) { return InkIn(p, 5, 5, 995, 995); }

// What the face measures: capital height, ascent and descent at size 1,
// and the ink width of a text at a capital height of kHeight.
struct Metrics {
    double Cap = 0, Ascent = 0, Descent = 0;
    double Em() const { return kHeight / Cap; }
};
Metrics HelveticaMetrics() {
    lmrender::FontResolver fonts;
    const auto& face = fonts.Get("Helvetica");
    return {face.CapHeight, face.Ascent, face.Descent};
}
double NaturalInkWidth(const std::string& text) {
    lmrender::FontResolver fonts;
    const auto& face = fonts.Get("Helvetica");
    PangoLayout* layout = pango_layout_new(fonts.Context());
    pango_layout_set_font_description(layout, face.Description);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    g_object_unref(layout);
    return ink.width / double(PANGO_SCALE) / lmrender::kReferenceFontSize * kHeight / face.CapHeight;
}

TEST(TextLayout, CentredTextIsCentredOnItsPointAtTheFacesNaturalWidth) {
    const std::string text = "Hello World 320";
    Picture p(Loaded(cgmtest::LoadFile(ClearText("TEXTALIGN ctr base 0 0; TEXT 500 500 final '" + text + "';"))), 1000);
    Ink ink = AllInk(p);
    ASSERT_TRUE(ink.Any);
    const double natural = NaturalInkWidth(text);
    EXPECT_NEAR(ink.CentreX(), kX, 0.05 * ink.Width());
    EXPECT_NEAR(ink.Width(), natural, 0.03 * natural + 2);
    EXPECT_LT(ink.Width(), 0.75 * text.size() * kHeight);  // not characters x height
    EXPECT_NEAR(ink.Bottom, kY, 3.0);                      // on its baseline (round glyphs overshoot it)
}

TEST(TextLayout, EveryAlignmentPutsTheInkWhereItsNameSays) {
    const Metrics m = HelveticaMetrics();
    const double em = m.Em();
    // "HHH": capitals only, so the ink spans base to cap exactly.
    const struct {
        const char* Align;
        double Left, Top;  // where the ink's left and top edges belong
    } cases[] = {
        {"left base 0 0", kX, kY + kHeight},
        {"left cap 0 0", kX, kY},
        {"left half 0 0", kX, kY + kHeight / 2},
        {"left top 0 0", kX, kY - (m.Ascent * em - kHeight)},
        {"left bottom 0 0", kX, kY + m.Descent * em + kHeight},
        {"normhoriz normvert 0 0", kX, kY + kHeight},
        {"conthoriz contvert 0 0.5", kX, kY + kHeight - (m.Ascent + m.Descent) * em / 2 + m.Descent * em},
    };
    double width = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Align);
        Picture p(
            Loaded(cgmtest::LoadFile(ClearText(std::string("TEXTALIGN ") + c.Align + "; TEXT 500 500 final 'HHH';"))),
            1000);
        Ink ink = AllInk(p);
        ASSERT_TRUE(ink.Any);
        // H has a small side bearing.
        EXPECT_NEAR(ink.Left, c.Left + 0.08 * em, 0.06 * em);
        EXPECT_NEAR(ink.Top, c.Top, 2.0);
        EXPECT_NEAR(ink.Top - ink.Bottom, kHeight, 2.0);
        width = ink.Width();
    }
    // Centre and right by the same width.
    for (const char* align : {"ctr", "right"}) {
        SCOPED_TRACE(align);
        Picture p(Loaded(cgmtest::LoadFile(
                      ClearText(std::string("TEXTALIGN ") + align + " base 0 0; TEXT 500 500 final 'HHH';"))),
                  1000);
        Ink ink = AllInk(p);
        EXPECT_NEAR(ink.Width(), width, 2.0);
        if (std::string(align) == "ctr")
            EXPECT_NEAR(ink.CentreX(), kX, 0.05 * width);
        else
            EXPECT_NEAR(ink.Right, kX - 0.08 * em, 0.06 * em);
    }
}

TEST(TextLayout, SpacingWidensALabelByItsFractionOfTheHeightPerGap) {
    double widths[3];
    const double spacing[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        Picture p(Loaded(cgmtest::LoadFile(
                      ClearText("CHARSPACE " + std::to_string(spacing[i]) + "; TEXT 100 500 final 'NCAR';"))),
                  1000);
        Ink ink = AllInk(p);
        ASSERT_TRUE(ink.Any);
        widths[i] = ink.Width();
    }
    // Three gaps between four characters.
    EXPECT_NEAR(widths[1] - widths[0], 3 * 0.5 * kHeight, 3.0);
    EXPECT_NEAR(widths[2] - widths[0], 3 * 1.0 * kHeight, 3.0);
}

TEST(TextLayout, ExpansionWidensTheGlyphs) {
    Picture narrow(Loaded(cgmtest::LoadFile(ClearText("TEXT 100 500 final 'NCAR Graphics';"))), 1000);
    Picture wide(Loaded(cgmtest::LoadFile(ClearText("CHAREXPAN 2.0; TEXT 100 500 final 'NCAR Graphics';"))), 1000);
    Ink a = AllInk(narrow), b = AllInk(wide);
    EXPECT_NEAR(b.Width() / a.Width(), 2.0, 0.05);
    EXPECT_NEAR(b.Top - b.Bottom, a.Top - a.Bottom, 1.0);
}

TEST(TextLayout, RestrictedTextShrinksIntoItsBoxAndIsNeverStretched) {
    const std::string text = "restricted text";
    const double natural = NaturalInkWidth(text);
    const struct {
        const char* Name;
        double BoxWidth;
        const char* Type;
        double Width;  // of the ink
    } cases[] = {
        {"basic, box half the width", natural / 2, "1", natural / 2},
        {"boxed cap, box half the width", natural / 2, "2", natural / 2},
        {"box twice the width", natural * 2, "2", natural},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string body = std::string("RESTRTEXTTYPE ") + c.Type + "; TEXTALIGN ctr half 0 0; RESTRTEXT " +
                                 std::to_string(c.BoxWidth) + " 40 500 500 final '" + text + "';";
        Picture p(Loaded(cgmtest::LoadFile(ClearText(body))), 1000);
        Ink ink = AllInk(p);
        ASSERT_TRUE(ink.Any);
        EXPECT_NEAR(ink.Width(), c.Width, 0.04 * c.Width + 2);
        EXPECT_LE(ink.Width(), c.BoxWidth + 2);
        EXPECT_NEAR(ink.CentreX(), kX, 0.05 * ink.Width());
        EXPECT_LE(ink.Top, kY + kHeight / 2 + 2);  // no taller than its box
    }
    // The isotropic types shrink both ways alike.
    Picture p(Loaded(cgmtest::LoadFile(ClearText("RESTRTEXTTYPE 4; TEXTALIGN left base 0 0; RESTRTEXT " +
                                                 std::to_string(natural / 2) + " 40 500 500 final 'HHH HHH';"))),
              1000);
    Ink ink = AllInk(p);
    EXPECT_NEAR(ink.Top - ink.Bottom, kHeight * natural / 2 / NaturalInkWidth("HHH HHH"), 2.0);
}

// Rows of a column that hold ink, as runs from the top.
std::vector<std::pair<double, double>> InkRuns(const Picture& p) {
    std::vector<std::pair<double, double>> runs;
    bool in = false;
    for (double y = 995; y > 5; y -= 0.5) {
        bool ink = false;
        for (double x = kX - 40; x <= kX + 40 && !ink; x += 0.5) ink = !p.At(x, y).White();
        if (ink && !in) runs.push_back({y, y});
        if (ink) runs.back().second = y;
        in = ink;
    }
    return runs;
}

TEST(TextLayout, UpAndDownPathsStackCharactersOneLineApart) {
    const Metrics m = HelveticaMetrics();
    const double line = (m.Ascent + m.Descent) * m.Em();
    for (const char* path : {"up", "down"}) {
        SCOPED_TRACE(path);
        Picture p(
            Loaded(cgmtest::LoadFile(ClearText(std::string("TEXTPATH ") + path + "; TEXT 500 500 final 'HHHH';"))),
            1000);
        auto runs = InkRuns(p);
        ASSERT_EQ(runs.size(), 4u);  // four characters, none touching the next
        for (size_t i = 0; i + 1 < runs.size(); ++i) {
            EXPECT_NEAR(runs[i].first - runs[i + 1].first, line, 2.0);
            EXPECT_NEAR(runs[i].first - runs[i].second, kHeight, 2.0);
        }
        // Centred on the point's x; up starts on the point's baseline, down
        // hangs from the point by its top line.
        Ink ink = AllInk(p);
        EXPECT_NEAR(ink.CentreX(), kX, 2.0);
        if (std::string(path) == "up")
            EXPECT_NEAR(runs.back().second, kY, 2.0);
        else
            EXPECT_NEAR(runs.front().first, kY - (m.Ascent * m.Em() - kHeight), 2.0);
    }
}

TEST(TextLayout, LeftPathRunsTheCharactersLeftwardsFromThePoint) {
    Picture right(Loaded(cgmtest::LoadFile(ClearText("TEXT 500 500 final 'Hello';"))), 1000);
    Picture left(Loaded(cgmtest::LoadFile(ClearText("TEXTPATH left; TEXT 500 500 final 'Hello';"))), 1000);
    Ink r = AllInk(right), l = AllInk(left);
    // "H" first either way: its side bearing from the point, on the right
    // of it for path right and on the left for path left.
    const double bearing = 0.12 * HelveticaMetrics().Em();
    EXPECT_GT(r.Left, kX);
    EXPECT_LT(r.Left, kX + bearing);
    EXPECT_LT(l.Right, kX);
    EXPECT_NEAR(kX - l.Right, r.Left - kX, 1.0);
    EXPECT_NEAR(l.Width(), r.Width(), 3.0);
}

TEST(TextLayout, PageHoldsTheInkNotAnEstimate) {
    // A lone label: the page is its ink box plus the margin.
    auto drawing = cgmtest::LoadFile(
        "BEGMF 't'; FONTLIST 'Helvetica'; BEGPIC 'p'; VDCEXT 0 0 1000 1000; BEGPICBODY;"
        "TEXTFONTINDEX 1; CHARHEIGHT 40; TEXTALIGN ctr half 0 0; TEXT 500 500 final 'HI THERE';"
        "ENDPIC; ENDMF;");
    dg::DBox2D box = lmrender::SheetExtent(*drawing->GetDrawingSheet(0, false));
    const double natural = NaturalInkWidth("HI THERE");
    EXPECT_NEAR(box.Max.x - box.Min.x, natural, 0.03 * natural + 1);
    EXPECT_NEAR((box.Max.x + box.Min.x) / 2, kX, 0.05 * natural);
    EXPECT_NEAR(box.Max.y - box.Min.y, kHeight, 1.0);  // capitals only
    EXPECT_NEAR((box.Max.y + box.Min.y) / 2, kY, 1.0);
}

TEST(TextLayout, AbsurdLayoutValuesStayNearThePoint) {
    // What a hostile file can put in the layout: the page stays about the
    // label, drawing ends, and a label with no usable box still shows.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* Name;
        lm2d::TextLayout Layout;
    } cases[] = {
        {"continuous far away",
         [] {
             lm2d::TextLayout t;
             t.HorizontalAlignment = lm2d::TextLayout::HContinuous;
             t.VerticalAlignment = lm2d::TextLayout::VContinuous;
             t.ContinuousHorizontal = 1e30f;
             t.ContinuousVertical = -1e30f;
             return t;
         }()},
        {"spacing and expansion out of bounds",
         [&] {
             lm2d::TextLayout t;
             t.CharacterSpacing = 1e30f;
             t.ExpansionFactor = inf;
             return t;
         }()},
        {"unknown codes, broken box",
         [&] {
             lm2d::TextLayout t;
             t.HorizontalAlignment = 200;
             t.VerticalAlignment = 99;
             t.TextPath = 7;
             t.RestrictedType = 9;
             t.RestrictedWidth = nan;
             t.RestrictedHeight = -5;
             return t;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene s;
        s.D().CurrentPen = 3;
        s.D().SetLabel("HHH");
        s.D().CharacterHeight = 10;
        s.D().LabelLayout = c.Layout;
        s.D().LabelLayout.Reference = {50, 50};
        s.Sheet->AddLabel();
        dg::DBox2D box = lmrender::SheetExtent(*s.Sheet);
        ASSERT_FALSE(box.Empty);
        EXPECT_LT(std::max(std::fabs(box.Min.x - 50), std::fabs(box.Max.x - 50)), 1e6);
        EXPECT_LT(std::max(std::fabs(box.Min.y - 50), std::fabs(box.Max.y - 50)), 1e6);
        Picture p(s, 200);
        EXPECT_TRUE(p.Ok);
    }
}

// The same text elements in the binary encoding.
cgmtest::Bytes BinaryText() {
    cgmtest::CgmWriter w;
    w.BeginMetafile().FontList({"Helvetica"}).BeginPicture().VdcExtent(0, 0, 1000, 1000).BeginPictureBody();
    w.Element(5, 10, w.Make().Index(1));                                                 // TEXT FONT INDEX
    w.Element(5, 15, w.Make().Vdc(40));                                                  // CHARACTER HEIGHT
    w.Element(5, 18, w.Make().Enum(2).Enum(3).Real(0).Real(0));                          // TEXT ALIGNMENT ctr half
    w.Element(5, 13, w.Make().Real(0.25));                                               // CHARACTER SPACING
    w.Element(5, 12, w.Make().Real(1.5));                                                // CHARACTER EXPANSION FACTOR
    w.Element(4, 4, w.Make().Point(500, 500).Enum(1).String("centred"));                 // TEXT
    w.Element(5, 17, w.Make().Enum(3));                                                  // TEXT PATH down
    w.Element(5, 18, w.Make().Enum(4).Enum(6).Real(0.25).Real(0.75));                    // continuous
    w.Element(4, 4, w.Make().Point(200, 800).Enum(1).String("down"));                    // TEXT
    w.Element(5, 17, w.Make().Enum(0));                                                  // TEXT PATH right
    w.Element(5, 42, w.Make().Index(5));                                                 // RESTRICTED TEXT TYPE
    w.Element(5, 18, w.Make().Enum(3).Enum(5).Real(0).Real(0));                          // right bottom
    w.Element(4, 5, w.Make().Vdc(300).Vdc(40).Point(900, 100).Enum(1).String("boxed"));  // RESTRICTED TEXT
    w.EndPicture().EndMetafile();
    return w.Out;
}

const char* const kClearText =
    "BEGMF 't'; FONTLIST 'Helvetica'; BEGPIC 'p'; VDCEXT 0 0 1000 1000; BEGPICBODY;\n"
    "TEXTFONTINDEX 1; CHARHEIGHT 40; TEXTALIGN ctr half 0 0; CHARSPACE 0.25; CHAREXPAN 1.5;\n"
    "TEXT 500 500 final 'centred';\n"
    "TEXTPATH down; TEXTALIGN conthoriz contvert 0.25 0.75; TEXT 200 800 final 'down';\n"
    "TEXTPATH right; RESTRTEXTTYPE 5; TEXTALIGN right bottom 0 0; RESTRTEXT 300 40 900 100 final 'boxed';\n"
    "ENDPIC; ENDMF;\n";

std::string LabelsJson(const lm2d::DrawingDataPtr& drawing) {
    TempDir dir;
    std::string path = dir.File("d.json");
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_TRUE(f && lumora::WriteDrawingJson(*drawing, f));
    if (f) std::fclose(f);
    // The sheets, without the pen current when each label was added: TEXT
    // leaves it alone in binary and makes it the text pen in clear text,
    // and labels are drawn with the text pen either way. The final state
    // after the sheets differs the same way.
    std::string json = Slurp(path);
    json = json.substr(0, json.find("\"background\""));
    return std::regex_replace(json, std::regex("\"pen\":\\{[^}]*\\},"), "");
}

TEST(TextLayout, BothEncodingsGiveTheSameLabels) {
    auto binary = cgmtest::LoadBytes(BinaryText());
    auto text = cgmtest::LoadFile(kClearText);
    const auto& labels = text->GetDrawingSheet(0, false)->GetLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1].Text, "down");  // one label, whatever the path
    EXPECT_EQ(labels[1].Layout.TextPath, lm2d::TextLayout::PathDown);
    EXPECT_EQ(labels[2].Layout.RestrictedType, lm2d::TextLayout::IsotropicAll);
    EXPECT_EQ(LabelsJson(binary), LabelsJson(text));
    // And the same pictures.
    Picture a(Loaded(binary), 500), b(Loaded(text), 500);
    ASSERT_EQ(a.Width, b.Width);
    ASSERT_EQ(a.Height, b.Height);
    int differ = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) differ += a.Pixel(x, y) == b.Pixel(x, y) ? 0 : 1;
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace rendertest
