// Sheets drawn by several workers at once come out as drawn one by one.

#include "RenderTestSupport.h"

namespace rendertest {
namespace {

// Three sheets: lines, a filled square with a label, a circle.
lm2d::DrawingDataPtr ThreeSheets() {
    lm2d::DrawingDataPtr d(new lm2d::DrawingData());
    for (unsigned k = 0; k < 3; ++k) {
        lm2d::DrawingSheetData* sheet = d->GetDrawingSheet(k, true);
        d->CurrentPen = 0;
        for (int i = 0; i < 200; ++i) {
            lm2d::dvPoint2DList list;
            list.Add(0, i * 0.5);
            list.Add(100, 100 - i * 0.5 * k);
            sheet->AddPolyline(list, false);
        }
        d->CurrentPen = 2;
        d->Pens.SetPenIndexColor(2, dg::Color(1, 0, 0, 1));
        const dg::DPoint2D square[] = {{20, 20}, {20, 60}, {60, 60}, {60, 20}};
        sheet->AddPolygon(4, square);
        d->CurrentPen = 3;
        d->SetLabel("Sheet " + std::to_string(k));
        d->LabelPosition = {10, 80};
        d->CharacterHeight = 6;
        sheet->AddLabel();
        sheet->AddCircle(dg::DCircle2D({70, 30}, 10 + k));
    }
    return d;
}

TEST(ParallelSheets, EveryWorkerCountDrawsWhatOneByOneDraws) {
    lm2d::DrawingDataPtr d = ThreeSheets();
    TempDir dir;
    std::vector<unsigned> sheets = {0, 1, 2};
    std::string error;
    std::vector<std::string> one;
    for (unsigned k : sheets) {
        one.push_back(dir.File("one-" + std::to_string(k) + ".png"));
        ASSERT_TRUE(lmrender::WriteSheetFile(*d, k, lmrender::OutputFormat::Png, {}, one.back(), error)) << error;
    }
    for (unsigned workers : {1u, 2u, 3u, 0u}) {
        SCOPED_TRACE(workers);
        std::vector<std::string> paths;
        for (unsigned k : sheets)
            paths.push_back(dir.File("w" + std::to_string(workers) + "-" + std::to_string(k) + ".png"));
        size_t calls = 0;
        ASSERT_TRUE(lmrender::WriteSheetFiles(
            *d, sheets, lmrender::OutputFormat::Png, {}, paths, error, [&](unsigned, size_t, size_t) { ++calls; },
            workers))
            << error;
        EXPECT_GE(calls, sheets.size());
        for (size_t i = 0; i < sheets.size(); ++i) EXPECT_EQ(Slurp(paths[i]), Slurp(one[i])) << i;
    }
}

TEST(ParallelSheets, TheFirstFailureIsReported) {
    lm2d::DrawingDataPtr d = ThreeSheets();
    TempDir dir;
    std::string error;
    EXPECT_FALSE(lmrender::WriteSheetFiles(*d, {0, 7}, lmrender::OutputFormat::Png, {},
                                           {dir.File("a.png"), dir.File("b.png")}, error));
    EXPECT_NE(error.find("no sheet 7"), std::string::npos) << error;
    EXPECT_FALSE(lmrender::WriteSheetFiles(*d, {0, 1}, lmrender::OutputFormat::Png, {},
                                           {dir.File("a.png"), "/nonexistent/dir/b.png"}, error, {}, 2));
    EXPECT_NE(error.find("cannot write /nonexistent/dir/b.png"), std::string::npos) << error;
    EXPECT_FALSE(lmrender::WriteSheetFiles(*d, {0}, lmrender::OutputFormat::Png, {}, {}, error));
}

}  // namespace
}  // namespace rendertest
