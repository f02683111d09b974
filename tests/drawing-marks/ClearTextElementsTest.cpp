// Clear text draws what the binary reader draws: cell arrays as the same
// bitmaps; and its point lists keep every value that reads as a number.

#include "support/CgmWriter.h"
#include "support/DrawingQueries.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using cgmtest::CgmWriter;
using Kind = lm2d::PrimitiveKind;

// One cell array that BinaryCellArray and TextCellArray both write, so the two encodings cannot
// drift apart in their input.
struct CellCase {
    const char* Name;
    // P and Q are opposite corners and R is the corner where the first row ends. With P (0, 0), Q
    // (30, 20) and R (30, 0), rows run along x and follow one another upwards.
    double P[2], Q[2], R[2];
    int Nx, Ny;
    bool Direct;
    std::vector<int> Values;  // indexes, or three components per cell
};

// The binary cell array of a case: 8-bit values, packed, rows padded to 16 bits.
cgmtest::Bytes BinaryCellArray(const CellCase& c) {
    // Values must hold Nx * Ny entries, or three times as many for direct colour, because the loop
    // below indexes it without a check.
    CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture();
    if (c.Direct) w.ColourSelectionMode(1);
    // The table starts at index 1 with red, blue and green, so the value 9 in the mirrored case
    // lies beyond it and must still come out the same in both encodings.
    w.ColourTable(1, {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}});
    w.BeginPictureBody();
    cgmtest::Params p = w.Make();
    // After the corners and the grid come the colour precision of 8 bits and the representation
    // mode, where 1 means packed.
    p.Point(c.P[0], c.P[1]).Point(c.Q[0], c.Q[1]).Point(c.R[0], c.R[1]).Integer(c.Nx).Integer(c.Ny).Integer(8).Enum(1);
    const int perCell = c.Direct ? 3 : 1;
    for (int row = 0; row < c.Ny; ++row) {
        const int bytes = c.Nx * perCell;
        for (int k = 0; k < bytes; ++k) p.Int(c.Values[static_cast<size_t>(row * bytes + k)], 8);
        // Three indexes take 3 bytes and get one more to make 4; two direct cells take 6 bytes and
        // need none.
        if (bytes & 1) p.Int(0, 8);
    }
    w.Element(4, 9, p);
    w.EndPicture().EndMetafile();
    return w.Data();
}

std::string TextCellArray(const CellCase& c) {
    // Drops any fraction, so the corners of a case have to be whole numbers or the text would
    // differ from the binary.
    auto num = [](double v) { return std::to_string(static_cast<long long>(v)); };
    std::string s = "BEGMF; BEGPIC;";
    if (c.Direct) s += " COLRMODE DIRECT;";
    s += " COLRTABLE 1 255 0 0 0 0 255 0 255 0; BEGPICBODY; CELLARRAY";
    for (const double* pt : {c.P, c.Q, c.R}) s += " (" + num(pt[0]) + "," + num(pt[1]) + ")";
    // Clear text states the colour precision as the largest value, so 255 here matches the 8 bits
    // of the binary form.
    s += " " + std::to_string(c.Nx) + " " + std::to_string(c.Ny) + " 255";
    const size_t perRow = static_cast<size_t>(c.Nx) * (c.Direct ? 3 : 1);
    // Each row gets its own parentheses: with 3 values per row, six values become " (1 2 3) (3 2
    // 1)".
    for (size_t i = 0; i < c.Values.size(); ++i)
        s += (i % perRow == 0 ? " (" : " ") + std::to_string(c.Values[i]) + (i % perRow == perRow - 1 ? ")" : "");
    return s + "; ENDPIC; ENDMF;";
}

// Gives null unless the sheet holds exactly one primitive and that is a bitmap, so extra output
// fails the callers' checks too. The pointer refers into the drawing, which must stay alive.
const lm2d::BitmapRecord* OnlyBitmap(lm2d::DrawingData& drawing) {
    const lm2d::DrawingSheetData& sheet = cgmtest::SheetOf(drawing);
    if (sheet.GetPrimitives().size() != 1 || sheet.GetPrimitives()[0].Kind != Kind::Bitmap) return nullptr;
    return &sheet.GetBitmaps()[0];
}

TEST(ClearTextCellArray, DrawsTheSamePixelsAsTheBinaryOne) {
    // In the mirrored case P is the upper right corner and R the upper left, so rows run from
    // right to left and downwards.
    const std::vector<CellCase> cases = {
        {"indexed", {0, 0}, {30, 20}, {30, 0}, 3, 2, false, {1, 2, 3, 3, 2, 1}},
        {"mirrored, first row on top", {30, 20}, {0, 0}, {0, 20}, 3, 2, false, {1, 2, 3, 2, 2, 9}},
        {"direct", {0, 0}, {20, 10}, {20, 0}, 2, 1, true, {255, 0, 0, 10, 200, 30}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto binary = cgmtest::LoadBytes(BinaryCellArray(c));
        auto text = cgmtest::LoadFile(TextCellArray(c));
        const lm2d::BitmapRecord* b = OnlyBitmap(*binary);
        const lm2d::BitmapRecord* t = OnlyBitmap(*text);
        ASSERT_TRUE(b);
        ASSERT_TRUE(t) << TextCellArray(c);
        EXPECT_EQ(t->Width, c.Nx);
        EXPECT_EQ(t->Height, c.Ny);
        EXPECT_EQ(t->Left, b->Left);
        EXPECT_EQ(t->Top, b->Top);
        EXPECT_EQ(t->Right, b->Right);
        EXPECT_EQ(t->Bottom, b->Bottom);
        // Must hold before the comparison below, which reads b->Size bytes from both blocks.
        ASSERT_EQ(t->Size, b->Size);
        EXPECT_EQ(std::memcmp(t->Block.get(), b->Block.get(), b->Size), 0);
    }
}

TEST(ClearTextCellArray, WhatIsNotDrawn) {
    struct Case {
        const char* Name;
        const char* Element;
    };
    // The rotated case has R at (10, 5), so its rows would run at a slant. The huge grid asks for
    // 268,435,456 cells but brings three values.
    const Case cases[] = {
        {"rotated", "CELLARRAY (0,0) (10,10) (10,5) 1 1 255 1;"},
        {"no colours", "CELLARRAY (0,0) (10,10) (10,0) 1 1 255;"},
        {"no cells", "CELLARRAY (0,0) (10,10) (10,0) 0 5 255 1;"},
        {"a huge grid with a short list", "CELLARRAY (0,0) (10,10) (10,0) 16384 16384 255 1 2 3;"},
    };
    for (const Case& c : cases) {
        // The line after the element shows that reading goes on behind it: it must be the only
        // primitive.
        auto drawing = cgmtest::LoadFile(std::string("BEGMF; BEGPIC; BEGPICBODY; ") + c.Element +
                                         " LINE 0 0 1 1; ENDPIC; ENDMF;");
        const auto& prims = cgmtest::SheetOf(*drawing).GetPrimitives();
        ASSERT_EQ(prims.size(), 1u) << c.Name;
        EXPECT_EQ(prims[0].Kind, Kind::Polyline) << c.Name;
    }
}

TEST(ClearTextCellArray, AShortListLeavesTheRestAtValueZero) {
    auto drawing = cgmtest::LoadFile(
        "BEGMF; BEGPIC; COLRTABLE 0 0 255 0 255 0 0; BEGPICBODY; CELLARRAY (0,0) (20,10) (20,0) 2 1 255 1; ENDPIC; "
        "ENDMF;");
    const lm2d::BitmapRecord* b = OnlyBitmap(*drawing);
    ASSERT_TRUE(b);
    // Pixel data starts 54 bytes into the block with three bytes per pixel, so the second cell
    // begins at offset 3. That cell has no value in the list and takes index 0.
    const unsigned char* pixels = b->Block.get() + 54;  // blue, green, red
    EXPECT_EQ(pixels[2], 255);                          // index 1: red
    EXPECT_EQ(pixels[3 + 1], 255);                      // index 0: green
}

TEST(ClearTextPointLists, KeepPointsOutsideTheDeclaredRange) {
    // 200 points; the 24th lies just outside the declared integer VDC range.
    std::string line = "LINE";
    for (int i = 0; i < 200; ++i) line += " " + std::to_string(i) + " " + (i == 23 ? "1001" : "5");
    auto drawing = cgmtest::LoadFile(
        "BEGMF; BEGMFDEFAULTS; VDCINTEGERPREC -1000 1000; ENDMFDEFAULTS; BEGPIC; "
        "BEGPICBODY; " +
        line + "; ENDPIC; ENDMF;");
    const auto& prims = cgmtest::SheetOf(*drawing).GetPrimitives();
    ASSERT_EQ(prims.size(), 1u);
    auto points = cgmtest::PointsOf(*drawing, prims[0]);
    ASSERT_EQ(points.size(), 200u);
    EXPECT_EQ(points[23].y, 1001);
    // The last point shows that the list was neither cut short nor shifted after the value out of
    // range.
    EXPECT_EQ(points[199].x, 199);

    // Real VDC beyond the real range, in polygons, polygon sets and markers alike.
    auto real = cgmtest::LoadFile(
        "BEGMF; VDCTYPE REAL; BEGPIC; BEGPICBODY; POLYGON 0 0 40000.5 0 0 1; "
        "POLYGONSET 0 0 VIS -50000 0 VIS 0 1 CLOSEVIS; ENDPIC; ENDMF;");
    const auto& shapes = cgmtest::SheetOf(*real).GetPrimitives();
    ASSERT_FALSE(shapes.empty());
    auto polygon = cgmtest::PointsOf(*real, shapes[0]);
    ASSERT_EQ(polygon.size(), 3u);
    EXPECT_EQ(polygon[1].x, 40000.5);
    bool farLeft = false;
    // How many primitives a polygon set becomes is left open, so all shapes after the polygon are
    // searched for the far vertex.
    for (size_t i = 1; i < shapes.size(); ++i)
        for (const dg::DPoint2D& q : cgmtest::PointsOf(*real, shapes[i])) farLeft = farLeft || q.x == -50000;
    EXPECT_TRUE(farLeft);
}

}  // namespace
