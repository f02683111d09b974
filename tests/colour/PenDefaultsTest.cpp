// The default colour index 1: which pens follow it, from picture to picture, colour
// table changes and colour selection modes.

#include "core/PenDefaults.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using cgm::Pen;

const dg::Color kBlack(0, 0, 0, 1);
const dg::Color kBlue(0, 0, 1, 1);
const dg::Color kRed(1, 0, 0, 1);
const dg::Color kGreen(0, 1, 0, 1);
const Pen kAllPens[] = {Pen::Line, Pen::Edge, Pen::Fill, Pen::Text, Pen::Marker};

std::vector<dg::Color> Table(const dg::Color& entry1, size_t size = 256) {
    std::vector<dg::Color> t(size, kBlack);
    if (size > 1) t[1] = entry1;
    return t;
}

dg::Color ColourOf(const lm2d::PenList& pens, Pen pen) { return pens.GetPen(cgm::PenIndex(pen)).Colour; }

// What BEGIN PICTURE does: the pens and their marks back to what the
// metafile's defaults left (`start`), then the default colour.
void BeginPicture(cgm::PenDefaults& d, lm2d::PenList& pens, const std::vector<dg::Color>& table, int mode,
                  const cgm::PenDefaults& start = cgm::PenDefaults(), const lm2d::PenList& startPens = {}) {
    pens = startPens;
    d = start;
    d.Apply(pens, table, mode);
}

TEST(PenDefaults, UnsetPensTakeEntryOneInIndexedMode) {
    struct Case {
        const char* name;
        std::vector<dg::Color> table;
        int mode;
        dg::Color expected;
    };
    const Case cases[] = {
        {"indexed, entry 1 blue", Table(kBlue), 0, kBlue},
        {"indexed, table of two", Table(kBlue, 2), 0, kBlue},
        {"indexed, no entry 1", Table(kBlue, 1), 0, kBlack},
        {"indexed, empty table", {}, 0, kBlack},
        {"direct", Table(kBlue), 1, kBlack},
        {"entry 1 translucent", Table(dg::Color(0, 0, 1, 0.5f)), 0, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cgm::PenDefaults d;
        lm2d::PenList pens;
        BeginPicture(d, pens, c.table, c.mode);
        for (Pen pen : kAllPens) EXPECT_EQ(ColourOf(pens, pen), c.expected);
    }
}

TEST(PenDefaults, APenSetByAColourElementKeepsItsColour) {
    for (Pen set : kAllPens) {
        SCOPED_TRACE(cgm::PenIndex(set));
        cgm::PenDefaults d;
        lm2d::PenList pens;
        BeginPicture(d, pens, Table(kBlue), 0);
        pens.SetPenIndexColor(cgm::PenIndex(set), kRed);
        d.PenSet(set);
        d.Apply(pens, Table(kGreen), 0);  // a COLOUR TABLE in the body changes entry 1
        for (Pen pen : kAllPens) {
            EXPECT_EQ(d.IsSet(pen), pen == set);
            EXPECT_EQ(ColourOf(pens, pen), pen == set ? kRed : kGreen);
        }
    }
}

TEST(PenDefaults, TableLoadedAfterBeginPictureReachesTheUnsetPens) {
    cgm::PenDefaults d;
    lm2d::PenList pens;
    BeginPicture(d, pens, Table(kBlack), 0);
    EXPECT_EQ(ColourOf(pens, Pen::Line), kBlack);
    d.Apply(pens, Table(kBlue), 0);
    for (Pen pen : kAllPens) EXPECT_EQ(ColourOf(pens, pen), kBlue);
}

TEST(PenDefaults, SelectionModeChangesFollowed) {
    cgm::PenDefaults d;
    lm2d::PenList pens;
    BeginPicture(d, pens, Table(kBlue), 0);
    d.Apply(pens, Table(kBlue), 1);  // direct: unset pens back to black
    for (Pen pen : kAllPens) EXPECT_EQ(ColourOf(pens, pen), kBlack);
    d.Apply(pens, Table(kBlue), 0);
    for (Pen pen : kAllPens) EXPECT_EQ(ColourOf(pens, pen), kBlue);
}

TEST(PenDefaults, BeginPictureFreesEveryPenButThoseTheDefaultsSet) {
    // The defaults replacement gave the marker pen red.
    cgm::PenDefaults start;
    lm2d::PenList startPens;
    startPens.SetPenIndexColor(cgm::PenIndex(Pen::Marker), kRed);
    start.PenSet(Pen::Marker);

    cgm::PenDefaults d;
    lm2d::PenList pens;
    BeginPicture(d, pens, Table(kBlue), 0, start, startPens);
    for (Pen pen : kAllPens) {
        pens.SetPenIndexColor(cgm::PenIndex(pen), kBlack);
        d.PenSet(pen);
    }
    BeginPicture(d, pens, Table(kGreen), 0, start, startPens);  // the next picture
    for (Pen pen : {Pen::Line, Pen::Edge, Pen::Fill, Pen::Text}) {
        EXPECT_FALSE(d.IsSet(pen));
        EXPECT_EQ(ColourOf(pens, pen), kGreen);
    }
    // The picture's MARKER COLOUR ended with it; the defaults' holds.
    EXPECT_TRUE(d.IsSet(Pen::Marker));
    EXPECT_EQ(ColourOf(pens, Pen::Marker), kRed);
}

TEST(PenDefaults, DefaultColourIsOpaque) {
    EXPECT_EQ(cgm::PenDefaults::DefaultColour(Table(dg::Color(0.2f, 0.4f, 0.6f, 0.0f)), 0),
              dg::Color(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(cgm::PenDefaults::DefaultColour(Table(kBlue), 1), kBlack);
}

}  // namespace
