// Tile arrays: the elements, placement in the grid, the uniform, bitmap and
// run-length tiles, and the bitmap of the image window.
#include "RasterTestSupport.h"
#include "raster/RasterBudget.h"

namespace rastertest {
namespace {

class TileArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Parser.SetTable({kWhite, kRed, kBlue, kGreen}); }
    RasterParser Parser;
    Precisions P;
};

TEST_F(TileArrayTest, BitonalFillsLandInPathOrder) {
    TileArraySpec s;
    s.TilesInPath = 2;
    Parser.BeginTiles(BeginTileArrayParams(P, s));
    ASSERT_NE(Parser.Tiles(), nullptr);
    EXPECT_EQ(Parser.Tiles()->GridWidth(), 8);
    EXPECT_EQ(Parser.Tiles()->GridHeight(), 2);
    Parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}, 0, 1));  // foreground: red
    Parser.Bitonal(BitonalParams(P, 0, {}, {}, MethodRecord({}), {}, 0, 1));  // background: white
    for (int line = 0; line < 2; ++line)
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(Cell(*Parser.Tiles(), line, j), j < 4 ? kRed : kWhite) << line << " " << j;
    EXPECT_EQ(Parser.Tiles()->TileIndex, 2);
}

TEST_F(TileArrayTest, UncompressedBitonalRowsAreUnpaddedMsbFirst) {
    TileArraySpec s;
    s.CellsInPath = 10;
    s.CellsInLine = 2;
    Parser.BeginTiles(BeginTileArrayParams(P, s));
    // Line 0: cells 0 and 9 set; line 1: cell 1 only.
    Parser.Bitonal(BitonalParams(P, 5, {}, {}, MethodRecord({}), {0x80, 0x40, 0x40, 0x00}, 2, 1));
    raster::TileArray& t = *Parser.Tiles();
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(Cell(t, 0, j), (j == 0 || j == 9) ? kRed : kBlue) << j;
        EXPECT_EQ(Cell(t, 1, j), j == 1 ? kRed : kBlue) << j;
    }
}

TEST_F(TileArrayTest, ShortBitmapDataLeavesTheTileWhite) {
    TileArraySpec s;
    s.CellsInPath = 10;
    Parser.BeginTiles(BeginTileArrayParams(P, s));
    Parser.Bitonal(BitonalParams(P, 5, {}, {}, MethodRecord({}), {0xFF, 0xFF, 0xFF}, 2, 1));
    for (int j = 0; j < 10; ++j) EXPECT_EQ(Cell(*Parser.Tiles(), 1, j), kWhite);
}

TEST_F(TileArrayTest, BitonalColoursWithoutTableEntries) {
    Parser.SetTable(std::vector<Rgb>(256, kGreen));
    P.ColourIndex = 16;
    Parser.Apply(P);
    Parser.BeginTiles(BeginTileArrayParams(P, {}));
    Parser.Bitonal(BitonalParams(P, 5, {}, {}, MethodRecord({}), {0xA0, 0xA0}, 999, 999));
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 0), kBlack);
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 1), kWhite);
}

TEST_F(TileArrayTest, DirectBitonalColours) {
    P.ColourMode = 1;
    Parser.SetDirect(true);
    Parser.BeginTiles(BeginTileArrayParams(P, {}));
    Parser.Bitonal(BitonalParams(P, 5, {1, 2, 3}, {200, 100, 50}, MethodRecord({}), {0x80, 0x00}));
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 1), (Rgb{1, 2, 3}));
}

TEST_F(TileArrayTest, UnsupportedCompressionsStillAdvanceTheTile) {
    TileArraySpec s;
    s.TilesInPath = 3;
    Parser.BeginTiles(BeginTileArrayParams(P, s));
    Parser.Bitonal(BitonalParams(P, 3, {}, {}, MethodRecord({}), {1, 2, 3, 4}));  // T.4
    Parser.Tile(TileParams(P, 8, MethodRecord({}), {1, 2, 3, 4}));                // LZW
    Parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}, 0, 2));
    raster::TileArray& t = *Parser.Tiles();
    EXPECT_EQ(t.TileIndex, 3);
    for (int j = 0; j < 12; ++j) EXPECT_EQ(Cell(t, 0, j), j < 8 ? kWhite : kBlue) << j;
}

TEST_F(TileArrayTest, RunLengthTilesCarryRunsAcrossLines) {
    TileArraySpec s;
    s.CellsInPath = 3;
    s.CellsInLine = 2;
    Parser.BeginTiles(BeginTileArrayParams(P, s));
    Bytes record = MethodRecord(Group(6, 1, {0x00, 0x08}));  // run counts of 8 bits
    Parser.Tile(TileParams(P, 6, record, {4, 1, 1, 2, 0, 3}));
    raster::TileArray& t = *Parser.Tiles();
    const Rgb line0[] = {kRed, kRed, kRed}, line1[] = {kRed, kBlue, kGreen};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(Cell(t, 0, j), line0[j]) << j;
        EXPECT_EQ(Cell(t, 1, j), line1[j]) << j;
    }
}

TEST_F(TileArrayTest, RunLengthNeedsItsPrecisionMember) {
    Parser.BeginTiles(BeginTileArrayParams(P, {}));
    Parser.Tile(TileParams(P, 6, MethodRecord({}), {8, 1}));
    Parser.Tile(TileParams(P, 6, MethodRecord(Group(11, 1, {0, 8})), {8, 1}));
    EXPECT_EQ(Parser.Tiles()->TileIndex, 2);
    // The first tile has no precision member and stays white; the second lies
    // beyond the one-tile grid.
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 0), kWhite);
}

TEST_F(TileArrayTest, TilesBeyondTheGridAreIgnored) {
    Parser.BeginTiles(BeginTileArrayParams(P, {}));
    Parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}, 0, 1));
    for (int k = 0; k < 3; ++k) Parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}, 0, 2));
    EXPECT_EQ(Cell(*Parser.Tiles(), 1, 3), kRed);
    EXPECT_EQ(Parser.Tiles()->TileIndex, 4);
}

TEST_F(TileArrayTest, GridsThatCannotBeHeldAreNotOpened) {
    struct Case {
        int TilesInPath, TilesInLine, CellsInPath, CellsInLine;
    } cases[] = {{0, 1, 4, 4},        {1, -1, 4, 4}, {1, 1, 0, 4}, {1, 1, 4, -2}, {32767, 32767, 32767, 32767},
                 {16384, 1, 16384, 2}};
    for (const Case& c : cases) {
        RasterParser parser;
        TileArraySpec s;
        s.TilesInPath = c.TilesInPath;
        s.TilesInLine = c.TilesInLine;
        s.CellsInPath = c.CellsInPath;
        s.CellsInLine = c.CellsInLine;
        parser.BeginTiles(BeginTileArrayParams(P, s));
        EXPECT_EQ(parser.Tiles(), nullptr) << c.TilesInPath << " " << c.CellsInPath;
        parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}));
        parser.EndTiles();
        EXPECT_EQ(parser.BitmapCount(), 0u);
    }
}

// Every grid and cell array of a load draws on one budget: one largest image,
// then cells in proportion to the data read, so that element after element
// of a small file cannot each allocate the largest image.
TEST(RasterBudgetTest, OneLargestImageThenCellsForTheBytesRead) {
    using cgm::limits::kRasterBudgetCells;
    using cgm::limits::kRasterBudgetCellsPerByte;
    raster::RasterBudget budget;
    EXPECT_TRUE(budget.Take(kRasterBudgetCells - 10, 0));
    EXPECT_FALSE(budget.Take(11, 0));  // refused whole, nothing counted
    EXPECT_TRUE(budget.Take(10, 0));
    EXPECT_FALSE(budget.Take(1, 0));
    EXPECT_TRUE(budget.Take(2 * kRasterBudgetCellsPerByte, 2));
    EXPECT_FALSE(budget.Take(1, 2));
    EXPECT_FALSE(budget.Take(-1, 1u << 20));
    EXPECT_TRUE(budget.Take(kRasterBudgetCells, UINT64_MAX));  // no overflow for any byte count
    budget.Reset();
    EXPECT_EQ(budget.Used(), 0);
    EXPECT_TRUE(budget.Take(kRasterBudgetCells, 0));
}

TEST_F(TileArrayTest, ElementsWithoutAnOpenArrayAreIgnoredAndASecondBeginDiscards) {
    Parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}));
    Parser.Tile(TileParams(P, 6, MethodRecord({}), {}));
    Parser.EndTiles();
    EXPECT_EQ(Parser.BitmapCount(), 0u);
    Parser.BeginTiles(BeginTileArrayParams(P, {}));
    Parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}, 0, 1));
    Parser.BeginTiles(BeginTileArrayParams(P, {}));
    EXPECT_EQ(Parser.Tiles()->TileIndex, 0);
    EXPECT_EQ(Cell(*Parser.Tiles(), 0, 0), kWhite);
    Parser.EndTiles();
    EXPECT_EQ(Parser.BitmapCount(), 1u);
    EXPECT_EQ(Parser.Tiles(), nullptr);
}

// The window's first line is the bottom row when lines rise from the
// position (0 and 270) and the top row when they fall from it (1 and 90).
TEST_F(TileArrayTest, DirectionsPlaceTheWindow) {
    struct Case {
        int Direction;
        float Bottom, Top;
        bool FirstLineAtBottom;
    } cases[] = {{0, 20, 70, true}, {270, 20, 70, true}, {1, -30, 20, false}, {90, -30, 20, false}};
    for (const Case& c : cases) {
        RasterParser parser;
        parser.SetTable({kWhite, kRed, kBlue});
        TileArraySpec s;
        s.Px = 10;
        s.Py = 20;
        s.LineDirection = c.Direction;
        s.TilesInPath = 2;
        s.TilesInLine = 5;
        s.CellsInPath = 50;
        s.CellsInLine = 10;
        parser.BeginTiles(BeginTileArrayParams(P, s));
        parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}, 0, 1));  // tile 0: lines 0..9, red
        parser.EndTiles();
        ASSERT_EQ(parser.BitmapCount(), 1u) << c.Direction;
        const lm2d::BitmapRecord& b = parser.Bitmap();
        EXPECT_EQ(b.Width, 100);
        EXPECT_EQ(b.Height, 50);
        EXPECT_EQ(b.Left, 10.0f);
        EXPECT_EQ(b.Right, 110.0f);
        EXPECT_EQ(b.Bottom, c.Bottom) << c.Direction;
        EXPECT_EQ(b.Top, c.Top) << c.Direction;
        int redRow = c.FirstLineAtBottom ? 0 : 49, whiteRow = c.FirstLineAtBottom ? 49 : 0;
        EXPECT_EQ(Pixel(b, redRow, 0), kRed) << c.Direction;
        EXPECT_EQ(Pixel(b, redRow, 50), kWhite) << c.Direction;
        EXPECT_EQ(Pixel(b, whiteRow, 0), kWhite) << c.Direction;
    }
}

TEST_F(TileArrayTest, ExtentIsCellsOverCellSizeTimesScale) {
    TileArraySpec s;
    s.CellsInPath = 8;
    s.CellsInLine = 4;
    s.CellSizeInPath = 2.0;
    s.CellSizeInLine = 0.5;
    Parser.SetScale(3.0f);
    Parser.BeginTiles(BeginTileArrayParams(P, s));  // position scaled: (0, 0)
    Parser.EndTiles();
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    EXPECT_EQ(Parser.Bitmap().Left, 0.0f);
    EXPECT_EQ(Parser.Bitmap().Right, 12.0f);
    EXPECT_EQ(Parser.Bitmap().Bottom, 0.0f);
    EXPECT_EQ(Parser.Bitmap().Top, 24.0f);
}

TEST_F(TileArrayTest, NothingIsAddedForOtherDirectionsOrZeroCellSizes) {
    struct Case {
        int PathDirection, LineDirection;
        double CellSize;
    } cases[] = {{1, 0, 1.0}, {0, 2, 1.0}, {0, 180, 1.0}, {0, 0, 0.0}};
    for (const Case& c : cases) {
        RasterParser parser;
        TileArraySpec s;
        s.PathDirection = c.PathDirection;
        s.LineDirection = c.LineDirection;
        s.CellSizeInPath = c.CellSize;
        parser.BeginTiles(BeginTileArrayParams(P, s));
        ASSERT_NE(parser.Tiles(), nullptr);
        parser.EndTiles();
        EXPECT_EQ(parser.BitmapCount(), 0u) << c.PathDirection << " " << c.LineDirection;
        EXPECT_EQ(parser.Tiles(), nullptr);
    }
}

TEST_F(TileArrayTest, WindowCopiesItsCells) {
    TileArraySpec s;
    s.TilesInPath = 2;
    s.TilesInLine = 2;
    s.CellsInPath = 2;
    s.CellsInLine = 2;
    s.OffsetInPath = 1;
    s.OffsetInLine = 1;
    s.ImageCellsInPath = 2;
    s.ImageCellsInLine = 2;
    Parser.BeginTiles(BeginTileArrayParams(P, s));
    for (int colour : {1, 2, 3, 0}) Parser.Bitonal(BitonalParams(P, 1, {}, {}, MethodRecord({}), {}, 0, colour));
    Parser.EndTiles();
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    const lm2d::BitmapRecord& b = Parser.Bitmap();
    EXPECT_EQ(b.Width, 2);
    EXPECT_EQ(b.Height, 2);
    // Grid lines 1 and 2, columns 1 and 2: red blue / green white.
    EXPECT_EQ(Pixel(b, 0, 0), kRed);
    EXPECT_EQ(Pixel(b, 0, 1), kBlue);
    EXPECT_EQ(Pixel(b, 1, 0), kGreen);
    EXPECT_EQ(Pixel(b, 1, 1), kWhite);
}

// A window reaching off the grid shows the part on the grid, where the whole
// window would have put it.
TEST_F(TileArrayTest, WindowIsClippedToTheGrid) {
    struct Case {
        int OffsetInPath, OffsetInLine, Cells;
        int Width, Height;
        float Left, Right, Bottom, Top;
    } cases[] = {
        {2, 0, 4, 2, 4, 0, 2, 0, 4},
        {-2, -1, 4, 2, 3, 2, 4, 1, 4},
        {0, 0, 30000, 4, 4, 0, 4, 0, 4},
    };
    for (const Case& c : cases) {
        RasterParser parser;
        TileArraySpec s;
        s.CellsInPath = 4;
        s.CellsInLine = 4;
        s.OffsetInPath = c.OffsetInPath;
        s.OffsetInLine = c.OffsetInLine;
        s.ImageCellsInPath = s.ImageCellsInLine = c.Cells;
        parser.BeginTiles(BeginTileArrayParams(P, s));
        parser.EndTiles();
        ASSERT_EQ(parser.BitmapCount(), 1u) << c.OffsetInPath;
        const lm2d::BitmapRecord& b = parser.Bitmap();
        EXPECT_EQ(b.Width, c.Width);
        EXPECT_EQ(b.Height, c.Height);
        EXPECT_EQ(b.Left, c.Left);
        EXPECT_EQ(b.Right, c.Right);
        EXPECT_EQ(b.Bottom, c.Bottom);
        EXPECT_EQ(b.Top, c.Top);
    }
    RasterParser off;
    TileArraySpec s;
    s.OffsetInPath = 4;
    off.BeginTiles(BeginTileArrayParams(P, s));
    off.EndTiles();
    EXPECT_EQ(off.BitmapCount(), 0u);
}

}  // namespace
}  // namespace rastertest
