// Clipping, line type definitions, line and edge ends and corners, read by
// both encodings into the drawing state the primitives are recorded with.

#include "core/PictureControls.h"
#include "lm2d/DrawingData.h"

#include "support/CgmWriter.h"
#include "support/DrawingQueries.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cgmtest::CgmWriter;
using cgmtest::LoadBytes;
using cgmtest::LoadFile;

// Patterns defined in a metafile are looked for from this id upwards, one id for each distinct
// pattern in the order they come.
constexpr int kFirstDefined = cgm::PictureControls::kFirstDefinedLineStyle;
// The one id expected for negative line or edge types that have no usable definition in the
// current picture.
constexpr int kPrivate = cgm::PictureControls::kPrivateLineStyle;

// The state primitive `i` of sheet `sheet` was recorded with.
const lm2d::DrawState& StateOf(lm2d::DrawingData& d, size_t i, unsigned sheet = 0) {
    const auto& prims = cgmtest::SheetOf(d, sheet).GetPrimitives();
    // Static because the function returns a reference, which must outlive the call.
    static const lm2d::DrawState kNone;
    // EXPECT_LT only records the failure, and ASSERT_LT cannot be used in a function that returns
    // a value. The next line therefore repeats the bounds check and hands back a default state
    // instead of reading past the end.
    EXPECT_LT(i, prims.size());
    return i < prims.size() ? cgmtest::StateOf(d, prims[i]) : kNone;
}

// Takes the sorted rectangle: lower x, lower y, upper x, upper y. Tests that write corners in
// another order pass the sorted values here.
void ExpectClip(const lm2d::DrawState& s, double x0, double y0, double x1, double y1) {
    EXPECT_TRUE(s.Clip);
    EXPECT_DOUBLE_EQ(s.ClipRectangle[0], x0);
    EXPECT_DOUBLE_EQ(s.ClipRectangle[1], y0);
    EXPECT_DOUBLE_EQ(s.ClipRectangle[2], x1);
    EXPECT_DOUBLE_EQ(s.ClipRectangle[3], y1);
}

// A binary metafile: `descriptor` and `body` add to a picture writer after
// BEGIN PICTURE and after BEGIN PICTURE BODY.
template <class D, class B>
cgmtest::Bytes BinaryPicture(D descriptor, B body) {
    CgmWriter w;
    w.BeginMetafile().MetafileVersion(3).BeginPicture();
    // The callbacks get this same writer by reference, so their elements land in the stream
    // exactly here: descriptor elements before the body opens, drawing elements after it.
    descriptor(w);
    w.BeginPictureBody();
    body(w);
    w.EndPicture().EndMetafile();
    return w.Out;
}

// The clear text twin of BinaryPicture, with the same version and one picture, so a test can hold
// both results to the same numbers. Either part may be empty.
std::string TextPicture(const std::string& descriptor, const std::string& body) {
    return "BEGMF 'test'; MFVERSION 3; BEGPIC 'p';\n" + descriptor + "\nBEGPICBODY;\n" + body + "\nENDPIC; ENDMF;\n";
}

// ---- Clipping ------------------------------------------------------------------

TEST(ReadersClip, PicturesClipToTheirVdcExtentByDefault) {
    // The x values are given high to low. The expected clip has them sorted: 110 and 10 become 10
    // to 110, while 20 to 220 stays as written.
    auto binary = LoadBytes(BinaryPicture([](CgmWriter& w) { w.VdcExtent(110, 20, 10, 220); },
                                          [](CgmWriter& w) {
                                              w.Polyline({{0, 0}, {50, 50}});
                                          }));
    ExpectClip(StateOf(*binary, 0), 10, 20, 110, 220);
    auto text = LoadFile(TextPicture("VDCEXT 110 20 10 220;", "LINE 0 0 50 50;"));
    ExpectClip(StateOf(*text, 0), 10, 20, 110, 220);

    // Without VDC EXTENT: the integer default extent, or the real one.
    auto integer = LoadBytes(BinaryPicture([](CgmWriter&) {}, [](CgmWriter& w) { w.Polyline({{0, 0}, {5, 5}}); }));
    ExpectClip(StateOf(*integer, 0), 0, 0, 32767, 32767);
    CgmWriter w;
    // VdcType(1) matches VDCTYPE real in the text below. It stands ahead of the picture because
    // the point (0.5, 0.5) needs real coordinates.
    w.BeginMetafile().VdcType(1).BeginPicture().BeginPictureBody().Polyline({{0, 0}, {0.5, 0.5}});
    w.EndPicture().EndMetafile();
    // The loaded drawing is held by a temporary that lasts until the end of this statement. That
    // is enough here; to use the state later, keep the result of LoadBytes in a variable, as the
    // tests above do.
    ExpectClip(StateOf(*LoadBytes(w.Out), 0), 0, 0, 1, 1);
    ExpectClip(StateOf(*LoadFile("BEGMF 'r'; VDCTYPE real; BEGPIC 'p'; BEGPICBODY; LINE 0 0 .5 .5; ENDPIC; ENDMF;"), 0),
               0, 0, 1, 1);
}

TEST(ReadersClip, ClipRectangleIsScaledLikePointsAndIndicatorTurnsItOff) {
    // Metric scaling 0.5 after the extent; the rectangle's corners in the
    // wrong order; then clipping off; the next picture starts afresh.
    CgmWriter w;
    w.BeginMetafile().MetafileVersion(3);
    // Mode 1 is metric scaling, so one VDC unit is 0.5 drawing units and the extent of 1000 should
    // clip at 500.
    w.BeginPicture().VdcExtent(0, 0, 1000, 1000).ScalingMode(1, 0.5).BeginPictureBody();
    // Sorted, the corners (100, 200) and (40, 60) span 40 to 100 and 60 to 200; halved, that is 20
    // to 50 and 30 to 100. The line before the rectangle must keep the extent as its clip, since
    // each primitive holds the state it was recorded with.
    w.Polyline({{0, 0}, {1, 1}}).ClipRectangle(100, 200, 40, 60).Polyline({{0, 0}, {1, 1}});
    w.ClipIndicator(0).Polyline({{0, 0}, {1, 1}}).EndPicture();
    w.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {1, 1}}).EndPicture().EndMetafile();
    auto binary = LoadBytes(w.Out);
    auto text = LoadFile(
        "BEGMF 't'; BEGPIC 'a'; VDCEXT 0 0 1000 1000; SCALEMODE METRIC 0.5; BEGPICBODY;"
        "LINE 0 0 1 1; CLIPRECT (100, 200) (40, 60); LINE 0 0 1 1; CLIP OFF; LINE 0 0 1 1; ENDPIC;"
        "BEGPIC 'b'; BEGPICBODY; LINE 0 0 1 1; ENDPIC; ENDMF;");
    for (lm2d::DrawingData* d : {binary.Get(), text.Get()}) {
        ExpectClip(StateOf(*d, 0), 0, 0, 500, 500);
        ExpectClip(StateOf(*d, 1), 20, 30, 50, 100);
        EXPECT_FALSE(StateOf(*d, 2).Clip);
        // The second picture sets nothing, so this one check shows that the extent, the factor
        // 0.5, the clip rectangle and the switched-off indicator all ended with the first picture.
        ExpectClip(StateOf(*d, 0, 1), 0, 0, 32767, 32767);
    }
}

TEST(ReadersClip, DefaultsReplacementSetsEveryPicturesClip) {
    CgmWriter w;
    w.BeginMetafile().MetafileVersion(3);
    // Class 3, element 5 is the clip rectangle. It is built as separate bytes because the defaults
    // replacement carries whole elements as its data.
    w.MetafileDefaults(w.ElementBytes(3, 5, w.Make().Point(1, 2).Point(3, 4)));
    // The picture's own rectangle comes after its line, so the line still shows the default. Its
    // real use is for the next picture, which must go back to 1, 2, 3, 4 and not inherit 5, 6, 7,
    // 8.
    w.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {1, 1}}).ClipRectangle(5, 6, 7, 8).EndPicture();
    w.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {1, 1}}).EndPicture().EndMetafile();
    auto binary = LoadBytes(w.Out);
    auto text = LoadFile(
        "BEGMF 't'; BEGMFDEFAULTS; CLIPRECT 1 2 3 4; ENDMFDEFAULTS;"
        "BEGPIC 'a'; BEGPICBODY; LINE 0 0 1 1; CLIPRECT 5 6 7 8; ENDPIC;"
        "BEGPIC 'b'; BEGPICBODY; LINE 0 0 1 1; ENDPIC; ENDMF;");
    for (lm2d::DrawingData* d : {binary.Get(), text.Get()}) {
        ExpectClip(StateOf(*d, 0, 0), 1, 2, 3, 4);
        ExpectClip(StateOf(*d, 0, 1), 1, 2, 3, 4);
    }
    CgmWriter off;
    // Class 3, element 6 is the clip indicator and 0 is off, the same as CLIP off in the text
    // below.
    off.BeginMetafile().MetafileVersion(3).MetafileDefaults(off.ElementBytes(3, 6, off.Make().Enum(0)));
    off.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {1, 1}}).EndPicture().EndMetafile();
    EXPECT_FALSE(StateOf(*LoadBytes(off.Out), 0).Clip);
    EXPECT_FALSE(StateOf(*LoadFile("BEGMF 't'; BEGMFDEFAULTS; CLIP off; ENDMFDEFAULTS; BEGPIC 'a'; BEGPICBODY;"
                                   "LINE 0 0 1 1; ENDPIC; ENDMF;"),
                         0)
                     .Clip);
}

// ---- Line types -----------------------------------------------------------------

TEST(ReadersLineTypes, DefinedPatternsBecomeLineStylesOfTheirLength) {
    // Absolute widths and metric scaling 0.5: the repeat of 200 is 100
    // drawing units. -1 is defined, -2 is not (dashed all the same).
    auto binary = LoadBytes(BinaryPicture(
        [](CgmWriter& w) {
            // The arguments are the type, the repeat length, a flag and the dash pattern. In these
            // tests the flag is true with width mode 0, absolute, and false with the other modes.
            w.ScalingMode(1, 0.5).LineWidthMode(0).LineAndEdgeTypeDefinition(-1, 200, true, {3, 1, 0, 1});
        },
        [](CgmWriter& w) {
            // The two polylines cross the types over, so a reader that mixed up line and edge
            // type, or let one overwrite the other, would fail on both.
            w.LineType(-1).EdgeType(-2).Polyline({{0, 0}, {1, 1}});
            w.LineType(-2).EdgeType(-1).Polyline({{0, 0}, {1, 1}});
        }));
    auto text = LoadFile(
        TextPicture("SCALEMODE METRIC 0.5; LINEWIDTHMODE ABS; LINEEDGETYPEDEF -1 200 3 1 0 1;",
                    "LINETYPE -1; EDGETYPE -2; LINE 0 0 1 1; LINETYPE -2; EDGETYPE -1; LINE 0 0 1 1;"));
    for (lm2d::DrawingData* d : {binary.Get(), text.Get()}) {
        EXPECT_EQ(StateOf(*d, 0).LineType, kFirstDefined);
        EXPECT_EQ(StateOf(*d, 0).EdgeType, kPrivate);
        EXPECT_EQ(StateOf(*d, 1).LineType, kPrivate);
        EXPECT_EQ(StateOf(*d, 1).EdgeType, kFirstDefined);
        const lm2d::LineStyle* style = d->LineStyles.GetLineStyle(kFirstDefined);
        ASSERT_TRUE(style);
        EXPECT_EQ(style->Pattern, lm2d::LineStyle::DASHED);
        // The dashes stay as written, the zero-length one included. Only Length carries the
        // scaling: 200 * 0.5 = 100.
        EXPECT_EQ(style->Dashes, (std::vector<float>{3, 1, 0, 1}));
        EXPECT_FLOAT_EQ(style->Length, 100.0f);
        EXPECT_EQ(style->LengthUnit, lm2d::LineStyle::ABSOLUTE_LENGTH);
        const lm2d::LineStyle* undefined = d->LineStyles.GetLineStyle(kPrivate);
        ASSERT_TRUE(undefined);
        EXPECT_EQ(undefined->Pattern, lm2d::LineStyle::DASHED);
    }
}

TEST(ReadersLineTypes, ScaledModeGivesNominalWidthsAndOtherModesTheRenderersLength) {
    struct Case {
        int Mode;
        // What the style should hold for a written repeat of 12: mode 1 keeps the 12 as a scaled
        // length, while mode 3 does not pass it on and leaves 0.
        float Length;
        lm2d::LineStyle::LengthUnitType Unit;
    } cases[] = {{1, 12.0f, lm2d::LineStyle::SCALED_LENGTH}, {3, 0.0f, lm2d::LineStyle::ABSOLUTE_LENGTH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        auto binary = LoadBytes(BinaryPicture(
            [&](CgmWriter& w) {
                // Capturing by reference is fine here, because BinaryPicture runs the callback
                // before it returns.
                w.LineWidthMode(c.Mode).LineAndEdgeTypeDefinition(-3, 12, false, {2, 2});
            },
            [](CgmWriter& w) {
                w.LineType(-3).Polyline({{0, 0}, {1, 1}});
            }));
        // This knows just the two modes in the table. A case with another mode needs its own
        // keyword here, or the text would say MM while the binary says something else.
        const char* mode = c.Mode == 1 ? "SCALED" : "MM";
        auto text = LoadFile(TextPicture(std::string("LINEWIDTHMODE ") + mode + "; LINEEDGETYPEDEF -3 12.0 2 2;",
                                         "LINETYPE -3; LINE 0 0 1 1;"));
        for (lm2d::DrawingData* d : {binary.Get(), text.Get()}) {
            // The id follows the order of definition and not the type number: -3 is the first
            // pattern defined in this file, so it gets the first id.
            EXPECT_EQ(StateOf(*d, 0).LineType, kFirstDefined);
            const lm2d::LineStyle* style = d->LineStyles.GetLineStyle(kFirstDefined);
            ASSERT_TRUE(style);
            EXPECT_FLOAT_EQ(style->Length, c.Length);
            EXPECT_EQ(style->LengthUnit, c.Unit);
        }
    }
}

TEST(ReadersLineTypes, DefinitionsLastOnePictureAndEqualPatternsShareAStyle) {
    // Picture 1 and 2 define -1 alike (one style), picture 3 differently (a
    // second style), picture 4 not at all.
    CgmWriter w;
    w.BeginMetafile().MetafileVersion(3);
    // The first two are equal on purpose, and the list of strings further down must be kept in
    // step with this one.
    const std::vector<int> patterns[] = {{4, 4}, {4, 4}, {1, 7}};
    for (const auto& pattern : patterns) {
        w.BeginPicture().LineWidthMode(0).LineAndEdgeTypeDefinition(-1, 80, true, pattern).BeginPictureBody();
        w.LineType(-1).Polyline({{0, 0}, {1, 1}}).EndPicture();
    }
    w.BeginPicture().BeginPictureBody().LineType(-1).Polyline({{0, 0}, {1, 1}}).EndPicture().EndMetafile();
    std::string text = "BEGMF 't';";
    for (const char* pattern : {"4 4", "4 4", "1 7"})
        text += std::string("BEGPIC 'p'; LINEWIDTHMODE ABS; LINEEDGETYPEDEF -1 80 ") + pattern +
                "; BEGPICBODY; LINETYPE -1; LINE 0 0 1 1; ENDPIC;";
    text += "BEGPIC 'q'; BEGPICBODY; LINETYPE -1; LINE 0 0 1 1; ENDPIC; ENDMF;";
    auto binary = LoadBytes(w.Out);
    auto clear = LoadFile(text);
    for (lm2d::DrawingData* d : {binary.Get(), clear.Get()}) {
        EXPECT_EQ(StateOf(*d, 0, 0).LineType, kFirstDefined);
        EXPECT_EQ(StateOf(*d, 0, 1).LineType, kFirstDefined);
        // A different pattern under the same type -1 takes the next id. Overwriting the first
        // style would change the lines already recorded on sheets 0 and 1.
        EXPECT_EQ(StateOf(*d, 0, 2).LineType, kFirstDefined + 1);
        // No definition in this picture, so -1 falls back to the private style although three
        // earlier pictures defined it.
        EXPECT_EQ(StateOf(*d, 0, 3).LineType, kPrivate);
        // Earlier sheets keep their pattern.
        ASSERT_TRUE(d->LineStyles.GetLineStyle(kFirstDefined));
        EXPECT_EQ(d->LineStyles.GetLineStyle(kFirstDefined)->Dashes, (std::vector<float>{4, 4}));
    }
}

TEST(ReadersLineTypes, StandardTypesAreAsBeforeAndDefinitionsOfOtherTypesAreIgnored) {
    auto binary = LoadBytes(BinaryPicture(
        [](CgmWriter& w) {
            w.LineWidthMode(0).LineAndEdgeTypeDefinition(2, 80, true, {1, 1});
            w.LineAndEdgeTypeDefinition(-4, 80, true, {0, 0});  // nothing to draw
        },
        [](CgmWriter& w) {
            w.LineType(2).EdgeType(-4).Polyline({{0, 0}, {1, 1}});
        }));
    // The binary reader turns type 2 into its own style number, 9, whereas clear text below keeps
    // the 2.
    EXPECT_EQ(StateOf(*binary, 0).LineType, 9);
    // The definition of -4 has only zero-length dashes, so the type is treated as if it had not
    // been defined.
    EXPECT_EQ(StateOf(*binary, 0).EdgeType, kPrivate);
    // Neither of the two definitions may leave an entry in the style table.
    EXPECT_FALSE(binary->LineStyles.GetLineStyle(kFirstDefined));
    // Clear text keeps its own numbering and the value as written while no
    // defined pattern holds that style (DefinedPatternIsNotAPositiveType in
    // tests/twins has one that does).
    auto text = LoadFile(TextPicture("", "LINETYPE 2; EDGETYPE 64; LINE 0 0 1 1; LINETYPE 63; LINE 0 0 1 1;"));
    EXPECT_EQ(StateOf(*text, 0).LineType, 2);
    EXPECT_EQ(StateOf(*text, 0).EdgeType, 64);
    EXPECT_EQ(StateOf(*text, 1).LineType, 63);
}

// ---- Ends and corners -------------------------------------------------------------

TEST(ReadersEnds, CapsJoinsAndMitreLimitReachTheState) {
    auto binary = LoadBytes(BinaryPicture([](CgmWriter&) {},
                                          [](CgmWriter& w) {
                                              w.Polyline({{0, 0}, {1, 1}});
                                              // Caps take the line end first and the dash end
                                              // second. The numbers differ between line and edge,
                                              // so the checks would catch one being stored in the
                                              // other's field: line cap 3 is round and edge cap 4
                                              // is square.
                                              w.LineCap(3, 2).LineJoin(4).EdgeCap(4, 3).EdgeJoin(3).MitreLimit(4.5);
                                              w.Polyline({{0, 0}, {1, 1}});
                                              // Only the line values are replaced. An unknown
                                              // number must reset round and bevel to unspecified
                                              // rather than keep them, and the edge join set
                                              // earlier must survive.
                                              w.LineCap(9, 0).LineJoin(-1);  // unknown: unspecified
                                              w.Polyline({{0, 0}, {1, 1}});
                                          }));
    auto text = LoadFile(TextPicture("",
                                     "LINE 0 0 1 1; LINECAP 3 2; LINEJOIN 4; EDGECAP 4 3; EDGEJOIN 3; MITRELIMIT 4.5;"
                                     "LINE 0 0 1 1; LINECAP 9 0; LINEJOIN -1; LINE 0 0 1 1;"));
    for (lm2d::DrawingData* d : {binary.Get(), text.Get()}) {
        const lm2d::DrawState& before = StateOf(*d, 0);
        EXPECT_EQ(before.LineCap, lm2d::CAP_UNSPECIFIED);
        EXPECT_EQ(before.LineJoin, lm2d::JOIN_UNSPECIFIED);
        // Zero stands for a mitre limit that has not been set.
        EXPECT_EQ(before.MitreLimit, 0.0f);
        const lm2d::DrawState& set = StateOf(*d, 1);
        EXPECT_EQ(set.LineCap, lm2d::CAP_ROUND);
        EXPECT_EQ(set.LineDashCap, lm2d::DASH_CAP_BUTT);
        EXPECT_EQ(set.LineJoin, lm2d::JOIN_BEVEL);
        EXPECT_EQ(set.EdgeCap, lm2d::CAP_SQUARE);
        EXPECT_EQ(set.EdgeDashCap, lm2d::DASH_CAP_MATCH);
        EXPECT_EQ(set.EdgeJoin, lm2d::JOIN_ROUND);
        EXPECT_FLOAT_EQ(set.MitreLimit, 4.5f);
        const lm2d::DrawState& unknown = StateOf(*d, 2);
        EXPECT_EQ(unknown.LineCap, lm2d::CAP_UNSPECIFIED);
        EXPECT_EQ(unknown.LineDashCap, lm2d::DASH_CAP_UNSPECIFIED);
        EXPECT_EQ(unknown.LineJoin, lm2d::JOIN_UNSPECIFIED);
        EXPECT_EQ(unknown.EdgeJoin, lm2d::JOIN_ROUND);
    }
}

TEST(ReadersEnds, EachPictureStartsFromTheDefaults) {
    CgmWriter w;
    w.BeginMetafile().MetafileVersion(3);
    // Class 5, element 38 is the line join, the twin of LINEJOIN 3 in the text.
    w.MetafileDefaults(w.ElementBytes(5, 38, w.Make().Index(3)));
    w.BeginPicture().BeginPictureBody().LineJoin(2).LineCap(3, 3).Polyline({{0, 0}, {1, 1}}).EndPicture();
    w.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {1, 1}}).EndPicture().EndMetafile();
    auto binary = LoadBytes(w.Out);
    auto text = LoadFile(
        "BEGMF 't'; BEGMFDEFAULTS; LINEJOIN 3; ENDMFDEFAULTS; BEGPIC 'a'; BEGPICBODY; LINEJOIN 2; LINECAP 3 3;"
        "LINE 0 0 1 1; ENDPIC; BEGPIC 'b'; BEGPICBODY; LINE 0 0 1 1; ENDPIC; ENDMF;");
    for (lm2d::DrawingData* d : {binary.Get(), text.Get()}) {
        EXPECT_EQ(StateOf(*d, 0, 0).LineJoin, lm2d::JOIN_MITRE);
        // The second picture returns to the replaced default, round, and not to unspecified. The
        // cap has no replaced default, so it does go back to unspecified.
        EXPECT_EQ(StateOf(*d, 0, 1).LineJoin, lm2d::JOIN_ROUND);
        EXPECT_EQ(StateOf(*d, 0, 1).LineCap, lm2d::CAP_UNSPECIFIED);
    }
}

TEST(ReadersEnds, ClearTextTakesCapAndJoinNames) {
    // The two words of a cap are judged separately: round is not accepted as a dash cap, yet butt
    // before it still takes effect.
    auto d = LoadFile(TextPicture("", "LINECAP butt round; LINEJOIN miter; EDGECAP projsquare match; LINE 0 0 1 1;"));
    const lm2d::DrawState& s = StateOf(*d, 0);
    EXPECT_EQ(s.LineCap, lm2d::CAP_BUTT);
    EXPECT_EQ(s.LineDashCap, lm2d::DASH_CAP_UNSPECIFIED);  // no such dash cap
    EXPECT_EQ(s.LineJoin, lm2d::JOIN_MITRE);
    EXPECT_EQ(s.EdgeCap, lm2d::CAP_SQUARE);
    EXPECT_EQ(s.EdgeDashCap, lm2d::DASH_CAP_MATCH);
}

}  // namespace
