// Font names of labels to pango font descriptions: PostScript and office
// names to the families of metric-compatible faces, other names with a face
// of PostScript metrics and a generic family by kind behind them; Hershey
// names to stroked faces; and the text encodings of the symbol fonts.

#include "FontResolver.h"
#include "TextEncoding.h"

#include <gtest/gtest.h>

namespace rendertest {
namespace {

TEST(FontChoice, NamesToFamiliesWeightsAndSlants) {
    struct Case {
        const char* Name;
        const char* Families;
        PangoWeight Weight;
        PangoStyle Style;
        PangoStretch Stretch;
    } cases[] = {
        {"Times-Roman", "Times,serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"Times-BoldItalic", "Times,serif", PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC, PANGO_STRETCH_NORMAL},
        {"Helvetica", "Helvetica,sans-serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"Helvetica-Narrow-BoldOblique", "Helvetica Narrow,sans-serif", PANGO_WEIGHT_BOLD, PANGO_STYLE_OBLIQUE,
         PANGO_STRETCH_NORMAL},
        {"Courier-Oblique", "Courier,monospace", PANGO_WEIGHT_NORMAL, PANGO_STYLE_OBLIQUE, PANGO_STRETCH_NORMAL},
        {"AvantGarde-Demi", "AvantGarde,sans-serif", PANGO_WEIGHT_SEMIBOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"NewCenturySchlbk-Italic", "New Century Schoolbook,serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC,
         PANGO_STRETCH_NORMAL},
        {"Arial Bold", "Arial,Helvetica,sans-serif", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"TIMES_NEW_ROMAN", "Times New Roman,Times,serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL,
         PANGO_STRETCH_NORMAL},
        {"Symbol", "Symbol,serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"DejaVu_Sans-Bold.ttf", "DejaVu Sans,Helvetica,sans-serif", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL,
         PANGO_STRETCH_NORMAL},
        {"Georgia Italic", "Georgia,Times,serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC, PANGO_STRETCH_NORMAL},
        {"Hershey:Simplex_Roman", "Helvetica,sans-serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL,
         PANGO_STRETCH_NORMAL},
        // Empty and unknown names: a face of Helvetica's widths, not the
        // wider generic sans-serif.
        {"", "Helvetica,sans-serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"DEFAULT", "DEFAULT,Helvetica,sans-serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"Lucida Console", "Lucida Console,Courier,monospace", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL,
         PANGO_STRETCH_NORMAL},
        {"sans", "sans-serif,sans-serif", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        lmrender::FontChoice f = lmrender::ChooseFont(c.Name);
        EXPECT_EQ(f.Families, c.Families);
        EXPECT_EQ(f.Weight, c.Weight);
        EXPECT_EQ(f.Style, c.Style);
        EXPECT_EQ(f.Stretch, c.Stretch);
    }
}

TEST(FontChoice, HersheyNamesOfEveryProducerNameStrokedFaces) {
    struct Case {
        const char* Name;
        const char* Hershey;   // the face's file; empty: no stroked face
        const char* Families;  // the outline face behind it
        PangoStyle Style;
        bool Slanted;
    } cases[] = {
        // NCAR
        {"HERSHEY:CARTOGRAPHIC_ROMAN", "rowmans", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
        {"HERSHEY:SIMPLEX_ROMAN", "rowmans", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
        {"HERSHEY:DUPLEX_ROMAN", "rowmand", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
        {"HERSHEY:TRIPLEX_ROMAN", "rowmant", "Times,serif", PANGO_STYLE_NORMAL, false},
        {"HERSHEY:COMPLEX_ROMAN", "timesr", "Times,serif", PANGO_STYLE_NORMAL, false},
        {"HERSHEY:COMPLEX_ITALIC", "timesi", "Times,serif", PANGO_STYLE_ITALIC, false},
        {"HERSHEY:TRIPLEX_ITALIC", "timesib", "Times,serif", PANGO_STYLE_ITALIC, false},
        {"HERSHEY:SIMPLEX_GREEK", "greeks", "Symbol,serif", PANGO_STYLE_NORMAL, false},
        {"HERSHEY:COMPLEX_CYRILLIC", "cyrilc_1", "Times,serif", PANGO_STYLE_NORMAL, false},
        {"HERSHEY:GOTHIC_GERMAN", "gothicger", "Times,serif", PANGO_STYLE_NORMAL, false},
        // gnuplot
        {"Hershey/Simplex_Roman", "rowmans", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
        {"Hershey/Complex_Script", "scriptc", "Times,serif", PANGO_STYLE_ITALIC, false},
        {"Hershey/Gothic_English", "gothiceng", "Times,serif", PANGO_STYLE_NORMAL, false},
        // plotutils
        {"HersheySerif", "timesr", "Times,serif", PANGO_STYLE_NORMAL, false},
        {"HersheySerif-BoldItalic", "timesib", "Times,serif", PANGO_STYLE_ITALIC, false},
        {"HersheySans-Oblique", "rowmans", "Helvetica,sans-serif", PANGO_STYLE_OBLIQUE, true},
        {"HersheySans-Bold", "rowmand", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
        {"HersheyScript-Bold", "scriptc", "Times,serif", PANGO_STYLE_ITALIC, false},
        {"HersheySansSymbol", "greeks", "Symbol,serif", PANGO_STYLE_NORMAL, false},
        // Sets no stroked face of the data holds: the outline fallback alone.
        {"HERSHEY:MATH_SYMBOLS", "", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
        {"Hershey/Symbol_Set_", "", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
        // Not Hershey names.
        {"Helvetica", "", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
        {"", "", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        lmrender::FontChoice f = lmrender::ChooseFont(c.Name);
        EXPECT_EQ(f.Hershey, c.Hershey);
        EXPECT_EQ(f.Families, c.Families);
        EXPECT_EQ(f.Style, c.Style);
        EXPECT_EQ(f.Slant != 0.0, c.Slanted);
    }
    EXPECT_EQ(lmrender::ChooseFont("HERSHEY:COMPLEX_GREEK").Encoding, lmrender::TextEncoding::Symbol);
}

TEST(FontChoice, SymbolFontsNameTheirEncodings) {
    EXPECT_EQ(lmrender::ChooseFont("Symbol").Encoding, lmrender::TextEncoding::Symbol);
    EXPECT_EQ(lmrender::ChooseFont("ZapfDingbats").Encoding, lmrender::TextEncoding::Dingbats);
    EXPECT_EQ(lmrender::ChooseFont("ITC Zapf Dingbats").Encoding, lmrender::TextEncoding::Dingbats);
    EXPECT_EQ(lmrender::ChooseFont("Times-Roman").Encoding, lmrender::TextEncoding::Unicode);
}

TEST(TextEncoding, SymbolAndDingbatsBecomeUnicode) {
    using lmrender::Reencode;
    using lmrender::TextEncoding;
    struct Case {
        char32_t In;
        TextEncoding Encoding;
        char32_t Out;
    } cases[] = {
        {U'a', TextEncoding::Symbol, U'\u03B1'},   {U'b', TextEncoding::Symbol, U'\u03B2'},
        {U'g', TextEncoding::Symbol, U'\u03B3'},   {U'W', TextEncoding::Symbol, U'\u03A9'},
        {U'1', TextEncoding::Symbol, U'1'},        {0xB1, TextEncoding::Symbol, U'\u00B1'},
        {0xA5, TextEncoding::Symbol, U'\u221E'},   {0xF2, TextEncoding::Symbol, U'\u222B'},
        {0xF0, TextEncoding::Symbol, 0xF0},        {U'!', TextEncoding::Dingbats, U'\u2701'},
        {U'H', TextEncoding::Dingbats, U'\u2605'}, {U'4', TextEncoding::Dingbats, U'\u2714'},
        {0xAC, TextEncoding::Dingbats, U'\u2460'}, {0xD5, TextEncoding::Dingbats, U'\u2192'},
        {0xFE, TextEncoding::Dingbats, U'\u27BE'}, {U'a', TextEncoding::Unicode, U'a'},
    };
    for (const auto& c : cases) EXPECT_EQ(Reencode(c.In, c.Encoding), c.Out) << std::hex << uint32_t(c.In);
}

TEST(TextEncoding, Utf8WhenValidElseLatin1) {
    EXPECT_EQ(lmrender::LabelCodePoints("a\xCE\xB1"), (std::vector<char32_t>{U'a', U'\u03B1'}));
    EXPECT_EQ(lmrender::LabelCodePoints(std::string("\xC4\xD6", 2)), (std::vector<char32_t>{0xC4, 0xD6}));
    EXPECT_EQ(lmrender::LabelCodePoints("\xE4\xB8\xAD"), (std::vector<char32_t>{U'\u4E2D'}));
    std::string utf8;
    lmrender::AppendUtf8(utf8, U'\u4E2D');
    lmrender::AppendUtf8(utf8, U'\U0001F600');
    EXPECT_EQ(utf8, "\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace rendertest
