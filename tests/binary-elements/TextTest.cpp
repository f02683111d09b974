// Text: labels from TEXT and RESTRICTED TEXT, the alignment shift, the
// TrueType height rule and the text attributes.

#include "DrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using drawtest::DrawParser;

namespace {

constexpr float kPi = 3.14159265358979323846f;

void Text(DrawParser& p, double x, double y, const std::string& s) {
    p.Feed(p.Make().Point(x, y).Enum(1).String(s));
    p.ReadText();
}

void Align(DrawParser& p, int horizontal) {
    p.Feed(p.Make().Enum(horizontal).Enum(3).Real(0.5).Real(0.5));
    p.ReadTextAlignment();
}

void Path(DrawParser& p, int path) {
    p.Feed(p.Make().Enum(path));
    p.ReadTextPath();
}

void UseFont(DrawParser& p, const std::string& name) {
    p.Attributes.FontList = {name};
    p.Feed(p.Make().Index(1));
    p.ReadTextFontIndex();
}

const lm2d::LabelRecord& OnlyLabel(DrawParser& p) {
    const auto& labels = p.Sheet().GetLabels();
    EXPECT_EQ(labels.size(), 1u);
    return labels.front();
}

}  // namespace

TEST(BinaryText, TextBecomesALabelWithTheCurrentTextMembers) {
    DrawParser p;
    p.Feed(p.Make().Vdc(12));
    p.ReadCharacterHeight();
    Text(p, 100, 50, "Hello");
    ASSERT_EQ(p.Primitives().size(), 1u);
    EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::Label);
    const auto& label = OnlyLabel(p);
    EXPECT_EQ(label.Text, "Hello");
    EXPECT_EQ(label.Position, dg::DPoint2D(100, 50));
    EXPECT_FLOAT_EQ(label.Height, 12.0f);
}

TEST(BinaryText, LabelsLeaveTheCurrentPenAlone) {
    // A polygon or polyline before the text, and no TEXT COLOUR since: the
    // label is recorded with the pen that was current (the host draws labels
    // with the text pen whatever the current pen is).
    for (int before : {0, 2}) {
        SCOPED_TRACE(before);
        DrawParser p;
        p.Drawing->CurrentPen = before;
        Text(p, 1, 1, "text");
        p.Feed(p.Make().Vdc(40).Vdc(10).Point(5, 6).Enum(1).String("ABCD"));
        p.ReadRestrictedText();
        ASSERT_EQ(p.Primitives().size(), 2u);
        for (const auto& prim : p.Primitives()) EXPECT_EQ(p.StateOf(prim).CurrentPen, before);
        EXPECT_EQ(p.Drawing->CurrentPen, before);
    }
}

TEST(BinaryText, HorizontalAlignmentShiftsAgainstTheTextDirection) {
    // "AB", height 10, expansion 1: the text is 20 wide. The direction is the
    // base vector's angle (TEXT PATH leaves it alone).
    const struct {
        const char* name;
        int horizontal;  // TEXT ALIGNMENT value
        float angle;     // TextAngle
        double x, y;
    } cases[] = {
        {"normal", 0, 0.0f, 100, 50},
        {"left", 1, 0.0f, 100, 50},
        {"centre at angle 0", 2, 0.0f, 90, 50},
        {"right at angle 0", 3, 0.0f, 80, 50},
        {"centre, base up", 2, kPi / 2, 100, 40},
        {"right, base up", 3, kPi / 2, 100, 30},
        {"right, base left", 3, kPi, 120, 50},
        {"centre, base down", 2, 3 * kPi / 2, 100, 60},
        {"continuous alignment: no shift", 4, 0.0f, 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        p.Drawing->CharacterHeight = 10.0f;
        p.Drawing->InverseCharacterExpansion = 1.0f;
        p.Drawing->TextAngle = c.angle;
        Align(p, c.horizontal);
        Text(p, 100, 50, "AB");
        const auto& label = OnlyLabel(p);
        EXPECT_NEAR(label.Position.x, c.x, 1e-5);
        EXPECT_NEAR(label.Position.y, c.y, 1e-5);
    }
}

TEST(BinaryText, UnknownHorizontalAlignmentKeepsThePreviousOne) {
    DrawParser p;
    Align(p, 3);
    EXPECT_EQ(p.Attributes.HorizontalAlignment, 2);
    Align(p, 9);
    EXPECT_EQ(p.Attributes.HorizontalAlignment, 2);
    Align(p, 2);
    EXPECT_EQ(p.Attributes.HorizontalAlignment, 1);
    Align(p, 1);
    EXPECT_EQ(p.Attributes.HorizontalAlignment, 0);
}

TEST(BinaryText, ShiftUsesTheExpansion) {
    DrawParser p;
    p.Drawing->CharacterHeight = 10.0f;
    p.Feed(p.Make().Real(2.0));
    p.ReadCharacterExpansion();
    EXPECT_FLOAT_EQ(p.Drawing->InverseCharacterExpansion, 0.5f);
    Align(p, 3);
    Text(p, 100, 50, "AB");  // 2 characters 20 wide each
    EXPECT_NEAR(OnlyLabel(p).Position.x, 60.0, 1e-5);
}

TEST(BinaryText, ZeroExpansionFactorIsIgnored) {
    DrawParser p;
    p.Drawing->InverseCharacterExpansion = 0.5f;
    p.Feed(p.Make().Real(0.0));
    p.ReadCharacterExpansion();
    EXPECT_FLOAT_EQ(p.Drawing->InverseCharacterExpansion, 0.5f);
}

TEST(BinaryText, TrueTypeLabelsAreAddedAtAThirdPoint78OfTheHeight) {
    const struct {
        const char* font;
        bool trueType;
    } cases[] = {
        {"Arial.ttf", true},  {"ttf", true}, {"ARIAL.TTF", false},
        {"Arial.Ttf", false}, {"tf", false}, {"Helvetica", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        DrawParser p;
        UseFont(p, c.font);
        EXPECT_EQ(p.Drawing->GetFontName(), c.font);
        p.Drawing->CharacterHeight = 37.8f;
        Text(p, 1, 2, "T");
        ASSERT_EQ(p.Primitives().size(), 1u);
        const auto& label = OnlyLabel(p);
        if (c.trueType) {
            EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::FontLabel);
            EXPECT_NEAR(label.Height, 10.0f, 1e-5f);
        } else {
            EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::Label);
            EXPECT_FLOAT_EQ(label.Height, 37.8f);
        }
        EXPECT_EQ(label.Font, c.font);
        // The height is back for the next label.
        EXPECT_FLOAT_EQ(p.Drawing->CharacterHeight, 37.8f);
    }
}

TEST(BinaryText, RestrictedTextFillsItsExtent) {
    const struct {
        double width, height;
        const char* text;
        float expansion;
    } cases[] = {
        {40, 10, "ABCD", 1.0f},
        {20, 10, "ABCD", 2.0f},
        {80, 10, "ABCD", 0.5f},
        {30, 30, "X", 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DrawParser p;
        p.Attributes.Text.SetRestrictedType(2);  // boxed-cap fills its box; basic only shrinks
        UseFont(p, "Arial.ttf");                 // restricted text never takes the TrueType route
        p.Drawing->CharacterHeight = 3.0f;
        p.Drawing->InverseCharacterExpansion = 0.25f;
        p.Feed(p.Make().Vdc(c.width).Vdc(c.height).Point(5, 6).Enum(1).String(c.text));
        p.ReadRestrictedText();
        // The box is the label's alone: the next text has the members back.
        EXPECT_FLOAT_EQ(p.Drawing->CharacterHeight, 3.0f);
        EXPECT_FLOAT_EQ(p.Drawing->InverseCharacterExpansion, 0.25f);
        ASSERT_EQ(p.Primitives().size(), 1u);
        EXPECT_EQ(p.Primitives()[0].Kind, lm2d::PrimitiveKind::Label);
        const auto& label = OnlyLabel(p);
        EXPECT_EQ(label.Text, c.text);
        EXPECT_EQ(label.Position, dg::DPoint2D(5, 6));
        EXPECT_FLOAT_EQ(label.Height, static_cast<float>(c.height));
        EXPECT_FLOAT_EQ(label.Expansion, c.expansion);
    }
}

TEST(BinaryText, RestrictedTextIsShiftedByItsExtent) {
    DrawParser p;
    p.Attributes.Text.SetRestrictedType(2);
    Align(p, 2);
    p.Feed(p.Make().Vdc(40).Vdc(10).Point(100, 50).Enum(1).String("ABCD"));
    p.ReadRestrictedText();
    EXPECT_NEAR(OnlyLabel(p).Position.x, 80.0, 1e-5);
}

TEST(BinaryText, DegenerateRestrictedTextKeepsTheExpansion) {
    // An empty text or a zero extent gives no usable height-to-width ratio:
    // the expansion in force stays (for this label and the next TEXT), and the
    // label is shifted by it.
    const struct {
        double width, height;
        const char* text;
        double x;  // right-aligned with the kept expansion 2
    } cases[] = {
        {40, 10, "", 7},    // no characters: no width to shift by
        {0, 10, "AB", -3},  // zero width: 10 / 2 per character
        {0, 0, "AB", 7},    // zero height as well
        {40, 0, "AB", 7},   // zero height alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " '" << c.text << "'");
        DrawParser p;
        p.Attributes.Text.SetRestrictedType(2);
        p.Drawing->InverseCharacterExpansion = 2.0f;
        Align(p, 3);
        p.Feed(p.Make().Vdc(c.width).Vdc(c.height).Point(7, 8).Enum(1).String(c.text));
        p.ReadRestrictedText();
        EXPECT_FLOAT_EQ(p.Drawing->InverseCharacterExpansion, 2.0f);
        EXPECT_FLOAT_EQ(p.Drawing->CharacterHeight, 1.0f);  // put back
        EXPECT_EQ(OnlyLabel(p).Position, dg::DPoint2D(c.x, 8));
        EXPECT_FLOAT_EQ(OnlyLabel(p).Expansion, 2.0f);
        EXPECT_FLOAT_EQ(OnlyLabel(p).Height, static_cast<float>(c.height));
    }
}

TEST(BinaryText, FontIndexSelectsFromTheFontList) {
    const struct {
        int index;
        const char* font;
    } cases[] = {{1, "One"}, {2, "Two"}, {3, "Three"}, {0, ""}, {4, ""}, {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        DrawParser p;
        p.Attributes.FontList = {"One", "Two", "Three"};
        p.Feed(p.Make().Index(c.index));
        p.ReadTextFontIndex();
        EXPECT_EQ(p.Drawing->GetFontName(), c.font);
    }
}

TEST(BinaryText, OrientationSetsAngleAndSkew) {
    const struct {
        double xu, yu, xb, yb;
        float angle;
        float skew;
    } cases[] = {
        {0, 1, 1, 0, 0.0f, 0.0f},          // upright
        {-1, 1, 1, 0, 0.0f, 0.0f},         // leaning back: 135 degrees, not drawn
        {1, 1, 1, 0, 0.0f, 45.0f},         // leaning forward 45 degrees
        {1, 2, 1, 0, 0.0f, 26.565051f},    // atan(1/2)
        {0, 1, -1, 0, kPi, 0.0f},          // base to the left
        {-1, 0, 0, 1, kPi / 2, 0.0f},      // rotated a quarter turn
        {1, 0, 0, -1, 3 * kPi / 2, 0.0f},  // base down: angle in [0, 2 pi)
        {1, 0, 1, 0, 0.0f, 0.0f},          // up along the base: 0 degrees, skew 90 not drawn
        {1, 2, 1, 2, 1.1071488f, 0.0f},    // parallel: no lean, though the cosine rounds below 1
        {0, 0, 1, 0, 0.0f, 0.0f},          // zero up vector
        {0, 0, 0, 0, 0.0f, 0.0f},          // nothing at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xu << "," << c.yu << " " << c.xb << "," << c.yb);
        DrawParser p;
        p.Drawing->TextSkew = 99.0f;
        p.Feed(p.Make().Vdc(c.xu).Vdc(c.yu).Vdc(c.xb).Vdc(c.yb));
        p.ReadCharacterOrientation();
        EXPECT_NEAR(p.Drawing->TextAngle, c.angle, 1e-6f);
        EXPECT_NEAR(p.Drawing->TextSkew, c.skew, 1e-4f);
    }
}

// A small skew keeps its accuracy: only the lengths are in single precision.
TEST(BinaryText, OrientationSmallSkewIsExact) {
    DrawParser p;
    p.Feed(p.Make().Vdc(1).Vdc(1661).Vdc(1).Vdc(0));
    p.ReadCharacterOrientation();
    EXPECT_NEAR(p.Drawing->TextSkew, std::atan2(1.0, 1661.0) / kPi * 180.0, 1e-8);
}

TEST(BinaryText, OrientationVectorsAreNotScaled) {
    DrawParser p;
    p.UseRealVdc(0, 32);
    p.Attributes.CoordinateScale = 25.4f;
    p.Feed(p.Make().Vdc(1.0).Vdc(1.0).Vdc(1.0).Vdc(0.0));
    p.ReadCharacterOrientation();
    EXPECT_NEAR(p.Drawing->TextSkew, 45.0f, 1e-4f);
    EXPECT_EQ(p.Remaining(), 0);
}

TEST(BinaryText, PathKeepsTheCharactersUpright) {
    const struct {
        int path;
        int kept;  // TextPath afterwards
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 2}, {-1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DrawParser p;
        p.Drawing->TextAngle = 1.5f;
        Path(p, 2);
        Path(p, c.path);
        EXPECT_EQ(p.Attributes.TextPath, c.kept);  // other values keep the path
        EXPECT_FLOAT_EQ(p.Drawing->TextAngle, 1.5f);
    }
}

TEST(BinaryText, EveryPathKeepsTheWholeTextInOneLabel) {
    // Height 10, expansion 2: the shift counts characters 5 wide. The
    // position takes the shift along the text angle, the path goes with the
    // label, and the renderer places the characters.
    const struct {
        const char* name;
        int path;
        int horizontal;
        float angle;
        dg::DPoint2D position;
    } cases[] = {
        {"right", 0, 1, 0.0f, {100, 50}},
        {"left", 1, 1, 0.0f, {100, 50}},
        {"up", 2, 1, 0.0f, {100, 50}},
        {"down, centred", 3, 2, 0.0f, {92.5, 50}},
        {"up, centred, base turned a quarter", 2, 2, kPi / 2, {100, 42.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        p.Drawing->CharacterHeight = 10.0f;
        p.Drawing->InverseCharacterExpansion = 2.0f;
        p.Drawing->TextAngle = c.angle;
        Path(p, c.path);
        Align(p, c.horizontal);
        Text(p, 100, 50, "ABC");
        const auto& label = OnlyLabel(p);
        EXPECT_EQ(label.Text, "ABC");
        EXPECT_NEAR(label.Position.x, c.position.x, 1e-4);
        EXPECT_NEAR(label.Position.y, c.position.y, 1e-4);
        EXPECT_FLOAT_EQ(label.Angle, c.angle);  // upright
        EXPECT_EQ(label.Layout.TextPath, c.path);
        EXPECT_EQ(label.Layout.Reference, dg::DPoint2D(100, 50));
    }
}

TEST(BinaryText, TextAttributesGoWithTheLabel) {
    DrawParser p;
    p.Feed(p.Make().Enum(4).Enum(6).Real(0.25).Real(0.75));
    p.ReadTextAlignment();
    p.Feed(p.Make().Real(0.5));
    p.ReadCharacterSpacing();
    p.Feed(p.Make().Real(2.0));
    p.ReadCharacterExpansion();
    Text(p, 10, 20, "first");
    // Out-of-range codes keep what was there; a zero expansion is no factor.
    p.Feed(p.Make().Enum(9).Enum(2).Real(0.5).Real(0.5));
    p.ReadTextAlignment();
    p.Feed(p.Make().Real(0.0));
    p.ReadCharacterExpansion();
    p.Feed(p.Make().Index(3));
    p.ReadRestrictedTextType();
    p.Feed(p.Make().Vdc(40).Vdc(10).Point(5, 6).Enum(1).String("boxed"));
    p.ReadRestrictedText();
    p.Feed(p.Make().Index(7));
    p.ReadRestrictedTextType();  // not a type: kept
    Text(p, 1, 2, "last");
    const auto& labels = p.Sheet().GetLabels();
    ASSERT_EQ(labels.size(), 3u);
    const lm2d::TextLayout& first = labels[0].Layout;
    EXPECT_EQ(first.HorizontalAlignment, lm2d::TextLayout::HContinuous);
    EXPECT_EQ(first.VerticalAlignment, lm2d::TextLayout::VContinuous);
    EXPECT_FLOAT_EQ(first.ContinuousHorizontal, 0.25f);
    EXPECT_FLOAT_EQ(first.ContinuousVertical, 0.75f);
    EXPECT_FLOAT_EQ(first.CharacterSpacing, 0.5f);
    EXPECT_FLOAT_EQ(first.ExpansionFactor, 2.0f);
    EXPECT_EQ(first.RestrictedType, lm2d::TextLayout::None);
    const lm2d::TextLayout& boxed = labels[1].Layout;
    EXPECT_EQ(boxed.HorizontalAlignment, lm2d::TextLayout::HContinuous);
    EXPECT_EQ(boxed.VerticalAlignment, lm2d::TextLayout::VCap);
    EXPECT_FLOAT_EQ(boxed.ExpansionFactor, 2.0f);
    EXPECT_EQ(boxed.RestrictedType, lm2d::TextLayout::BoxedAll);
    EXPECT_FLOAT_EQ(boxed.RestrictedWidth, 40.0f);
    EXPECT_FLOAT_EQ(boxed.RestrictedHeight, 10.0f);
    EXPECT_EQ(boxed.Reference, dg::DPoint2D(5, 6));
    // The box belongs to the restricted text alone.
    EXPECT_EQ(labels[2].Layout.RestrictedType, lm2d::TextLayout::None);
    EXPECT_FLOAT_EQ(labels[2].Layout.RestrictedWidth, 0.0f);
}

TEST(BinaryText, OrientationAfterPathSetsTheAngle) {
    DrawParser p;
    Path(p, 2);
    p.Feed(p.Make().Vdc(0).Vdc(1).Vdc(-1).Vdc(0));
    p.ReadCharacterOrientation();
    EXPECT_FLOAT_EQ(p.Drawing->TextAngle, kPi);
    Path(p, 0);
    EXPECT_FLOAT_EQ(p.Drawing->TextAngle, kPi);
}

TEST(BinaryText, TextColourSetsPenThreeAndMakesItCurrent) {
    DrawParser p;
    p.Attributes.ColourTable[3] = dg::Color(0.0f, 0.0f, 1.0f, 1.0f);
    p.Feed(p.Make().ColourIndex(3));
    p.ReadTextColour();
    EXPECT_EQ(p.Drawing->Pens.GetPen(3).Colour, dg::Color(0, 0, 1, 1));
    EXPECT_EQ(p.Drawing->CurrentPen, 3);
    Text(p, 0, 0, "blue");
    EXPECT_EQ(p.StateOf(p.Primitives()[0]).CurrentPen, 3);
}

TEST(BinaryText, HeightIsAScaledVdc) {
    DrawParser p;
    p.Attributes.CoordinateScale = 2.0f;
    p.Feed(p.Make().Vdc(7));
    p.ReadCharacterHeight();
    EXPECT_FLOAT_EQ(p.Drawing->CharacterHeight, 14.0f);
    p.Feed(p.Make().Real(3.0));
    p.ReadCharacterSpacing();
    EXPECT_EQ(p.Remaining(), 0);
}

TEST(BinaryText, TextBeyondSinglePrecisionIsNotDrawn) {
    DrawParser p;
    p.UseRealVdc(0, 64);
    Text(p, 1e300, 5, "far");
    p.Feed(p.Make().Vdc(40).Vdc(10).Point(5, -1e300).Enum(1).String("ABCD"));
    p.ReadRestrictedText();
    EXPECT_TRUE(p.Primitives().empty());
    // The restricted text's box is put back even when nothing was drawn.
    EXPECT_FLOAT_EQ(p.Drawing->CharacterHeight, 1.0f);
}

TEST(BinaryText, LongTextAlongAPathIsOneLabel) {
    DrawParser p;
    Path(p, 3);
    const std::string text(10000, 'x');
    Text(p, 0, 0, text);
    EXPECT_EQ(OnlyLabel(p).Text, text);
}
