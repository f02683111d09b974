// Every plain binary metafile of the corpus draws one label per text element,
// one circle per circle, one arc per circular arc, one elliptical arc per
// ellipse or elliptical arc element and a polyline per Bezier segment.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Counts {
    int Labels = 0, Circles = 0, CircularArcs = 0, EllipticalArcs = 0, Beziers = 0, Figures = 0;
};

// Counts the drawing elements of the metafiles of a binary file by walking
// the element headers (the pieces of a closed figure draw as its one region);
// false when the file is not binary.
bool CountElements(const fs::path& path, Counts& out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 2 || d[0] != 0) return false;
    size_t i = 0;
    int depth = 0;
    while (i + 2 <= d.size()) {
        const unsigned w = d[i] << 8 | d[i + 1];
        i += 2;
        const int key = (w >> 12) * 128 + ((w >> 5) & 0x7F);
        size_t length = w & 0x1F;
        if (length == 31) {
            length = 0;
            for (bool more = true; more;) {
                if (i + 2 > d.size()) return true;
                const unsigned h = d[i] << 8 | d[i + 1];
                i += 2;
                length += h & 0x7FFF;
                i += h & 0x7FFF;
                more = (h & 0x8000) != 0;
            }
        } else {
            i += length;
        }
        if (length & 1) ++i;
        if (key == 8 && depth++ == 0) ++out.Figures;
        if (key == 9 && depth > 0) --depth;
        if (depth > 0 && key != 516 && key != 517) continue;
        switch (key) {
            case 2:  // END METAFILE: the walk goes on only into another metafile
                if (i + 2 > d.size() || d[i] != 0 || (d[i + 1] >> 5) != 1) return true;
                break;
            case 516:
            case 517: ++out.Labels; break;
            case 524: ++out.Circles; break;
            case 525:
            case 526:
            case 527:
            case 528:
            case 532: ++out.CircularArcs; break;
            case 529:
            case 530:
            case 531: ++out.EllipticalArcs; break;
            case 538: ++out.Beziers; break;
            default: break;
        }
    }
    return true;
}

}  // namespace

TEST(BinaryDrawCorpus, TextCirclesArcsAndCurvesAllDraw) {
    std::error_code ec;
    if (!fs::is_directory(LUMORA_CORPUS_DIR, ec)) GTEST_SKIP() << "no corpus at " << LUMORA_CORPUS_DIR;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(LUMORA_CORPUS_DIR, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        const auto ext = it->path().extension().string();
        if (it->is_regular_file() && ext != ".gz" && ext != ".ncgm" && ext != ".md" && ext != ".tsv")
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    int checked = 0, bezierFiles = 0;
    for (const auto& f : files) {
        Counts want;
        if (!CountElements(f, want)) continue;
        SCOPED_TRACE(f.string());
        std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(f.string())));
        ASSERT_TRUE(parser);
        lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
        testing::internal::CaptureStdout();
        ASSERT_TRUE(parser->Load(f.string().c_str(), drawing.Get()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no B-spline refused
        Counts got;
        int bezierPolylines = 0, regions = 0;
        for (unsigned s = 0; s < drawing->GetTotalDrawingSheets(); ++s) {
            const auto* sheet = drawing->GetDrawingSheet(s, false);
            got.Labels += static_cast<int>(sheet->GetLabels().size());
            got.Circles += static_cast<int>(sheet->GetCircles().size());
            got.CircularArcs += static_cast<int>(sheet->GetCircularArcs().size());
            got.EllipticalArcs += static_cast<int>(sheet->GetEllipticalArcs().size());
            for (const auto& p : sheet->GetPrimitives()) {
                if (p.Kind == lm2d::PrimitiveKind::Polyline && p.Count == 22) ++bezierPolylines;
                if (p.Kind == lm2d::PrimitiveKind::Region) ++regions;
            }
        }
        EXPECT_EQ(regions, want.Figures);
        // A text along a path left, up or down gives a label per character.
        EXPECT_GE(got.Labels, want.Labels);
        EXPECT_EQ(got.Circles, want.Circles);
        EXPECT_EQ(got.CircularArcs, want.CircularArcs);
        EXPECT_EQ(got.EllipticalArcs, want.EllipticalArcs);
        // Every Bezier element gives at least one 22-point polyline.
        EXPECT_GE(bezierPolylines, want.Beziers);
        if (want.Beziers) ++bezierFiles;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_GT(bezierFiles, 0);
}
