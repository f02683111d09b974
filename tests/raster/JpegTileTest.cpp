// Baseline JPEG tiles, with streams made by libjpeg in the test.
#include "ImageStreams.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace rastertest {
namespace {

// Four quadrants: red, green / blue, white.
std::vector<Rgb> Quadrants(int size) {
    // Rows run from the top. At size 16 the quadrants meet at 8, and the tests sample at 2 and 13,
    // well away from the edges that JPEG compression blurs.
    std::vector<Rgb> p;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            p.push_back(y < size / 2 ? (x < size / 2 ? kRed : kGreen) : (x < size / 2 ? kBlue : kWhite));
    return p;
}

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance = 12) {
    // JPEG is lossy, so each channel may be off by the tolerance on its own. Returning an
    // AssertionResult puts both colours in the failure message.
    if (std::abs(got.R - want.R) <= tolerance && std::abs(got.G - want.G) <= tolerance &&
        std::abs(got.B - want.B) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " is not near " << want;
}

// A test calls Open once, then Jpeg for each tile. Tiles fill the array in the order they are
// sent, so the position of a tile follows from the number of calls before it.
class JpegTileTest : public ::testing::Test {
protected:
    void Open(int tilesInPath, int size) {
        TileArraySpec s;
        s.TilesInPath = tilesInPath;
        s.CellsInPath = s.CellsInLine = size;
        Parser.BeginTiles(BeginTileArrayParams(P, s));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(Parser.Tiles(), nullptr);
    }
    // Index members as the producers write them, then the stream.
    void Jpeg(const Bytes& stream) {
        // Two groups of type 11 with one 16-bit value each make a record that is not empty, so the
        // decoder has to consume exactly that much to find the start of the stream.
        Bytes groups = Group(11, 1, {0, 5});
        Bytes second = Group(11, 1, {0, 0});
        groups.insert(groups.end(), second.begin(), second.end());
        Parser.Tile(TileParams(P, 7, MethodRecord(groups), stream));
    }
    RasterParser Parser;
    Precisions P;
};

TEST_F(JpegTileTest, ColourTileKeepsItsColours) {
    Open(1, 16);
    Jpeg(EncodeJpeg(16, 16, Quadrants(16)));
    raster::TileArray& t = *Parser.Tiles();
    EXPECT_TRUE(Near(Cell(t, 2, 2), kRed));
    EXPECT_TRUE(Near(Cell(t, 2, 13), kGreen));
    EXPECT_TRUE(Near(Cell(t, 13, 2), kBlue));
    EXPECT_TRUE(Near(Cell(t, 13, 13), kWhite));
}

TEST_F(JpegTileTest, SmallerImageFillsOnlyTheTopLeft) {
    Open(1, 16);
    Jpeg(EncodeJpeg(8, 8, std::vector<Rgb>(64, kBlue)));
    raster::TileArray& t = *Parser.Tiles();
    // The 8 x 8 image ends at this cell. The two checked next are the first ones to the right of
    // it and below it, and they keep the white of a new array.
    EXPECT_TRUE(Near(Cell(t, 7, 7), kBlue));
    EXPECT_EQ(Cell(t, 0, 8), kWhite);
    EXPECT_EQ(Cell(t, 8, 0), kWhite);
}

TEST_F(JpegTileTest, LargerImageIsCutAtTheTile) {
    Open(2, 8);
    Jpeg(EncodeJpeg(16, 16, std::vector<Rgb>(256, kRed)));
    raster::TileArray& t = *Parser.Tiles();
    EXPECT_TRUE(Near(Cell(t, 7, 7), kRed));
    // Column 8 is where the second tile starts. No tile is sent for it, so any colour here would
    // have spilled over from the first.
    EXPECT_EQ(Cell(t, 0, 8), kWhite);  // the neighbouring tile
}

TEST_F(JpegTileTest, CommentAndApplicationMarkersAreSkipped) {
    Open(1, 16);
    Jpeg(EncodeJpeg(16, 16, Quadrants(16), false, true));
    EXPECT_TRUE(Near(Cell(*Parser.Tiles(), 13, 2), kBlue));
}

// libjpeg-turbo converts grey to RGB (classic libjpeg 6 refused): the tile
// shows the grey levels.
TEST_F(JpegTileTest, GreyTileDecodesToGrey) {
    Open(1, 16);
    std::vector<Rgb> grey;
    // The first 128 pixels are rows 0 to 7, so row 2 samples the dark half and row 13 the light
    // one.
    for (int i = 0; i < 256; ++i) grey.push_back(i < 128 ? Rgb{64, 64, 64} : Rgb{200, 200, 200});
    Jpeg(EncodeJpeg(16, 16, grey, true));
    Rgb top = Cell(*Parser.Tiles(), 2, 2), bottom = Cell(*Parser.Tiles(), 13, 2);
    EXPECT_TRUE(Near(top, {64, 64, 64}, 3));
    EXPECT_TRUE(Near(bottom, {200, 200, 200}, 3));
    // The channels must be exactly equal, not just near, since all three come from a single
    // component.
    EXPECT_EQ(top.R, top.G);
    EXPECT_EQ(top.G, top.B);
}

TEST_F(JpegTileTest, CorruptStreamsLeaveTheNextTileDecodable) {
    Open(4, 16);
    Bytes good = EncodeJpeg(16, 16, Quadrants(16));
    Bytes headerCut(good.begin(), good.begin() + 40);
    size_t scan = 0;  // the start of scan marker
    // Takes the last match, which is the scan header: inside the coded data a 0xFF byte is
    // followed by a stuffed zero or a restart marker, never by 0xDA.
    for (size_t i = 0; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) scan = i;
    ASSERT_GT(scan, 0u);
    // Keeps all the headers and two thirds of what follows from the scan marker on. With the
    // marker at 600 of 900 bytes, the cut falls at 800.
    Bytes scanCut(good.begin(), good.begin() + static_cast<long>(scan + (good.size() - scan) * 2 / 3));
    Bytes noise(good.size(), 0x3C);
    // Each stream uses up one tile even when it fails, so the four cover columns 0, 16, 32 and 48
    // onwards. If a failed tile did not advance the position, the good image would land too far
    // left.
    Jpeg(headerCut);
    Jpeg(noise);
    Jpeg(scanCut);
    Jpeg(good);
    raster::TileArray& t = *Parser.Tiles();
    EXPECT_EQ(Cell(t, 2, 2), kWhite);         // cut in the headers: nothing decoded
    EXPECT_EQ(Cell(t, 2, 18), kWhite);        // not a JPEG at all
    EXPECT_TRUE(Near(Cell(t, 2, 34), kRed));  // cut in the scan: the top was decoded
    EXPECT_TRUE(Near(Cell(t, 13, 61), kWhite));
    EXPECT_TRUE(Near(Cell(t, 2, 50), kRed));
    EXPECT_TRUE(Near(Cell(t, 13, 50), kBlue));
}

// Calls the decoder without the parser, so the test sets up the tile array itself; the cells must
// be allocated before decoding.
TEST(JpegTileDecoderTest, WorksOnABareBuffer) {
    raster::TileArray tiles;
    tiles.TilesInPath = tiles.TilesInLine = 1;
    tiles.CellsPerTileInPath = tiles.CellsPerTileInLine = 8;
    ASSERT_TRUE(tiles.AllocateCells());
    Bytes data{0};  // an empty method-specific parameters record
    Bytes jpeg = EncodeJpeg(8, 8, std::vector<Rgb>(64, kGreen));
    data.insert(data.end(), jpeg.begin(), jpeg.end());
    cgm::ParamCursor in(data.data(), data.size());
    raster::MethodParameters params;
    // Default colours are enough, because the green expected below comes from the stream itself.
    raster::DecodeJpegTile(tiles, in, raster::RasterColours(), params);
    EXPECT_TRUE(Near(Cell(tiles, 4, 4), kGreen));
}

}  // namespace
}  // namespace rastertest
