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

// States that differ in a single member are two states, whichever member it
// is, and going back to the first finds the first again.
TEST(StateTable, OneMemberApartIsAnotherState) {
    struct Change {
        const char* member;
        void (*apply)(lm2d::DrawingData&);
    };
    const Change changes[] = {
        {"pen colour", [](lm2d::DrawingData& d) { d.Pens.SetPenIndexColor(4, dg::Color(0, 0, 0, 0.5f)); }},
        {"pen width", [](lm2d::DrawingData& d) { d.Pens.SetPenIndexWidth(3, 0.25f); }},
        {"CurrentPen", [](lm2d::DrawingData& d) { d.CurrentPen = 2; }},
        {"LineType", [](lm2d::DrawingData& d) { d.LineType = 3; }},
        {"EdgeType", [](lm2d::DrawingData& d) { d.EdgeType = 4; }},
        {"FillStyle", [](lm2d::DrawingData& d) { d.FillStyle = 5; }},
        {"LineWidthUnit", [](lm2d::DrawingData& d) { d.LineWidthUnit = 0; }},
        {"EdgeWidthUnit", [](lm2d::DrawingData& d) { d.EdgeWidthUnit = 0; }},
        {"EdgeVisible", [](lm2d::DrawingData& d) { d.EdgeVisible = true; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.member);
        lm2d::DrawingDataPtr d(new lm2d::DrawingData());
        uint32_t before = d->SnapshotState();
        c.apply(*d);
        uint32_t after = d->SnapshotState();
        EXPECT_NE(after, before);
        EXPECT_EQ(d->GetStates().size(), 2u);
        EXPECT_FALSE(d->GetStates()[before] == d->GetStates()[after]);
        // Back to the defaults: the first state, found by hash once the
        // recent states have moved on.
        lm2d::DrawingDataPtr fresh(new lm2d::DrawingData());
        for (int i = 0; i < 8; ++i) {
            d->CurrentPen = 100 + i;
            d->SnapshotState();
        }
        static_cast<lm2d::DrawState&>(*d) = static_cast<const lm2d::DrawState&>(*fresh);
        EXPECT_EQ(d->SnapshotState(), before);
    }
}

}  // namespace
