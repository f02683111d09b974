// CCITT T.6 bitonal tiles, with bitstreams made by libtiff itself.
#include "RasterTestSupport.h"
#include "support/ImageEncoders.h"

#include <map>

namespace rastertest {
namespace {

using imageenc::EncodeT6;

class T6TileTest : public ::testing::Test {
protected:
    void SetUp() override { Parser.SetTable({kWhite, kRed, kBlue, kGreen}); }
    void Open(int tilesInPath, int width, int height) {
        TileArraySpec s;
        s.TilesInPath = tilesInPath;
        s.CellsInPath = width;
        s.CellsInLine = height;
        Parser.BeginTiles(BeginTileArrayParams(P, s));
        ASSERT_NE(Parser.Tiles(), nullptr);
    }
    // Background blue, foreground red.
    void T6(const Bytes& data) { Parser.Bitonal(BitonalParams(P, 2, {}, {}, MethodRecord({}), data, 2, 1)); }
    RasterParser Parser;
    Precisions P;
};

TEST_F(T6TileTest, BlackBitsTakeTheForeground) {
    Open(1, 16, 2);
    std::vector<std::vector<bool>> image(2, std::vector<bool>(16, false));
    for (int x = 0; x < 8; ++x) image[0][x] = true;
    for (int x = 0; x < 16; x += 3) image[1][x] = true;
    T6(EncodeT6(image));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(Cell(*Parser.Tiles(), y, x), image[y][x] ? kRed : kBlue) << y << " " << x;
}

TEST_F(T6TileTest, InMemoryTiffLayout) {
    Bytes data(100, 0x5A);
    size_t size = 0;
    auto tiff = raster::BuildT6Tiff(16, 2, data.data(), 100, &size);
    ASSERT_EQ(size, 262u);
    const unsigned char* t = tiff.get();
    EXPECT_EQ(t[0], 'I');
    EXPECT_EQ(LE16(t + 2), 42);
    EXPECT_EQ(LE32(t + 4), 24u);
    EXPECT_EQ(LE16(t + 24), 11);
    std::map<int, uint32_t> values;
    for (int e = 0; e < 11; ++e) {
        const unsigned char* p = t + 26 + 12 * e;
        values[LE16(p)] = LE16(p + 2) == TIFF_SHORT ? LE16(p + 8) : LE32(p + 8);
    }
    EXPECT_EQ(values[TIFFTAG_IMAGEWIDTH], 16u);
    EXPECT_EQ(values[TIFFTAG_IMAGELENGTH], 2u);
    EXPECT_EQ(values[TIFFTAG_COMPRESSION], 4u);
    EXPECT_EQ(values[TIFFTAG_STRIPOFFSETS], 162u);
    EXPECT_EQ(values[TIFFTAG_STRIPBYTECOUNTS], 100u);
    EXPECT_EQ(LE32(t + 158), 0u);
    EXPECT_EQ(0, std::memcmp(t + 162, data.data(), 100));
}

TEST_F(T6TileTest, CorruptStreamLeavesTheNextTileDecodable) {
    Open(3, 16, 4);
    std::vector<std::vector<bool>> image(4, std::vector<bool>(16, true));
    Bytes good = EncodeT6(image);
    Bytes garbage(good.size(), 0xFF);
    T6(garbage);
    T6({});
    T6(good);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Cell(*Parser.Tiles(), 3, 32 + x), kRed) << x;
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Cell(*Parser.Tiles(), 0, 16 + x), kWhite) << x;  // empty: unchanged
}

TEST_F(T6TileTest, CutStreamKeepsTheLinesBeforeTheCut) {
    Open(1, 32, 16);
    std::vector<std::vector<bool>> image(16, std::vector<bool>(32, false));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) image[y][x] = ((x / (1 + y % 5)) + y) % 2 == 0;
    Bytes stream = EncodeT6(image);
    stream.resize(stream.size() / 2);
    T6(stream);
    raster::TileArray& t = *Parser.Tiles();
    for (int x = 0; x < 32; ++x) EXPECT_EQ(Cell(t, 0, x), image[0][x] ? kRed : kBlue) << x;
    // libtiff ends a cut stream with white lines: the background.
    for (int x = 0; x < 32; ++x) EXPECT_EQ(Cell(t, 15, x), kBlue) << x;
}

}  // namespace
}  // namespace rastertest
