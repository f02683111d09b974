// Colour value extents and the default colour index 1 through both readers,
// and the clear-text defaults block's colour table and width modes.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"

#include "support/CgmWriter.h"
#include "support/DrawingQueries.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kLinePen = 0;

using cgmtest::LoadBytes;
using cgmtest::LoadFile;

// The pen colour primitive `i` of sheet 0 was drawn with.
dg::Color PenOf(lm2d::DrawingData& d, size_t i, int pen) {
    const auto& prims = cgmtest::SheetOf(d).GetPrimitives();
    EXPECT_LT(i, prims.size());
    if (i >= prims.size()) return dg::Color(-1, -1, -1, -1);
    return cgmtest::StateOf(d, prims[i]).Pens[pen].Colour;
}

void ExpectColour(const dg::Color& c, float r, float g, float b) {
    EXPECT_NEAR(c.Red, r, 1e-6);
    EXPECT_NEAR(c.Green, g, 1e-6);
    EXPECT_NEAR(c.Blue, b, 1e-6);
}

// ---- Colour value extent -----------------------------------------------------

struct ExtentCase {
    const char* Name;
    bool Declared;
    int Min[3], Max[3];
    int Value[3];
    float Expected[3];
};

const ExtentCase kBinaryExtentCases[] = {
    {"no extent: low byte", false, {}, {}, {0x01FF, 0x0080, 0x0000}, {1.0f, 128.0f / 255, 0.0f}},
    {"16-bit extent",
     true,
     {0, 0, 0},
     {65535, 65535, 65535},
     {0xB333, 0x8000, 0},
     {0xB333 / 65535.0f, 0x8000 / 65535.0f, 0}},
    {"offset extent, clamped", true, {100, 100, 100}, {200, 300, 200}, {150, 50, 900}, {0.5f, 0.0f, 1.0f}},
};

cgmtest::Bytes BinaryExtentFile(const ExtentCase& c, int element) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().ColourPrecision(16);
    if (c.Declared) w.Element(1, 10, w.Make().Rgb(c.Min[0], c.Min[1], c.Min[2]).Rgb(c.Max[0], c.Max[1], c.Max[2]));
    w.BeginPicture();
    if (element == 0) {
        w.ColourSelectionMode(1).BeginPictureBody();
        w.LineColour(c.Value[0], c.Value[1], c.Value[2]);
    } else if (element == 1) {
        w.ColourTable(2, {{c.Value[0], c.Value[1], c.Value[2]}}).BeginPictureBody();
        w.LineColour(2);
    } else {
        w.BackgroundColour(c.Value[0], c.Value[1], c.Value[2]).BeginPictureBody();
    }
    w.Polyline({{0, 0}, {10, 10}});
    w.EndPicture().EndMetafile();
    return w.Out;
}

TEST(ColourReaders, BinaryDirectColoursMapThroughTheExtent) {
    for (const ExtentCase& c : kBinaryExtentCases) {
        SCOPED_TRACE(c.Name);
        auto line = LoadBytes(BinaryExtentFile(c, 0));
        ExpectColour(PenOf(*line, 0, kLinePen), c.Expected[0], c.Expected[1], c.Expected[2]);
        auto table = LoadBytes(BinaryExtentFile(c, 1));
        ExpectColour(PenOf(*table, 0, kLinePen), c.Expected[0], c.Expected[1], c.Expected[2]);
        auto background = LoadBytes(BinaryExtentFile(c, 2));
        ASSERT_TRUE(background->HasBackground);
        ExpectColour(background->Background, c.Expected[0], c.Expected[1], c.Expected[2]);
    }
}

TEST(ColourReaders, BinaryCellArrayMapsThroughTheExtent) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().ColourPrecision(16);
    w.Element(1, 10, w.Make().Rgb(0, 0, 0).Rgb(1000, 1000, 1000));
    w.BeginPicture().ColourSelectionMode(1).BeginPictureBody();
    // P, Q, R; 1 x 1 cells, precision 16, packed.
    w.Element(4, 9,
              w.Make()
                  .Point(0, 0)
                  .Point(10, 10)
                  .Point(10, 0)
                  .Integer(1)
                  .Integer(1)
                  .Integer(16)
                  .Enum(1)
                  .Int(1000, 16)
                  .Int(500, 16)
                  .Int(0, 16));
    w.EndPicture().EndMetafile();
    auto d = LoadBytes(w.Out);
    const auto& sheet = cgmtest::SheetOf(*d);
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    const auto& bitmaps = sheet.GetBitmaps();
    ASSERT_EQ(bitmaps.size(), 1u);
    const unsigned char* px = bitmaps[0].Block.get() + 54;
    EXPECT_EQ(px[2], 255);  // red
    EXPECT_EQ(px[1], 127);  // green: 0.5 truncated
    EXPECT_EQ(px[0], 0);    // blue
}

struct TextExtentCase {
    const char* Name;
    const char* Extent;  // COLRVALUEEXT element or ""
    const char* Value;
    float Expected[3];
};

const TextExtentCase kTextExtentCases[] = {
    {"no extent: low byte", "", "300 0 255", {44.0f / 255, 0.0f, 1.0f}},
    {"extent 0..1000", "COLRVALUEEXT 0 0 0 1000 1000 1000;", "500 1000 0", {0.5f, 1.0f, 0.0f}},
    {"extent 0..65535",
     "COLRVALUEEXT 0 0 0 65535 65535 65535;",
     "45875 32768 65535",
     {45875 / 65535.0f, 32768 / 65535.0f, 1.0f}},
};

TEST(ColourReaders, ClearTextDirectColoursMapThroughTheExtent) {
    for (const TextExtentCase& c : kTextExtentCases) {
        SCOPED_TRACE(c.Name);
        std::string head = std::string("BEGMF 'm'; ") + c.Extent;
        auto line = LoadFile(head + " BEGPIC 'p'; COLRMODE DIRECT; BEGPICBODY; LINECOLR " + c.Value +
                             "; LINE 0 0 10 10; ENDPIC; ENDMF;");
        ExpectColour(PenOf(*line, 0, kLinePen), c.Expected[0], c.Expected[1], c.Expected[2]);
        auto table = LoadFile(head + " BEGPIC 'p'; COLRTABLE 2 " + c.Value +
                              "; BEGPICBODY; LINECOLR 2; LINE 0 0 10 10; ENDPIC; ENDMF;");
        ExpectColour(PenOf(*table, 0, kLinePen), c.Expected[0], c.Expected[1], c.Expected[2]);
        auto background = LoadFile(head + " BEGPIC 'p'; BACKCOLR " + c.Value + "; BEGPICBODY; ENDPIC; ENDMF;");
        ExpectColour(background->Background, c.Expected[0], c.Expected[1], c.Expected[2]);
    }
}

// ---- Default colour index 1 ------------------------------------------------

struct DefaultIndexCase {
    const char* Name;
    const char* Text;  // a whole clear-text metafile drawing one line
    float Expected[3];
};

const DefaultIndexCase kTextDefaultIndexCases[] = {
    {"table in the picture descriptor",
     "BEGMF 'm'; BEGPIC 'p'; COLRTABLE 1 0 0 255; BEGPICBODY; LINE 0 0 1 1;",
     {0, 0, 1}},
    {"table loaded in the body",
     "BEGMF 'm'; BEGPIC 'p'; BEGPICBODY; COLRTABLE 0 255 255 255 0 255 0; LINE 0 0 1 1;",
     {0, 1, 0}},
    {"table in the defaults block",
     "BEGMF 'm'; BEGMFDEFAULTS; COLRTABLE 1 255 0 0; ENDMFDEFAULTS; BEGPIC 'p'; BEGPICBODY; LINE 0 0 1 1;",
     {1, 0, 0}},
    {"a colour element takes the pen over",
     "BEGMF 'm'; BEGPIC 'p'; COLRTABLE 1 0 0 255 0 255 0; BEGPICBODY; LINECOLR 2; COLRTABLE 1 255 0 0;"
     " LINE 0 0 1 1;",
     {0, 1, 0}},
    {"direct mode: black",
     "BEGMF 'm'; BEGPIC 'p'; COLRMODE DIRECT; COLRTABLE 1 0 0 255; BEGPICBODY; LINE 0 0 1 1;",
     {0, 0, 0}},
    {"no table: black", "BEGMF 'm'; BEGPIC 'p'; BEGPICBODY; LINE 0 0 1 1;", {0, 0, 0}},
};

TEST(ColourReaders, ClearTextPensTakeDefaultIndexOne) {
    for (const DefaultIndexCase& c : kTextDefaultIndexCases) {
        SCOPED_TRACE(c.Name);
        auto d = LoadFile(std::string(c.Text) + " ENDPIC; ENDMF;");
        ExpectColour(PenOf(*d, 0, kLinePen), c.Expected[0], c.Expected[1], c.Expected[2]);
    }
}

TEST(ColourReaders, BinaryPensTakeDefaultIndexOne) {
    // Every pen follows entry 1, also when the table comes after BEGIN PICTURE.
    cgmtest::CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    w.ColourTable(1, {{0, 0, 255}});
    w.Polyline({{0, 0}, {1, 1}});
    w.EdgeColour(0);
    w.EndPicture();
    // The next picture: the pens set in the last one follow entry 1 again, of
    // the table the metafile left (the picture's table ended with it).
    w.BeginPicture().BeginPictureBody();
    w.Polyline({{0, 0}, {1, 1}});
    w.EndPicture().EndMetafile();
    auto d = LoadBytes(w.Out);
    const auto& prims = cgmtest::SheetOf(*d).GetPrimitives();
    ASSERT_EQ(prims.size(), 1u);
    const auto& state = cgmtest::StateOf(*d, prims[0]);
    for (int pen = 0; pen < 5; ++pen) {
        SCOPED_TRACE(pen);
        ExpectColour(state.Pens[pen].Colour, 0, 0, 1);
    }
    const auto& second = cgmtest::SheetOf(*d, 1).GetPrimitives();
    ASSERT_EQ(second.size(), 1u);
    ExpectColour(d->GetStates()[second[0].State].Pens[1].Colour, 0, 0, 0);
}

TEST(ColourReaders, BinaryColourElementKeepsItsPen) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().BeginPicture().ColourTable(1, {{0, 0, 255}, {255, 0, 0}}).BeginPictureBody();
    w.LineColour(2);
    w.ColourTable(1, {{0, 255, 0}});
    w.Polyline({{0, 0}, {1, 1}});
    w.EndPicture().EndMetafile();
    auto d = LoadBytes(w.Out);
    const auto& state = cgmtest::StateOf(*d, cgmtest::SheetOf(*d).GetPrimitives().at(0));
    ExpectColour(state.Pens[kLinePen].Colour, 1, 0, 0);
    ExpectColour(state.Pens[2].Colour, 0, 1, 0);  // fill follows the new entry 1
}

// ---- Clear-text defaults block: width modes --------------------------------

TEST(ColourReaders, ClearTextDefaultsWidthModesSetTheDrawingUnits) {
    auto d = LoadFile(
        "BEGMF 'm'; BEGMFDEFAULTS; LINEWIDTHMODE ABS; EDGEWIDTHMODE ABS; ENDMFDEFAULTS;"
        " BEGPIC 'p'; BEGPICBODY; LINEWIDTH 4; LINE 0 0 1 1; ENDPIC; ENDMF;");
    const auto& prims = cgmtest::SheetOf(*d).GetPrimitives();
    ASSERT_EQ(prims.size(), 1u);
    const auto& state = cgmtest::StateOf(*d, prims[0]);
    EXPECT_EQ(state.LineWidthUnit, 3);
    EXPECT_EQ(state.EdgeWidthUnit, 3);
    EXPECT_FLOAT_EQ(state.Pens[kLinePen].Width, 4.0f);
}

}  // namespace
