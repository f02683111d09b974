// Raster images of real producers' files load into bitmaps.
#include "RasterTestSupport.h"

#include <sys/stat.h>

namespace rastertest {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

using LoadingParser = cgmtest::BinaryHarness;

struct CorpusCase {
    const char* Path;
    size_t Bitmaps;  // on the first sheet that has any
    int Width, Height;
};

TEST(RasterCorpusTest, CellAndTileArraysBecomeBitmaps) {
    const CorpusCase cases[] = {
        {"real/ncarg-fcell.bin.cgm", 1, 50, 50},
        {"real/ncarg-fcell0.bin.cgm", 1, 2, 3},
        {"real/ncarg-pgkex02.bin.cgm", 1, 24, 12},
        {"public/jcgm-core/samples/allelm01.cgm", 1, 2, 2},
        {"public/MihailCosmin-CGM/python/tests/original_examples/ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1.cgm", 2,
         505, 896},
    };
    for (const CorpusCase& c : cases) {
        std::string path = std::string(LUMORA_CORPUS_DIR) + "/" + c.Path;
        if (!Exists(path)) {
            GTEST_SKIP() << "corpus not present: " << path;
        }
        du::RefPtr<lm2d::DrawingData> drawing(new lm2d::DrawingData);
        LoadingParser parser;
        ASSERT_TRUE(parser.Load(path.c_str(), drawing.Get())) << c.Path;
        size_t found = 0;
        const lm2d::BitmapRecord* first = nullptr;
        for (unsigned i = 0; i < drawing->GetTotalDrawingSheets(); ++i) {
            const auto& bitmaps = drawing->GetDrawingSheet(i, false)->GetBitmaps();
            if (!bitmaps.empty() && !first) {
                found = bitmaps.size();
                first = &bitmaps[0];
            }
        }
        ASSERT_NE(first, nullptr) << c.Path;
        EXPECT_EQ(found, c.Bitmaps) << c.Path;
        EXPECT_EQ(first->Width, c.Width) << c.Path;
        EXPECT_EQ(first->Height, c.Height) << c.Path;
        EXPECT_LT(first->Left, first->Right) << c.Path;
        EXPECT_LT(first->Bottom, first->Top) << c.Path;
    }
}

}  // namespace
}  // namespace rastertest
