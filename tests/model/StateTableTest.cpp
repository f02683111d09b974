#include "lm2d/DrawingData.h"

#include <gtest/gtest.h>

namespace {

// Drawings that switch between a few states (lines and fills, say) record
// each state once, and every primitive still finds the state it was drawn with.
TEST(StateTable, EachDistinctStateIsRecordedOnce) {
    lm2d::DrawingDataPtr d(new lm2d::DrawingData());
    std::vector<uint32_t> got;
    for (int i = 0; i < 1000; ++i) {
        d->CurrentPen = i % 3;
        d->LineType = 1 + (i % 2);
        got.push_back(d->SnapshotState());
    }
    EXPECT_EQ(d->GetStates().size(), 6u);
    for (int i = 0; i < 1000; ++i) {
        const lm2d::DrawState& s = d->GetStates()[got[i]];
        EXPECT_EQ(s.CurrentPen, i % 3);
        EXPECT_EQ(s.LineType, 1 + (i % 2));
        EXPECT_EQ(got[i], got[i % 6]);
    }
}

// Many distinct states (the table grows) and states equal by value: a pen
// width of -0 is the same state as 0.
TEST(StateTable, ManyStatesAndEqualFloats) {
    lm2d::DrawingDataPtr d(new lm2d::DrawingData());
    std::vector<uint32_t> first;
    for (int i = 0; i < 500; ++i) {
        d->Pens.SetPenIndexWidth(0, static_cast<float>(i));
        first.push_back(d->SnapshotState());
    }
    for (int i = 499; i >= 0; --i) {
        d->Pens.SetPenIndexWidth(0, static_cast<float>(i));
        EXPECT_EQ(d->SnapshotState(), first[i]);
    }
    EXPECT_EQ(d->GetStates().size(), 500u);
    d->Pens.SetPenIndexWidth(0, -0.0f);
    EXPECT_EQ(d->SnapshotState(), first[0]);
}

}  // namespace
