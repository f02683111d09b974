// Metafile descriptor, defaults block, picture descriptor and the state
// every picture starts with.

#include "core/Limits.h"
#include "support/TextHarness.h"

#include <climits>

using cgmtest::TextHarness;
using cgmtest::TextPicture;

namespace {

TEST(TextDescriptor, MetafileWithoutPictureGivesOneEmptySheet) {
    TextHarness p;
    EXPECT_TRUE(p.LoadText("BEGMF 'x'; MFVERSION 1; VDCTYPE real; ENDMF;"));
    EXPECT_EQ(p.Drawing->GetTotalDrawingSheets(), 1u);
    EXPECT_TRUE(p.Primitives().empty());
    EXPECT_EQ(p.CurrentSheet, 0u);
    EXPECT_EQ(p.VdcType, 1);
}

// What the first metafile says of itself reaches the drawing; a further
// metafile of the file changes none of it.
TEST(TextDescriptor, FactsForTheHost) {
    TextHarness p;
    EXPECT_TRUE(
        p.LoadText("BEGMF 'x'; MFVERSION 2; MFDESC 'made by hand'; FONTLIST 'Times-Roman'; BEGPIC 'p'; "
                   "BEGPICBODY; ENDPIC; ENDMF; BEGMF 'y'; MFVERSION 4; MFDESC 'other'; ENDMF;"));
    const auto& facts = p.Drawing->Metafile;
    EXPECT_EQ(facts.Version, 2);
    EXPECT_EQ(facts.Description, "made by hand");
    EXPECT_EQ(facts.Encoding, "clear text");
    EXPECT_EQ(facts.Fonts.front(), "Times-Roman");
}

TEST(TextDescriptor, IntegerAndVdcIntegerRanges) {
    const std::string wide = "VDCINTEGERPREC -2147483648 2147483647;";
    {
        TextHarness p;
        p.LoadText(
            TextPicture("", "", "INTEGERPREC -2147483648 2147483647; BEGMFDEFAULTS; " + wide + " ENDMFDEFAULTS;"));
        EXPECT_EQ(p.IntegerRange[0], INT_MIN);
        EXPECT_EQ(p.IntegerRange[1], INT_MAX);
        EXPECT_EQ(p.DefaultVdcRange.Integer[0], INT_MIN);
        EXPECT_EQ(p.DefaultVdcRange.Integer[1], INT_MAX);
        EXPECT_EQ(p.VdcRange.Integer[1], INT_MAX);
    }
    {
        // With the initial integer range the minimum is stored all the same,
        // the maximum is not read, and the current range waits for BEGPIC.
        TextHarness p;
        p.Open("BEGMF 'x'; BEGMFDEFAULTS; " + wide + " ENDMFDEFAULTS; BEGPIC 'p'; BEGPICBODY;");
        p.ReadMetafileDescriptor();
        EXPECT_EQ(p.DefaultVdcRange.Integer[0], INT_MIN);
        EXPECT_EQ(p.DefaultVdcRange.Integer[1], 32767);
        EXPECT_EQ(p.VdcRange.Integer[0], -32768);
        p.ReadPictureDescriptor();
        EXPECT_EQ(p.VdcRange.Integer[0], INT_MIN);
        EXPECT_EQ(p.VdcRange.Integer[1], 32767);
        EXPECT_EQ(p.State, cgm::WalkState::PictureBody);
    }
}

TEST(TextDescriptor, RealPrecisionsSetRanges) {
    TextHarness p;
    p.Open("BEGMF 'x'; REALPREC -10.5 10.5 7; BEGMFDEFAULTS; VDCREALPREC -100 100 5; ENDMFDEFAULTS; BEGPIC 'p';");
    p.ReadMetafileDescriptor();
    EXPECT_DOUBLE_EQ(p.RealRange[0], -10.5);
    EXPECT_DOUBLE_EQ(p.RealRange[1], 10.5);
    EXPECT_DOUBLE_EQ(p.VdcRange.Real[0], -100.0);
    EXPECT_DOUBLE_EQ(p.DefaultVdcRange.Real[1], 100.0);
}

TEST(TextDescriptor, MaxColourIndexGrowsTheTableWithinItsBound) {
    const std::pair<const char*, int> cases[] = {
        {"300", 301}, {"255", 256}, {"10", 256}, {"2000000000", cgm::limits::kMaxTextColourTable}, {"-5", 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        TextHarness p;
        p.LoadText(std::string("BEGMF 'x'; MAXCOLRINDEX ") + c.first + "; ENDMF;");
        EXPECT_EQ(p.Attributes.ColourTableSize, c.second);
        EXPECT_EQ(static_cast<int>(p.Attributes.ColourTable.size()), c.second);
        EXPECT_EQ(p.Attributes.ColourTable.back(), dg::Color(0, 0, 0, 1));
    }
}

TEST(TextDescriptor, ColourTableFillsEntriesUpToItsEnd) {
    TextHarness p;
    p.LoadText(TextPicture("", "COLRTABLE 254 255 0 0, 0 255 0, 0 0 255;\nCOLRTABLE 1 9 9 9 ;\n"));
    ASSERT_EQ(p.Attributes.ColourTable.size(), 256u);
    EXPECT_EQ(p.Attributes.ColourTable[254], dg::Color(1, 0, 0, 1));
    EXPECT_EQ(p.Attributes.ColourTable[255], dg::Color(0, 1, 0, 1));
    EXPECT_EQ(p.Attributes.ColourTable[1], dg::Color(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1));
    // A blank before the terminator does not add a black entry.
    p.Attributes.ColourTable[2] = dg::Color(0.5f, 0.5f, 0.5f, 1);
    p.LoadText(TextPicture("", "COLRTABLE 1 9 9 9 ;\n"));
    EXPECT_EQ(p.Attributes.ColourTable[2], dg::Color(0.5f, 0.5f, 0.5f, 1));
}

struct ScaleCase {
    const char* Element;
    int Mode;
    float Scale;
};

TEST(TextDescriptor, ScaleModeInDefaultsBlock) {
    const ScaleCase cases[] = {
        {"SCALEMODE METRIC 1.0;", 0, 1.0f},
        {"SCALEMODE METRIC 0.5;", 1, 0.5f},
        {"SCALEMODE ABSTRACT 0.5;", 0, 1.0f},
        {"SCALEMODE METRIC;", 0, 1.0f},  // no factor: unscaled
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.Element);
        TextHarness p;
        p.LoadText(TextPicture("CIRCLE 10 10 4;", "", std::string("BEGMFDEFAULTS; ") + c.Element + " ENDMFDEFAULTS;"));
        EXPECT_EQ(p.Attributes.Defaults.ScaleMode, c.Mode);
        EXPECT_FLOAT_EQ(p.Attributes.Defaults.CoordinateScale, c.Scale);
        ASSERT_EQ(p.Sheet().GetCircles().size(), 1u);
        EXPECT_DOUBLE_EQ(p.Sheet().GetCircles()[0].Center.x, 10.0 * c.Scale);
        EXPECT_DOUBLE_EQ(p.Sheet().GetCircles()[0].Radius, 4.0 * c.Scale);
    }
}

TEST(TextDescriptor, WidthModesSetUnitsInPictureDescriptorAndDefaults) {
    struct Case {
        std::string Text;
        int LineUnit, EdgeUnit, LineMode;
    };
    const Case cases[] = {
        {TextPicture("", "LINEWIDTHMODE ABSOLUTE;"), 3, 1, 0},
        {TextPicture("", "LINEWIDTHMODE abs;"), 3, 1, 0},
        {TextPicture("", "LINEWIDTHMODE FRACTIONAL; EDGEWIDTHMODE absolute;"), 1, 3, 2},
        {TextPicture("", "LINEWIDTHMODE BOGUS;"), 1, 1, 1},
        {TextPicture("", "", "BEGMFDEFAULTS; LINEWIDTHMODE ABSOLUTE; ENDMFDEFAULTS;"), 3, 1, 0},
        {TextPicture("", "", "BEGMFDEFAULTS; EDGEWIDTHMODE ABS; ENDMFDEFAULTS;"), 1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TextHarness p;
        p.Drawing->LineWidthUnit = p.Drawing->EdgeWidthUnit = 1;
        p.LoadText(c.Text);
        EXPECT_EQ(p.Drawing->LineWidthUnit, c.LineUnit);
        EXPECT_EQ(p.Drawing->EdgeWidthUnit, c.EdgeUnit);
        EXPECT_EQ(p.Attributes.LineWidthMode, c.LineMode);
    }
}

// Two pictures; the second picture's background and first primitive show
// what BEGPIC restored.
TEST(TextDescriptor, DefaultsAreRestoredAtEveryPicture) {
    TextHarness p;
    p.Attributes.ColourTable[5] = dg::Color(1, 0, 0, 1);
    p.LoadText(
        "BEGMF 'x'; BEGMFDEFAULTS; BACKCOLR 0 0 255; LINEWIDTH 3; INTSTYLE SOLID; LINECOLR 5; ENDMFDEFAULTS;\n"
        "BEGPIC 'one'; BACKCOLR 255 0 0; BEGPICBODY; LINE 0 0 1 1; LINEWIDTH 7; LINETYPE 2; LINE 0 0 2 2; ENDPIC;\n"
        "BEGPIC 'two'; BEGPICBODY; LINE 0 0 3 3; ENDPIC; ENDMF;");
    ASSERT_EQ(p.Drawing->GetTotalDrawingSheets(), 2u);
    EXPECT_EQ(p.CurrentSheet, 2u);
    // Both pictures start with the defaults' width and colour.
    const auto& first = p.Primitives(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FLOAT_EQ(p.StateOf(first[0]).Pens[0].Width, 3.0f);
    EXPECT_EQ(p.StateOf(first[0]).Pens[0].Colour, dg::Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(p.StateOf(first[1]).Pens[0].Width, 7.0f);
    const auto& second = p.Primitives(1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FLOAT_EQ(p.StateOf(second[0]).Pens[0].Width, 3.0f);
    EXPECT_EQ(p.StateOf(second[0]).Pens[0].Colour, dg::Color(1, 0, 0, 1));
    EXPECT_EQ(p.StateOf(second[0]).LineType, 1);
    // The picture's own background lasted for its picture only.
    EXPECT_EQ(p.Drawing->Background, dg::Color(0, 0, 1, 1));
    EXPECT_TRUE(p.Drawing->HasBackground);
    EXPECT_EQ(p.Attributes.InteriorStyle, static_cast<int>(cgm::InteriorStyle::Solid));
    // The ten line styles.
    ASSERT_NE(p.Drawing->LineStyles.GetLineStyle(9), nullptr);
    EXPECT_EQ(p.Drawing->LineStyles.GetLineStyle(0)->Pattern, 1);
    EXPECT_EQ(p.Drawing->LineStyles.GetLineStyle(1)->Pattern, 0);
    EXPECT_EQ(p.Drawing->LineStyles.GetLineStyle(7)->Dashes,
              (std::vector<float>{0.3f, 0.15f, 0.125f, 0.15f, 0.125f, 0.15f}));
    EXPECT_EQ(p.Drawing->LineStyles.GetLineStyle(9)->Dashes, (std::vector<float>{0.7f, 0.3f}));
}

// The clear-text table is indexed by the line type as written; the dot (3)
// and style 6 differ from the binary encoding's, which has an eleventh style.
TEST(TextDescriptor, PictureStartInstallsTheClearTextLineStyles) {
    struct Case {
        unsigned Index;
        int Pattern;
        std::vector<float> Dashes;
    };
    const Case cases[] = {
        {2, 3, {0.5f, 0.5f}},
        {3, 3, {0.0f, 0.5f, 0.0f, 0.5f}},
        {4, 3, {0.6f, 0.2f, 0.0f, 0.2f}},
        {6, 3, {0.4f, 0.2f, 0.2f, 0.2f}},
    };
    TextHarness p;
    p.LoadText(TextPicture("LINE 0 0 1 1;"));
    EXPECT_EQ(p.Drawing->LineStyles.Size(), 10u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Index);
        const lm2d::LineStyle* style = p.Drawing->LineStyles.GetLineStyle(c.Index);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->Pattern, c.Pattern);
        EXPECT_EQ(style->Dashes, c.Dashes);
    }
}

TEST(TextDescriptor, DefaultsInteriorStyleReachesFillStyleAtEveryPicture) {
    // Also when the current style was set alike: the fill style always
    // follows the style a picture starts with.
    TextHarness p;
    p.Drawing->FillStyle = 7;
    p.LoadText(TextPicture("", "", "BEGMFDEFAULTS; INTSTYLE HOLLOW; ENDMFDEFAULTS;"));
    EXPECT_EQ(p.Drawing->FillStyle, 1);
    p.LoadText(TextPicture("", "", "BEGMFDEFAULTS; INTSTYLE HATCH; HATCHINDEX 2; ENDMFDEFAULTS;"));
    EXPECT_EQ(p.Drawing->FillStyle, 5);
}

TEST(TextDescriptor, DefaultsBlockLeftOpenEndsAtFirstPicture) {
    TextHarness p;
    p.LoadText("BEGMF 'x'; BEGMFDEFAULTS; LINEWIDTH 2;\nBEGPIC 'p'; BEGPICBODY; LINE 0 0 5 5; ENDPIC; ENDMF;");
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.State, cgm::WalkState::MetafileEnded);
}

TEST(TextDescriptor, EndMetafileInsidePictureDescriptorEndsTheMetafile) {
    TextHarness p;
    p.LoadText("BEGMF 'x'; BEGPIC 'p'; ENDMF; BEGPICBODY; LINE 0 0 1 1; ENDPIC;");
    EXPECT_EQ(p.State, cgm::WalkState::MetafileEnded);
    EXPECT_TRUE(p.Primitives().empty());
}

}  // namespace
