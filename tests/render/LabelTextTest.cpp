// Labels as text: the faces a PDF embeds for a font name (pdffonts), the
// text it carries (pdftotext), fallback for scripts the face lacks, and the
// width and height a label's ink takes on a PNG.

#include "FontResolver.h"
#include "RenderTestSupport.h"

#include <cstdio>
#include <regex>
#include <sys/stat.h>

namespace rendertest {
namespace {

bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string WithoutSpaces(std::string s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\f') out += c;
    return out;
}

// A PDF of one label in a font.
std::string LabelPdf(const TempDir& dir, const char* font, const std::string& text) {
    Scene s;
    s.Frame();
    s.D().CurrentPen = 3;
    s.D().FontName = du::Symbol(font);
    s.D().SetLabel(text);
    s.D().LabelPosition = {10, 50};
    s.D().CharacterHeight = 8;
    s.Sheet->AddLabel();
    std::string path = dir.File("label.pdf"), error;
    EXPECT_TRUE(lmrender::WritePdfFile(*s.Drawing, {0}, {}, path, error)) << error;
    return path;
}

class PdfText : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("pdftotext") || !HaveTool("pdffonts")) GTEST_SKIP() << "poppler-utils is not installed";
    }
    TempDir Dir;
};

TEST_F(PdfText, PostScriptNamesAreSetInMetricCompatibleFaces) {
    struct Case {
        const char* Font;
        const char* Face;  // what pdffonts must list
    } cases[] = {
        {"Times-Roman", "NimbusRoman-Regular|TimesNewRoman|LiberationSerif|Tinos"},
        {"Times-BoldItalic", "NimbusRoman-BoldItalic|LiberationSerif-BoldItalic|Tinos-BoldItalic"},
        {"Helvetica-Bold", "NimbusSans-Bold|Arial-Bold|LiberationSans-Bold|Arimo-Bold"},
        {"Courier", "NimbusMonoPS-Regular|CourierNew|LiberationMono|Cousine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Font);
        std::string fonts = Output("pdffonts '" + LabelPdf(Dir, c.Font, "Label 320") + "'");
        EXPECT_TRUE(std::regex_search(fonts, std::regex(c.Face))) << fonts;
        EXPECT_EQ(WithoutSpaces(Output("pdftotext '" + Dir.File("label.pdf") + "' -")), "Label320");
    }
}

TEST_F(PdfText, SymbolAndDingbatsTextReadsAsItsCharacters) {
    struct Case {
        const char* Font;
        std::string Text, Reads;
    } cases[] = {
        {"Symbol", "abg", "\u03B1\u03B2\u03B3"},
        {"Symbol", std::string("p\xB3\xA5", 3), "\u03C0\u2265\u221E"},
        {"ZapfDingbats", "3n", "\u2713\u25A0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reads);
        std::string pdf = LabelPdf(Dir, c.Font, c.Text);
        EXPECT_EQ(WithoutSpaces(Output("pdftotext '" + pdf + "' -")), c.Reads);
    }
}

TEST_F(PdfText, ChineseSampleIsDrawnWithACjkFace) {
    std::string sample = "../shared/corpus/public/jcgm-core/samples/utf8-chinese-v10.cgm";
    for (int up = 0; up < 6; ++up) {
        struct stat st;
        if (stat(sample.c_str(), &st) == 0) break;
        sample = "../" + sample;
    }
    struct stat st;
    if (stat(sample.c_str(), &st) != 0) GTEST_SKIP() << "the corpus is not here";
    std::string pdf = Dir.File("chinese.pdf");
    ASSERT_EQ(std::system(
                  ("'" + std::string(LUMORA_EXE) + "' convert '" + sample + "' -o '" + pdf + "' 2>/dev/null").c_str()),
              0);
    std::string fonts = Output("pdffonts '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(fonts, std::regex("WenQuanYi|WQY|CJK|DroidSansFallback|ZenHei|MicroHei"))) << fonts;
    // And the text is there as Chinese characters (UTF-8 lead bytes E4 to E9).
    std::string text = Output("pdftotext '" + pdf + "' -");
    EXPECT_TRUE(std::regex_search(text, std::regex("[\xE4-\xE9][\x80-\xBF][\x80-\xBF]"))) << text;
}

// Horizontal extent of the ink between drawing heights y0 and y1.
void InkExtent(const Picture& p, double y0, double y1, double& left, double& right) {
    int firstX = p.Width, lastX = -1;
    for (int y = static_cast<int>(p.Page.Y(y1)); y <= static_cast<int>(p.Page.Y(y0)); ++y)
        for (int x = 0; x < p.Width; ++x)
            if (!p.Pixel(x, y).White()) {
                firstX = std::min(firstX, x);
                lastX = std::max(lastX, x);
            }
    left = (firstX - p.Page.OffsetX) / p.Page.Scale + p.Page.Extent.Min.x;
    right = (lastX + 1 - p.Page.OffsetX) / p.Page.Scale + p.Page.Extent.Min.x;
}

// The ink box of a text in a face at a capital height of `height`, from the
// face's own measures: left edge, right edge.
std::pair<double, double> NaturalInk(const char* font, const std::string& text, double height) {
    lmrender::FontResolver fonts;
    const auto& face = fonts.Get(font);
    PangoLayout* layout = pango_layout_new(fonts.Context());
    pango_layout_set_font_description(layout, face.Description);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    g_object_unref(layout);
    double unit = height / face.CapHeight / lmrender::kReferenceFontSize / PANGO_SCALE;
    return {ink.x * unit, (ink.x + ink.width) * unit};
}

TEST(LabelLayout, InkTakesTheFacesNaturalWidthAtCapHeight) {
    // Labels made without a file's layout start at their position and are
    // widened by the model's inverse expansion.
    struct Case {
        const char* Font;
        const char* Text;
        float InverseExpansion;
    } cases[] = {
        {"Helvetica", "HELLO 320", 1.0f}, {"Times-Roman", "Times 320 MW", 1.0f}, {"Courier", "MWWM", 1.0f},
        {"Helvetica", "wide", 0.5f},      {"Helvetica", "narrow MMMM", 2.0f},    {"", "320", 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Font) + " " + c.Text);
        Scene s;
        s.Frame();
        s.D().CurrentPen = 3;
        s.D().FontName = du::Symbol(c.Font);
        s.D().SetLabel(c.Text);
        s.D().LabelPosition = {5, 50};
        s.D().CharacterHeight = 6;
        s.D().InverseCharacterExpansion = c.InverseExpansion;
        s.Sheet->AddLabel();
        Picture p(s, 1000);
        auto natural = NaturalInk(c.Font, c.Text, 6);
        double left, right;
        InkExtent(p, 47, 60, left, right);
        EXPECT_NEAR(left, 5.0 + natural.first / c.InverseExpansion, 0.15);
        EXPECT_NEAR(right, 5.0 + natural.second / c.InverseExpansion, 0.15);
        // Not characters x height: the old spread rule.
        EXPECT_GT(std::fabs(right - left - 6.0 / c.InverseExpansion * std::string(c.Text).size()), 0.5);
        // Capitals stand the label height tall above the baseline.
        if (std::string(c.Text).find('H') != std::string::npos || std::string(c.Text).find('M') != std::string::npos) {
            double width = right - 5;
            EXPECT_TRUE(p.InkNear(5 + width * 0.02, 55.8, 6) || p.InkNear(5 + width * 0.5, 55.8, 6));
            int ink = 0, blank = 0;
            p.Scan({5, 56.6}, {5 + width, 56.6}, ink, blank);
            EXPECT_EQ(ink, 0);  // nothing above the capitals
        }
    }
}

TEST(LabelLayout, CharactersTheFaceLacksFallBackToAFaceThatHasThem) {
    Scene s;
    s.Frame();
    s.D().CurrentPen = 3;
    s.D().FontName = du::Symbol("Times-Roman");
    s.D().SetLabel("\xE4\xB8\xAD\xE6\x96\x87");  // two Chinese characters
    s.D().LabelPosition = {10, 50};
    s.D().CharacterHeight = 20;
    s.Sheet->AddLabel();
    TempDir dir;
    std::string path = dir.File("cjk.pdf"), error;
    ASSERT_TRUE(lmrender::WritePdfFile(*s.Drawing, {0}, {}, path, error)) << error;
    if (!HaveTool("pdffonts")) GTEST_SKIP() << "poppler-utils is not installed";
    std::string fonts = Output("pdffonts '" + path + "'");
    EXPECT_TRUE(std::regex_search(fonts, std::regex("WenQuanYi|WQY|CJK|DroidSansFallback|ZenHei|MicroHei"))) << fonts;
}

}  // namespace
}  // namespace rendertest
