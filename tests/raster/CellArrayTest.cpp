// CELL ARRAY to bitmap: byte layout, orientation, list modes, bounds.
#include "raster/CellArray.h"
#include "RasterTestSupport.h"

namespace rastertest {
namespace {

// Feeds hand-made CELL ARRAY parameters to a parser and checks the bitmap record it adds: the BMP
// bytes, the pixel colours and the bounds on the sheet. A CellArraySpec gives the corners P, Q and
// R, the cell counts, the colour precision and the list mode, and the list bytes follow it. The
// parser turns list values into colours through its table, or takes them directly, so the table or
// direct mode has to be set before the cell array is parsed. Pixel row 0 is the bottom row, as
// stored in the BMP. The last test calls the list decoder on its own.
class CellArrayTest : public ::testing::Test {
protected:
    // The position in this list is the colour index the tests use: 0 white, 1 red, 2 blue, 3
    // green, 4 black, 5 the odd colour that appears nowhere else.
    void SetUp() override { Parser.SetTable({kWhite, kRed, kBlue, kGreen, kBlack, {10, 20, 30}}); }
    RasterParser Parser;
    Precisions P;
};

TEST_F(CellArrayTest, TwoCellsRedBlueGiveTheBmpBlock) {
    Parser.CellArray(CellArrayParams(P, {}, {1, 2}));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    const lm2d::BitmapRecord& b = Parser.Bitmap();
    // 54 bytes of headers (14 + 40) and one row of 2 * 3 = 6 bytes, padded to 8. It is an ASSERT
    // because the reads below rely on this length.
    ASSERT_EQ(b.Size, 62u);
    const unsigned char* d = b.Block.get();
    EXPECT_EQ(d[0], 'B');
    EXPECT_EQ(d[1], 'M');
    EXPECT_EQ(LE32(d + 2), 62u);
    EXPECT_EQ(LE16(d + 6), 0);
    EXPECT_EQ(LE16(d + 8), 0);
    EXPECT_EQ(LE32(d + 10), 54u);
    EXPECT_EQ(LE32(d + 14), 40u);
    EXPECT_EQ(LE32(d + 18), 2u);
    EXPECT_EQ(LE32(d + 22), 1u);
    EXPECT_EQ(LE16(d + 26), 1);
    EXPECT_EQ(LE16(d + 28), 24);
    for (int off = 30; off < 54; ++off) EXPECT_EQ(d[off], 0) << off;
    // BMP stores blue, green, red: 00 00 FF is the red cell and FF 00 00 the blue one, then two
    // bytes of row padding.
    const unsigned char pixels[8] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0};
    EXPECT_EQ(0, std::memcmp(d + 54, pixels, 8));
    EXPECT_EQ(b.Left, 0.0f);
    EXPECT_EQ(b.Top, 5.0f);
    EXPECT_EQ(b.Right, 10.0f);
    EXPECT_EQ(b.Bottom, 0.0f);
}

TEST_F(CellArrayTest, RightToLeftCornersMirrorTheRow) {
    CellArraySpec s;
    // R and Q move together because the row must end at the x of Q. The row now runs from 0 down
    // to -10, so its first cell lands at the right, while Left and Right still come out in
    // ascending order.
    s.Rx = s.Qx = -10;
    Parser.CellArray(CellArrayParams(P, s, {1, 2}));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 0), kBlue);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 1), kRed);
    EXPECT_EQ(Parser.Bitmap().Left, -10.0f);
    EXPECT_EQ(Parser.Bitmap().Right, 0.0f);
}

TEST_F(CellArrayTest, RowOrderFollowsWhichCornerIsLower) {
    struct Case {
        // List rows run from the y of P towards the y of Q. With P at 0 the first row (red) is the
        // bottom one; with P at 5 it is the top one.
        double Py, Qy;
        Rgb Bottom, Top;
    } cases[] = {{0, 5, kRed, kBlue}, {5, 0, kBlue, kRed}};
    for (const Case& c : cases) {
        RasterParser parser;
        parser.SetTable({kWhite, kRed, kBlue});
        CellArraySpec s;
        // R keeps the height of P, otherwise the row would not lie along x and nothing would be
        // drawn.
        s.Py = s.Ry = c.Py;
        s.Qy = c.Qy;
        s.Nx = 1;
        s.Ny = 2;
        parser.CellArray(CellArrayParams(P, s, {1, 0, 2, 0}));  // rows: red, blue (each padded)
        ASSERT_EQ(parser.BitmapCount(), 1u);
        EXPECT_EQ(Pixel(parser.Bitmap(), 0, 0), c.Bottom) << c.Py;
        EXPECT_EQ(Pixel(parser.Bitmap(), 1, 0), c.Top) << c.Py;
        EXPECT_EQ(parser.Bitmap().Bottom, 0.0f);
        EXPECT_EQ(parser.Bitmap().Top, 5.0f);
    }
}

TEST_F(CellArrayTest, OddRowsArePaddedInTheListAndStrideIsZeroFilled) {
    CellArraySpec s;
    s.Nx = 3;
    s.Ny = 2;
    // Three 8-bit indexes per row: each row is followed by a pad byte.
    Parser.CellArray(CellArrayParams(P, s, {1, 2, 3, 0xEE, 3, 2, 1, 0xEE}));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    const lm2d::BitmapRecord& b = Parser.Bitmap();
    EXPECT_EQ(b.Size, 54u + 12 * 2);
    const Rgb row0[] = {kRed, kBlue, kGreen}, row1[] = {kGreen, kBlue, kRed};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(Pixel(b, 0, j), row0[j]) << j;
        EXPECT_EQ(Pixel(b, 1, j), row1[j]) << j;
    }
    // Three pixels fill 9 bytes and the stride is 12, so bytes 9 to 11 of each row are padding and
    // must be zero.
    for (int r = 0; r < 2; ++r)
        for (int k = 9; k < 12; ++k) EXPECT_EQ(b.Block[54 + 12 * r + k], 0) << r << " " << k;
}

// Each run is a 16-bit count and an 8-bit index, and each row starts on an even byte. If the
// surplus cell of row 0 were carried over, row 1 would begin with colour 5 instead of red.
TEST_F(CellArrayTest, RunLengthRowsNeverCarryARunOver) {
    CellArraySpec s;
    s.Nx = 2;
    s.Ny = 3;
    s.Mode = 0;
    Bytes list;
    // Row 0: one run of 3 in colour 5 (the third cell is dropped).
    Params(P).Integer(3).ColourIndex(5).Raw({0}).Data.swap(list);                     // 3 bytes: pad
    Bytes row1 = Params(P).Integer(1).ColourIndex(1).Integer(1).ColourIndex(2).Data;  // 6 bytes
    Bytes row2 = Params(P).Integer(0).ColourIndex(3).Raw({0}).Data;                   // count 0: rest of the row
    list.insert(list.end(), row1.begin(), row1.end());
    list.insert(list.end(), row2.begin(), row2.end());
    Parser.CellArray(CellArrayParams(P, s, list));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    const lm2d::BitmapRecord& b = Parser.Bitmap();
    const Rgb expected[3][2] = {{{10, 20, 30}, {10, 20, 30}}, {kRed, kBlue}, {kGreen, kGreen}};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(Pixel(b, r, j), expected[r][j]) << r << " " << j;
}

TEST_F(CellArrayTest, MissingIndexesAreWhite) {
    RasterParser parser;
    // The table is all black so that white cannot come from it: index 300 lies past its 256
    // entries and gives white, while index 5 gives black.
    std::vector<Rgb> table(256, kBlack);
    parser.SetTable(table);
    CellArraySpec s;
    s.Precision = 16;
    parser.CellArray(CellArrayParams(P, s, {0x01, 0x2C, 0x00, 0x05}));  // 300, 5
    ASSERT_EQ(parser.BitmapCount(), 1u);
    EXPECT_EQ(Pixel(parser.Bitmap(), 0, 0), kWhite);
    EXPECT_EQ(Pixel(parser.Bitmap(), 0, 1), kBlack);

    RasterParser empty;
    empty.SetTable({});
    empty.CellArray(CellArrayParams(P, {}, {0, 1}));
    ASSERT_EQ(empty.BitmapCount(), 1u);
    EXPECT_EQ(Pixel(empty.Bitmap(), 0, 0), kWhite);
}

TEST_F(CellArrayTest, PrecisionZeroTakesTheColourIndexPrecision) {
    CellArraySpec s;
    s.Precision = 0;
    Parser.CellArray(CellArrayParams(P, s, {2, 1}));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 0), kBlue);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 1), kRed);
}

TEST_F(CellArrayTest, DirectColourCells) {
    Parser.SetDirect(true);
    // The list is written with a changed copy of the precisions and the parser is switched to
    // direct colour above; the two must agree for the cells to be read as three components.
    Precisions d = P;
    d.ColourMode = 1;
    Bytes list = Params(d).Rgb(12, 34, 56).Rgb(255, 128, 0).Data;
    Parser.CellArray(CellArrayParams(d, {}, list));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 0), (Rgb{12, 34, 56}));
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 1), (Rgb{255, 128, 0}));
}

// Of a colour value wider than 32 bits the last four bytes count.
TEST_F(CellArrayTest, PrecisionAboveThirtyTwoReadsTheLastFourBytes) {
    CellArraySpec s;
    s.Precision = 40;
    // Each cell takes 5 bytes. AA is skipped and 00 00 00 01 gives index 1; the two cells make 10
    // bytes, an even count, so no pad follows.
    Bytes list{0xAA, 0, 0, 0, 1, 0xBB, 0, 0, 0, 2};
    Parser.CellArray(CellArrayParams(P, s, list));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 0), kRed);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 1), kBlue);
}

// Past the drawing's last sheet a cell array is read and dropped.
TEST_F(CellArrayTest, NoSheetDrawsNothing) {
    Parser.CurrentSheet = lm2d::DrawingData::kMaxSheets + 1;
    Parser.CellArray(CellArrayParams(P, {}, Params(P).ColourIndex(1).ColourIndex(2).Data));
    EXPECT_EQ(Parser.BitmapCount(), 0u);
}

// Precisions below a byte are packed several cells to a byte, most
// significant bits first, each row starting on a 16-bit boundary.
TEST_F(CellArrayTest, PackedPrecisionsBelowAByte) {
    // The widths cover rows that fit one 16-bit word, such as 4 * 3 = 12 bits, and rows that spill
    // into a second, such as 1 * 17 and 4 * 5 = 20 bits.
    struct Case {
        int Bits, Nx;
    } cases[] = {{1, 10}, {1, 17}, {2, 9}, {4, 3}, {4, 5}};
    for (const Case& c : cases) {
        RasterParser parser;
        std::vector<Rgb> table;
        // Sixteen different colours, one for each 4-bit value, so a wrongly unpacked index changes
        // the pixel.
        for (int i = 0; i < 16; ++i) table.push_back({i * 16, 255 - i * 16, i});
        parser.SetTable(table);
        std::vector<std::vector<uint32_t>> rows(3);
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < c.Nx; ++j)
                rows[r].push_back(static_cast<uint32_t>((r * 7 + j * 3 + 1) % (1 << c.Bits)));
        CellArraySpec s;
        s.Nx = c.Nx;
        s.Ny = 3;
        s.Precision = c.Bits;
        parser.CellArray(CellArrayParams(P, s, PackRows(rows, c.Bits)));
        ASSERT_EQ(parser.BitmapCount(), 1u) << c.Bits;
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < c.Nx; ++j)
                ASSERT_EQ(Pixel(parser.Bitmap(), r, j), table[rows[r][j]])
                    << c.Bits << "/" << c.Nx << " " << r << " " << j;
    }
}

TEST_F(CellArrayTest, UnknownModeAddsABlackBitmap) {
    CellArraySpec s;
    s.Mode = 2;
    Parser.CellArray(CellArrayParams(P, s, {1, 2}));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    // Index 0 is white and the list says red and blue, so black shows that the list was not
    // decoded.
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 0), kBlack);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 1), kBlack);
}

TEST_F(CellArrayTest, OnlyAxisAlignedRowsAlongXAreDrawn) {
    CellArraySpec rotated;
    // R at y 1 is off the height of P, which tilts the row; below, R at x 9 no longer shares the x
    // of Q.
    rotated.Ry = 1;
    CellArraySpec sheared;
    sheared.Rx = 9;
    for (const CellArraySpec& s : {rotated, sheared}) Parser.CellArray(CellArrayParams(P, s, {1, 2}));
    EXPECT_EQ(Parser.BitmapCount(), 0u);
}

TEST_F(CellArrayTest, ShortListOfASmallArrayReadsZeros) {
    CellArraySpec s;
    s.Nx = 4;
    // Two bytes for four cells: the shortfall is tolerated at this size, whereas the large arrays
    // in the next test are skipped when their list is far too short.
    Parser.CellArray(CellArrayParams(P, s, {2, 2}));
    ASSERT_EQ(Parser.BitmapCount(), 1u);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 1), kBlue);
    EXPECT_EQ(Pixel(Parser.Bitmap(), 0, 2), kWhite);  // index 0 of the table
}

// Sizes from the file never allocate beyond the cap or what the element can
// hold; nothing is drawn for them.
TEST_F(CellArrayTest, ImplausibleSizesAreSkipped) {
    // At least 3 bytes are needed for a run, so 1000 rows cannot come from 250 runs of 4 bytes,
    // 1000 bytes in all. The drawn case has 1000 runs, one for each row, and passes although it
    // describes 1.5 million cells.
    struct Case {
        int Nx, Ny, Mode, Runs;  // Runs: rows of one run (count 0, index 1) in the list
        size_t ExtraBytes;
        bool Drawn;
    } cases[] = {
        {0, 5, 1, 0, 0, false},          {-3, 5, 1, 0, 0, false},
        {5, -1, 1, 0, 0, false},         {30000, 30000, 0, 4, 0, false},  // above 256 megapixels
        {2000, 1000, 1, 0, 1000, false},                                  // 2 megapixels of packed list in 1000 bytes
        {2000, 1000, 0, 250, 0, false},                                   // fewer bytes than one run per row
        {2000, 1000, 2, 0, 0, false},                                     // no list at all
        {1500, 1000, 0, 1000, 0, true},                                   // one run per row
    };
    for (const Case& c : cases) {
        RasterParser parser;
        parser.SetTable({kWhite, kRed});
        CellArraySpec s;
        s.Nx = c.Nx;
        s.Ny = c.Ny;
        s.Mode = c.Mode;
        Bytes list;
        for (int i = 0; i < c.Runs; ++i) {
            Bytes run = Params(P).Integer(0).ColourIndex(1).Raw({0}).Data;
            list.insert(list.end(), run.begin(), run.end());
        }
        list.resize(list.size() + c.ExtraBytes, 1);
        parser.CellArray(CellArrayParams(P, s, list));
        EXPECT_EQ(parser.BitmapCount(), c.Drawn ? 1u : 0u) << c.Nx << "x" << c.Ny << " mode " << c.Mode;
        if (c.Drawn && parser.BitmapCount()) {
            // The last cell of the last row: a run with count 0 has filled all 1500 columns, and
            // the rows were read through to the end.
            EXPECT_EQ(Pixel(parser.Bitmap(), 999, 1499), kRed);
        }
    }
}

TEST(CellListTest, DecodesIntoTheGivenRowsOnly) {
    raster::RasterColours colours;
    std::vector<dg::Color> table{dg::Color(1, 0, 0)};
    // The colours hold a pointer to the table, so the table has to outlive the decoding.
    colours.ColourTable = &table;
    raster::CellArrayLayout layout;
    layout.Columns = 3;
    layout.Rows = 2;
    // All zeros, so a cell gets index 0 whether it is read from the list or past its end, and
    // index 0 is red.
    const unsigned char list[] = {0, 0, 0};
    cgm::ParamCursor in(list, sizeof list);
    // Two rows with a stride of 12 and four guard bytes after them; the guards must still be AA
    // once decoding is done.
    std::vector<unsigned char> pixels(2 * 12 + 4, 0xAA);
    raster::DecodeCellList(in, colours, layout, pixels.data(), 12);
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(pixels[12 * r + 3 * j + 2], 0xFF);
    for (size_t k = 24; k < pixels.size(); ++k) EXPECT_EQ(pixels[k], 0xAA);
}

}  // namespace
}  // namespace rastertest
