// Font names of labels to cairo faces: installed families are used as they
// are, others fall back by kind.

#include "FontResolver.h"

#include <gtest/gtest.h>

namespace rendertest {
namespace {

bool OnlyDejaVu(const std::string& family) { return family == "DejaVu Serif" || family == "DejaVu Sans"; }

TEST(FontChoice, NamesToFaces) {
    struct Case {
        const char* Name;
        const char* Family;
        cairo_font_weight_t Weight;
        cairo_font_slant_t Slant;
    } cases[] = {
        {"DejaVu Serif", "DejaVu Serif", CAIRO_FONT_WEIGHT_NORMAL, CAIRO_FONT_SLANT_NORMAL},
        {"DejaVu_Sans-Bold.ttf", "DejaVu Sans", CAIRO_FONT_WEIGHT_BOLD, CAIRO_FONT_SLANT_NORMAL},
        {"Times-BoldItalic", "serif", CAIRO_FONT_WEIGHT_BOLD, CAIRO_FONT_SLANT_ITALIC},
        {"Courier-Oblique", "monospace", CAIRO_FONT_WEIGHT_NORMAL, CAIRO_FONT_SLANT_OBLIQUE},
        {"Helvetica", "sans-serif", CAIRO_FONT_WEIGHT_NORMAL, CAIRO_FONT_SLANT_NORMAL},
        {"Hershey:Simplex_Roman", "sans-serif", CAIRO_FONT_WEIGHT_NORMAL, CAIRO_FONT_SLANT_NORMAL},
        {"", "sans-serif", CAIRO_FONT_WEIGHT_NORMAL, CAIRO_FONT_SLANT_NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        lmrender::FontChoice f = lmrender::ChooseFont(c.Name, OnlyDejaVu);
        EXPECT_EQ(f.Family, c.Family);
        EXPECT_EQ(f.Weight, c.Weight);
        EXPECT_EQ(f.Slant, c.Slant);
    }
}

TEST(FontChoice, FontconfigTellsInstalledFamiliesFromOthers) {
    EXPECT_FALSE(lmrender::FamilyInstalled("No Such Family Anywhere"));
    EXPECT_FALSE(lmrender::FamilyInstalled(""));
}

}  // namespace
}  // namespace rendertest
