// PNG tiles, with streams made by libpng in the test and split the way the
// tiles carry them: the chunks before the image data in the method-specific
// parameters, the rest as the bitstream.
#include "ImageStreams.h"

#include <png.h>

namespace rastertest {
namespace {

class PngTileTest : public ::testing::Test {
protected:
    void Open(int tilesInPath, int size) {
        TileArraySpec s;
        s.TilesInPath = tilesInPath;
        s.CellsInPath = s.CellsInLine = size;
        Parser.BeginTiles(BeginTileArrayParams(P, s));
        ASSERT_NE(Parser.Tiles(), nullptr);
    }
    void Png(const Bytes& png) {
        std::vector<Bytes> head;
        Bytes rest;
        SplitPng(png, head, rest);
        Parser.Tile(TileParams(P, 9, MethodRecord(ChunkGroup(head)), rest));
    }
    RasterParser Parser;
    Precisions P;
};

// Each kind of PNG: a 4 x 2 image whose first row is red, green, blue, white
// and whose second row is black; grey images use their own levels.
TEST_F(PngTileTest, EveryColourTypeKeepsItsColours) {
    const std::vector<Rgb> row0{kRed, kGreen, kBlue, kWhite};
    struct Case {
        const char* What;
        PngSpec Spec;
        std::vector<std::vector<int>> Samples;
        std::vector<Rgb> Expected;  // row 0, then row 1
    } cases[] = {
        {"palette",
         {PNG_COLOR_TYPE_PALETTE, 8, false, {kBlack, kRed, kGreen, kBlue, kWhite}},
         {{1, 2, 3, 4}, {0, 0, 0, 0}},
         {}},
        {"palette 2-bit",
         {PNG_COLOR_TYPE_PALETTE, 2, false, {kBlack, kRed, kGreen, kBlue}},
         {{1, 2, 3, 0}, {0, 0, 0, 0}},
         {kRed, kGreen, kBlue, kBlack}},
        {"grey",
         {PNG_COLOR_TYPE_GRAY, 8, false, {}},
         {{10, 20, 30, 255}, {0, 0, 0, 0}},
         {{10, 10, 10}, {20, 20, 20}, {30, 30, 30}, kWhite}},
        {"grey 1-bit",
         {PNG_COLOR_TYPE_GRAY, 1, false, {}},
         {{1, 0, 1, 1}, {0, 0, 0, 0}},
         {kWhite, kBlack, kWhite, kWhite}},
        {"grey with alpha",
         {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}},
         {{10, 255, 20, 0, 30, 128, 255, 255}, {0, 255, 0, 255, 0, 255, 0, 255}},
         {{10, 10, 10}, {20, 20, 20}, {30, 30, 30}, kWhite}},
        {"rgb",
         {PNG_COLOR_TYPE_RGB, 8, false, {}},
         {{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, std::vector<int>(12, 0)},
         {}},
        {"rgb 16-bit",
         {PNG_COLOR_TYPE_RGB, 16, false, {}},
         {{65535, 0, 0, 0, 65535, 0, 0, 0, 65535, 65535, 65535, 65535}, std::vector<int>(12, 0)},
         {}},
        {"rgba",
         {PNG_COLOR_TYPE_RGBA, 8, false, {}},
         {{255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 7}, std::vector<int>(16, 0)},
         {}},
        {"rgb interlaced",
         {PNG_COLOR_TYPE_RGB, 8, true, {}},
         {{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, std::vector<int>(12, 0)},
         {}},
    };
    for (const Case& c : cases) {
        RasterParser parser;
        TileArraySpec s;
        parser.BeginTiles(BeginTileArrayParams(P, s));  // one 4 x 2 tile
        std::vector<Bytes> head;
        Bytes rest;
        SplitPng(EncodePng(c.Spec, 4, 2, c.Samples), head, rest);
        ASSERT_FALSE(head.empty()) << c.What;
        parser.Tile(TileParams(P, 9, MethodRecord(ChunkGroup(head)), rest));
        const std::vector<Rgb>& want = c.Expected.empty() ? row0 : c.Expected;
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Cell(*parser.Tiles(), 0, x), want[static_cast<size_t>(x)]) << c.What << " " << x;
            EXPECT_EQ(Cell(*parser.Tiles(), 1, x), kBlack) << c.What << " " << x;
        }
    }
}

TEST_F(PngTileTest, PaletteRedIsStoredBlueGreenRed) {
    Open(1, 4);
    PngSpec s{PNG_COLOR_TYPE_PALETTE, 8, false, {{255, 0, 0}}};
    Png(EncodePng(s, 1, 1, {{0}}));
    const unsigned char* cell = Parser.Tiles()->CellData();
    EXPECT_EQ(cell[0], 0x00);
    EXPECT_EQ(cell[1], 0x00);
    EXPECT_EQ(cell[2], 0xFF);
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 1), kWhite);
}

TEST_F(PngTileTest, IndexesBeyondThePaletteLeaveTheCell) {
    Open(1, 4);
    PngSpec s{PNG_COLOR_TYPE_PALETTE, 8, false, {kRed, kBlue}};
    Png(EncodePng(s, 3, 1, {{1, 7, 255}}));
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 0), kBlue);
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 1), kWhite);
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 2), kWhite);
}

TEST_F(PngTileTest, SplitChunksDecodeLikeTheWholeFile) {
    std::vector<std::vector<int>> samples;
    for (int y = 0; y < 8; ++y) {
        std::vector<int> row;
        for (int x = 0; x < 8; ++x) row.insert(row.end(), {x * 30, y * 30, (x + y) * 15});
        samples.push_back(row);
    }
    Bytes png = EncodePng({}, 8, 8, samples);
    Open(2, 8);
    Png(png);  // the head chunks in the parameters
    // The whole file after the signature as the bitstream, no parameters.
    Parser.Tile(TileParams(P, 9, MethodRecord({}), Bytes(png.begin() + 8, png.end())));
    raster::TileArray& t = *Parser.Tiles();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(Cell(t, y, x), (Rgb{x * 30, y * 30, (x + y) * 15})) << y << " " << x;
            EXPECT_EQ(Cell(t, y, x), Cell(t, y, 8 + x));
        }
}

TEST_F(PngTileTest, CorruptStreamsLeaveTheNextTileDecodable) {
    std::vector<std::vector<int>> samples(8, std::vector<int>(24, 0));
    for (auto& r : samples)
        for (size_t i = 0; i < r.size(); i += 3) r[i] = 255;  // red
    PngSpec stored;
    stored.Level = 0;
    Bytes good = EncodePng(stored, 8, 8, samples);
    ASSERT_EQ(std::memcmp(&good[37], "IDAT", 4), 0);
    Bytes badCrc = good;
    badCrc[16 + 3] ^= 0x01;  // the IHDR's width: its CRC no longer matches
    // Cut in the middle of the stored rows (zlib header, block header, then
    // 25 bytes a row from offset 41): rows 0 to 3 lie in the 128 bytes before
    // the cut, which the decoder takes in 64-byte pieces, and are kept.
    Bytes cut(good.begin(), good.begin() + 41 + 150);
    Open(4, 8);
    Png(badCrc);
    Png(cut);
    Parser.Tile(TileParams(P, 9, MethodRecord({}), {1, 2, 3, 4, 5}));  // no header chunks at all
    Png(good);
    raster::TileArray& t = *Parser.Tiles();
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(Cell(t, y, 0), kWhite) << y;
        EXPECT_EQ(Cell(t, y, 8), y < 4 ? kRed : kWhite) << y;
        EXPECT_EQ(Cell(t, y, 16), kWhite) << y;
        EXPECT_EQ(Cell(t, y, 24 + y), kRed) << y;
    }
}

}  // namespace
}  // namespace rastertest
