// Raster elements in whole metafiles, read through the picture body.
#include "RasterTestSupport.h"

#include "support/TempFile.h"

namespace rastertest {
namespace {

using cgmtest::CgmWriter;

struct Loaded {
    du::RefPtr<lm2d::DrawingData> Drawing{new lm2d::DrawingData};
    const std::vector<lm2d::BitmapRecord>& Bitmaps(unsigned sheet) {
        return Drawing->GetDrawingSheet(sheet, false)->GetBitmaps();
    }
};

void Load(const CgmWriter& w, Loaded& out) {
    cgmtest::TempFile file(w.Out);
    CGMBinParser parser;
    EXPECT_TRUE(parser.Load(file.Path.c_str(), out.Drawing.Get()));
}

TEST(RasterFileTest, CellArrayLandsOnItsPictureSheet) {
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody().EndPicture();
    w.BeginPicture().BeginPictureBody();
    w.ColourTable(1, {{255, 0, 0}, {0, 0, 255}});
    w.Element(4, 9, CellArrayParams(w.P, {}, {1, 2}));
    w.Polyline({{0, 0}, {1, 1}});
    w.EndPicture().EndMetafile();
    Loaded l;
    Load(w, l);
    ASSERT_EQ(l.Drawing->GetTotalDrawingSheets(), 1u);  // the first picture drew nothing
    ASSERT_EQ(l.Bitmaps(0).size(), 1u);
    EXPECT_EQ(Pixel(l.Bitmaps(0)[0], 0, 0), kRed);
    EXPECT_EQ(Pixel(l.Bitmaps(0)[0], 0, 1), kBlue);
}

// An open tile array outlives END PICTURE: its bitmap goes to the sheet of
// the picture that ends it.
TEST(RasterFileTest, TileArrayOpenAcrossPictures) {
    CgmWriter w;
    // The table of the whole metafile: a picture's own would end with it.
    w.BeginMetafile().MetafileDefaults(w.ElementBytes(5, 34, w.Make().ColourIndex(1).Rgb(0, 255, 0).Rgb(0, 0, 255)));
    w.BeginPicture().BeginPictureBody();
    w.Polyline({{0, 0}, {1, 1}});
    TileArraySpec s;
    s.TilesInPath = 2;
    w.Element(0, 19, BeginTileArrayParams(w.P, s));
    w.Element(4, 28, BitonalParams(w.P, 1, {}, {}, MethodRecord({}), {}, 0, 1));
    w.EndPicture();
    w.BeginPicture().BeginPictureBody();
    w.Polyline({{0, 0}, {1, 1}});
    w.Element(4, 29, TileParams(w.P, 6, MethodRecord(Group(6, 1, {0, 8})), {0, 2}));
    w.Element(0, 20);
    w.EndPicture().EndMetafile();
    Loaded l;
    Load(w, l);
    ASSERT_EQ(l.Drawing->GetTotalDrawingSheets(), 2u);
    EXPECT_TRUE(l.Bitmaps(0).empty());
    ASSERT_EQ(l.Bitmaps(1).size(), 1u);
    const lm2d::BitmapRecord& b = l.Bitmaps(1)[0];
    EXPECT_EQ(b.Width, 8);
    EXPECT_EQ(b.Height, 2);
    EXPECT_EQ(Pixel(b, 0, 0), kGreen);  // the bitonal tile's foreground
    EXPECT_EQ(Pixel(b, 1, 7), kBlue);   // the run-length tile: one run to its end
}

}  // namespace
}  // namespace rastertest
