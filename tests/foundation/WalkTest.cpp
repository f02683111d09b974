// The walk over a metafile: the order of the four stages, the states between
// them, the stop flag, and the one empty sheet of a drawing without pictures.

#include "RecordingParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace foundtest {
namespace {

// Drives ReadFile with scripted stages and compares the stages called, the state at the end and
// the number of sheets. Each row holds one script, whose steps are taken one per stage call after
// the opening stage. Every row is run with several argument pairs, which must give the same
// result, and further tests cover leftover state and empty later pictures.
struct WalkCase {
    const char* Name;
    std::deque<std::string> Script;
    const char* Calls;
    int FinalState;
    unsigned Sheets;
};

// In the first row "1" starts the pictures, "N2" opens a sheet and "DE3" draws and ends it. The
// next descriptor is logged as P1, so the walk itself turns state 3 back into 1.
const WalkCase kWalks[] = {
    {"two pictures", {"1", "N2", "DE3", "N2", "DE3", "4"}, "B0 M0 P1 Y2 P1 Y2 P1", 4, 2},
    {"body answering false ends the walk", {"1", "N2", "DF", "N2"}, "B0 M0 P1 Y2", 4, 1},
    {"stop in the body", {"1", "N2", "DS"}, "B0 M0 P1 Y2", 2, 1},
    {"stop in the picture descriptor", {"1", "S"}, "B0 M0 P1", 1, 1},
    {"stop in the metafile descriptor", {"S"}, "B0 M0", 0, 1},
    {"no picture", {""}, "B0 M0", 0, 1},
    {"empty pictures leave one empty sheet", {"1", "N2", "E3", "N2", "E3", "4"}, "B0 M0 P1 Y2 P1 Y2 P1", 4, 1},
    {"picture cut short before it drew", {"1", "N2", "S"}, "B0 M0 P1 Y2", 2, 1},
};

// ReadFile's arguments have no effect.
const std::pair<int, long> kArguments[] = {{-1, -1}, {0, 0}, {INT_MAX, LONG_MIN}};

TEST(Walk, StagesAndStatesFollowTheScript) {
    for (const auto& c : kWalks) {
        for (const auto& args : kArguments) {
            SCOPED_TRACE(std::string(c.Name) + " with " + std::to_string(args.first) + ", " +
                         std::to_string(args.second));
            lm2d::DrawingData drawing;
            RecordingParser parser(c.Script);
            parser.SetTarget(&drawing);
            parser.ReadFile(args.first, args.second);
            EXPECT_EQ(parser.Calls, c.Calls);
            EXPECT_EQ(static_cast<int>(parser.State), c.FinalState);
            EXPECT_EQ(drawing.GetTotalDrawingSheets(), c.Sheets);
        }
    }
}

TEST(Walk, StartsFromAClearedState) {
    lm2d::DrawingData drawing;
    RecordingParser parser({"1", "N2", "DE3", "4"});
    parser.SetTarget(&drawing);
    // Stale values from an earlier use; ReadFile has to clear them before the first stage, where
    // StopAtBegin is recorded.
    parser.Stop = true;
    parser.State = cgm::WalkState::PictureEnded;
    parser.CurrentSheet = 7;
    parser.ReadFile(-1, -1);
    EXPECT_FALSE(parser.StopAtBegin);
    EXPECT_EQ(parser.Calls, "B0 M0 P1 Y2 P1");
    EXPECT_EQ(parser.SheetAtDescriptor, 0u);
    EXPECT_EQ(parser.HeadersAtDescriptor, std::make_pair(2, 1));
}

TEST(Walk, SheetsOfEarlierPicturesAreKeptWhenALaterOneIsEmpty) {
    lm2d::DrawingData drawing;
    RecordingParser parser({"1", "N2", "DE3", "N2", "E3", "4"});
    parser.SetTarget(&drawing);
    parser.ReadFile(-1, -1);
    EXPECT_EQ(drawing.GetTotalDrawingSheets(), 1u);
    // The first picture moved the index to 1, and the empty second one did not move it further.
    EXPECT_EQ(parser.GetCurrentSheet(), 1u);
}

}  // namespace
}  // namespace foundtest
