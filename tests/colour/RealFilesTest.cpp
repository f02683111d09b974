// Real producers' files: their markers, colours and widths reach the drawing.
// Skipped when the corpus is absent.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"

#include "support/DrawingQueries.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kLinePen = 0, kFillPen = 2, kMarkerPen = 4;

std::string RealFile(const char* name) { return std::string(LUMORA_CORPUS_DIR) + "/real/" + name; }

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

#define LOAD_OR_SKIP(var, name)                                     \
    const std::string var##Path = RealFile(name);                   \
    if (!Exists(var##Path)) GTEST_SKIP() << var##Path << " absent"; \
    auto var = cgmtest::LoadPath(var##Path)

// Primitives of sheet 0 drawn with `pen` current whose pen has colour `c`.
size_t CountWith(lm2d::DrawingData& d, int pen, const dg::Color& c, float tolerance = 0.01f) {
    size_t n = 0;
    for (const auto& p : cgmtest::SheetOf(d).GetPrimitives()) {
        const auto& s = cgmtest::StateOf(d, p);
        const dg::Color& k = s.Pens[pen].Colour;
        if (s.CurrentPen == pen && std::abs(k.Red - c.Red) <= tolerance && std::abs(k.Green - c.Green) <= tolerance &&
            std::abs(k.Blue - c.Blue) <= tolerance)
            ++n;
    }
    return n;
}

size_t MarkerPoints(lm2d::DrawingData& d) {
    size_t n = 0;
    for (const auto& p : cgmtest::SheetOf(d).GetPrimitives())
        if (cgmtest::StateOf(d, p).CurrentPen == kMarkerPen) n += p.Count;
    return n;
}

// NCAR's polymarker example: 969 markers of the five types.
TEST(RealFiles, NcarPolymarkerExampleDrawsItsMarkers) {
    LOAD_OR_SKIP(d, "ncarg-pgkex07.bin.cgm");
    EXPECT_GT(MarkerPoints(*d), 969u * 4);
}

// plotutils writes 16-bit colours with a colour value extent: the pink fill
// (0xFFFF, 0xC0C0, 0xCBCB) stays pink and the markers are drawn.
TEST(RealFiles, PlotutilsSixteenBitColoursAndPointSymbols) {
    LOAD_OR_SKIP(d, "plotutils-graph-fill.bin.cgm");
    bool pink = false;
    for (const auto& p : cgmtest::SheetOf(*d).GetPrimitives()) {
        const dg::Color& c = cgmtest::StateOf(*d, p).Pens[kFillPen].Colour;
        if (c.Red > 0.99f && c.Green > 0.6f && c.Green < 0.8f && c.Blue > 0.6f && c.Blue < 0.8f) pink = true;
    }
    EXPECT_TRUE(pink);
    EXPECT_GT(MarkerPoints(*d), 0u);
    LOAD_OR_SKIP(t, "plotutils-graph-lines.txt.cgm");
    EXPECT_GT(MarkerPoints(*t), 0u);
}

// fig2dev's colour table stands in the defaults block, with absolute widths.
TEST(RealFiles, Fig2devColoursAndWidthsFromTheDefaultsBlock) {
    LOAD_OR_SKIP(d, "fig2dev-shapes.txt.cgm");
    EXPECT_GT(CountWith(*d, kLinePen, dg::Color(1, 0, 0, 1)), 0u);
    for (const auto& p : cgmtest::SheetOf(*d).GetPrimitives()) EXPECT_EQ(cgmtest::StateOf(*d, p).LineWidthUnit, 3);
}

// NCAR's indexed files never select a line colour: entry 1 (blue) draws them.
TEST(RealFiles, NcarLinesTakeTheDefaultColourIndex) {
    LOAD_OR_SKIP(d, "ncarg-pgkex04.bin.cgm");
    EXPECT_GT(CountWith(*d, kLinePen, dg::Color(0, 0, 1, 1)), 0u);
    EXPECT_EQ(CountWith(*d, kLinePen, dg::Color(0, 0, 0, 1)), 0u);
}

}  // namespace
