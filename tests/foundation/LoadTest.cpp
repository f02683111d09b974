// Load: opening the file (plain or gzip), the walk over it, and one parser
// used for several loads.

#include "FoundationSupport.h"
#include "RecordingParser.h"

#include <gtest/gtest.h>

namespace foundtest {
namespace {

TEST(Load, MissingFileFailsAndLeavesTheDrawingAlone) {
    TempDir dir;
    lm2d::DrawingData drawing;
    RecordingParser parser({"1"});
    EXPECT_FALSE(parser.Load(dir.File("missing.cgm").c_str(), &drawing));
    EXPECT_EQ(parser.Calls, "");
    EXPECT_EQ(parser.GetDrawingData(), nullptr);
    EXPECT_EQ(drawing.GetTotalDrawingSheets(), 0u);
    EXPECT_EQ(drawing.HeaderSetting1, 0);
}

TEST(Load, ReadsPlainAndGzipFilesAlike) {
    // The second content is bigger than two reader buffers, so that both the
    // compressed and the inflated data cross buffer boundaries.
    Bytes small = FromText(std::string("\0 BEGMF;", 8));
    Bytes big = Noise(20000);
    big[0] = 0x00;
    for (const Bytes* content : {&small, &big}) {
        for (bool gzip : {false, true}) {
            SCOPED_TRACE(std::to_string(content->size()) + (gzip ? " gzip" : " plain"));
            TempDir dir;
            std::string path = dir.Write("f.cgm", gzip ? Gzip(*content) : *content);
            lm2d::DrawingData drawing;
            RecordingParser parser({"R"});
            ASSERT_TRUE(parser.Load(path.c_str(), &drawing));
            EXPECT_EQ(parser.Bytes, std::string(content->begin(), content->end()));
            EXPECT_EQ(parser.GetDrawingData(), &drawing);
            EXPECT_EQ(drawing.GetTotalDrawingSheets(), 1u);
            EXPECT_FALSE(parser.Reader->IsOpen());
        }
    }
}

TEST(Load, OneParserServesTwoLoads) {
    TempDir dir;
    std::string first = dir.Write("first.cgm", FromText("ABCDEF"));
    std::string second = dir.Write("second.cgm", FromText("XYZ"));
    RecordingParser parser({"S", "R"});
    // The first load sets colours and the font list, then stops early with a
    // byte pushed back.
    parser.OnMetafileDescriptor = [&](RecordingParser& p) {
        if (p.Calls != "B0 M0") return;
        p.Attributes.ColourTable[5] = dg::Color(1.0f, 0.0f, 0.0f, 1.0f);
        p.Attributes.ColourTable.resize(300, dg::Color(0.0f, 0.0f, 0.0f, 1.0f));
        p.Attributes.ColourTableSize = 300;
        p.Attributes.ColourSelectionMode = 1;
        p.Attributes.FontList.push_back("Helvetica");
        p.GetNextUChar(nullptr);
        p.BackupChar(0x41);
    };
    lm2d::DrawingData one, two;
    ASSERT_TRUE(parser.Load(first.c_str(), &one));
    EXPECT_TRUE(parser.Stop);

    ASSERT_TRUE(parser.Load(second.c_str(), &two));
    EXPECT_EQ(parser.Calls, "B0 M0 B0 M0");
    EXPECT_FALSE(parser.StopAtBegin);
    EXPECT_EQ(parser.Bytes, "XYZ");  // read whole, without the byte pushed back by the first load
    EXPECT_EQ(parser.GetDrawingData(), &two);
    EXPECT_TRUE(parser.Attributes.ColourTable[5] == dg::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(parser.Attributes.ColourTable.size(), 300u);
    EXPECT_EQ(parser.Attributes.ColourTableSize, 300);
    EXPECT_EQ(parser.Attributes.ColourSelectionMode, 1);
    EXPECT_EQ(parser.Attributes.FontList, std::vector<std::string>{"Helvetica"});
}

TEST(Load, NewParserHasTheDefaultColourTable) {
    RecordingParser parser;
    ASSERT_EQ(parser.Attributes.ColourTable.size(), 256u);
    // Index 0 is the background (white), every other entry black.
    EXPECT_TRUE(parser.Attributes.ColourTable[0] == dg::Color(1.0f, 1.0f, 1.0f, 1.0f));
    for (size_t i = 1; i < parser.Attributes.ColourTable.size(); ++i)
        EXPECT_TRUE(parser.Attributes.ColourTable[i] == dg::Color(0.0f, 0.0f, 0.0f, 1.0f)) << i;
    EXPECT_EQ(parser.Attributes.ColourTableSize, 256);
    EXPECT_EQ(parser.Attributes.ColourSelectionMode, 0);
    EXPECT_EQ(parser.State, cgm::WalkState::Start);
    EXPECT_FALSE(parser.Stop);
    EXPECT_TRUE(parser.Attributes.FontList.empty());
    EXPECT_EQ(parser.GetDrawingData(), nullptr);
}

}  // namespace
}  // namespace foundtest
