// Line, marker, fill and edge attributes: the type and hatch maps, the width
// modes with their messages, colours and edge visibility.

#include "DrawTestSupport.h"

#include <gtest/gtest.h>

using drawtest::DrawParser;
using drawtest::TraceCapture;

namespace {

struct TypeCase {
    int cgmType;
    int styleIndex;
};

const TypeCase kTypeCases[] = {
    {0, 0}, {1, 1},  {2, 9},  {3, 3},   {4, 4},  {5, 5},  {6, 1},  {7, 1},     {8, 1},
    {9, 2}, {10, 6}, {11, 6}, {12, 10}, {13, 7}, {14, 1}, {-3, 1}, {32767, 1},
};

}  // namespace

TEST(BinaryAttributes, LineAndEdgeTypesMapOntoThePictureLineStyles) {
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.cgmType);
        DrawParser p;
        p.Feed(p.Make().Index(c.cgmType));
        p.ReadLineType();
        EXPECT_EQ(p.Drawing->LineType, c.styleIndex);
        p.Feed(p.Make().Index(c.cgmType));
        p.ReadEdgeType();
        EXPECT_EQ(p.Drawing->EdgeType, c.styleIndex);
    }
}

TEST(BinaryAttributes, TypeIsReadWithTheIndexPrecision) {
    DrawParser p;
    p.IndexPrecision = p.W.Index = 8;
    p.Feed(p.Make().Index(2));
    p.ReadLineType();
    EXPECT_EQ(p.Drawing->LineType, 9);
}

TEST(BinaryAttributes, HatchIndexMapsOntoFillStylesUnderPatternAndHatch) {
    const struct {
        int hatch;
        int fillStyle;
    } cases[] = {{1, 4}, {2, 5}, {3, 2}, {4, 3}, {5, 6}, {6, 7}, {0, 4}, {7, 4}, {-1, 4}};
    for (int interior : {2, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "interior " << interior << " hatch " << c.hatch);
            DrawParser p;
            p.Feed(p.Make().Enum(interior));
            p.ReadInteriorStyle();
            p.Feed(p.Make().Index(c.hatch));
            p.ReadHatchIndex();
            EXPECT_EQ(p.Attributes.HatchIndex, c.hatch);
            EXPECT_EQ(p.Drawing->FillStyle, c.fillStyle);
        }
    }
}

TEST(BinaryAttributes, InteriorStyleSetsTheFillStyle) {
    // With the hatch index 5 (cross) already read.
    const struct {
        int interior;
        int fillStyle;
    } cases[] = {{0, 1}, {1, 0}, {2, 6}, {3, 6}, {4, 1}, {5, 1}, {-2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interior);
        DrawParser p;
        p.Feed(p.Make().Index(5));
        p.ReadHatchIndex();
        p.Feed(p.Make().Enum(c.interior));
        p.ReadInteriorStyle();
        EXPECT_EQ(p.Attributes.InteriorStyle, c.interior);
        EXPECT_EQ(p.Drawing->FillStyle, c.fillStyle);
    }
}

TEST(BinaryAttributes, HatchIndexUnderSolidOnlyRemembersTheIndex) {
    DrawParser p;
    p.Feed(p.Make().Enum(3));
    p.ReadInteriorStyle();
    p.Feed(p.Make().Index(2));
    p.ReadHatchIndex();
    EXPECT_EQ(p.Drawing->FillStyle, 5);
    p.Feed(p.Make().Enum(1));
    p.ReadInteriorStyle();
    EXPECT_EQ(p.Drawing->FillStyle, 0);
    p.Feed(p.Make().Index(4));
    p.ReadHatchIndex();
    EXPECT_EQ(p.Attributes.HatchIndex, 4);
    EXPECT_EQ(p.Drawing->FillStyle, 0);
    // Back to hatch: the index read under solid counts.
    p.Feed(p.Make().Enum(3));
    p.ReadInteriorStyle();
    EXPECT_EQ(p.Drawing->FillStyle, 3);
}

namespace {

struct WidthCase {
    const char* name;
    int mode;
    float scale;
    bool vdcWidth;  // the parameter is a VDC (absolute) rather than a real
    double written;
    float expected;
    bool traced;
};

const WidthCase kWidthCases[] = {
    {"scaled 0.5", 1, 1.0f, false, 0.5, 0.5f, false},
    {"scaled ignores the coordinate scale", 1, 2.0f, false, 1.25, 1.25f, false},
    {"absolute 3 at scale 2", 0, 2.0f, true, 3.0, 6.0f, false},
    {"fractional keeps the last width", 2, 1.0f, false, 0.5, 1.0f, true},
    {"mm keeps the last width", 3, 1.0f, false, 0.5, 1.0f, true},
    {"unknown mode keeps the last width", -1, 1.0f, false, 0.5, 1.0f, true},
};

}  // namespace

TEST(BinaryAttributes, LineWidthByMode) {
    for (const WidthCase& c : kWidthCases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        TraceCapture trace;
        p.Attributes.LineWidthMode = c.mode;
        p.Attributes.CoordinateScale = c.scale;
        p.Feed(c.vdcWidth ? p.Make().Vdc(c.written) : p.Make().Real(c.written));
        p.ReadLineWidth();
        EXPECT_FLOAT_EQ(p.Attributes.LineWidth, c.expected);
        EXPECT_FLOAT_EQ(p.Drawing->Pens.GetPen(0).Width, c.expected);
        EXPECT_FLOAT_EQ(p.Drawing->Pens.GetPen(1).Width, 0.0f);
        if (c.traced)
            EXPECT_EQ(trace.Lines, std::vector<std::string>{"Unhandled LINEWIDTHSPEC.\n"});
        else
            EXPECT_TRUE(trace.Lines.empty());
    }
}

TEST(BinaryAttributes, EdgeWidthByMode) {
    for (const WidthCase& c : kWidthCases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        TraceCapture trace;
        p.Attributes.EdgeWidthMode = c.mode;
        p.Attributes.CoordinateScale = c.scale;
        p.Feed(c.vdcWidth ? p.Make().Vdc(c.written) : p.Make().Real(c.written));
        p.ReadEdgeWidth();
        EXPECT_FLOAT_EQ(p.Attributes.EdgeWidth, c.expected);
        EXPECT_FLOAT_EQ(p.Drawing->Pens.GetPen(1).Width, c.expected);
        EXPECT_FLOAT_EQ(p.Drawing->Pens.GetPen(0).Width, 0.0f);
        if (c.traced)
            EXPECT_EQ(trace.Lines, std::vector<std::string>{"Unhandled EDGEWIDTHSPEC.\n"});
        else
            EXPECT_TRUE(trace.Lines.empty());
    }
}

TEST(BinaryAttributes, UnhandledWidthModeSetsThePenFromTheEarlierWidth) {
    DrawParser p;
    p.Feed(p.Make().Real(2.5));
    p.ReadLineWidth();
    p.Attributes.LineWidthMode = 3;
    p.Drawing->Pens.SetPenIndexWidth(0, 0.0f);  // as BEGIN PICTURE leaves it
    p.Feed(p.Make().Real(7.0));
    p.ReadLineWidth();
    EXPECT_FLOAT_EQ(p.Drawing->Pens.GetPen(0).Width, 2.5f);
}

TEST(BinaryAttributes, MarkerSizeIsReadButChangesNothing) {
    const struct {
        int mode;
        bool traced;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        DrawParser p;
        TraceCapture trace;
        p.Attributes.MarkerSizeMode = c.mode;
        p.Feed(p.Make().Real(3.0));
        p.ReadMarkerSize();
        if (c.traced)
            EXPECT_EQ(trace.Lines, std::vector<std::string>{"Unhandled MARKERSIZESPEC.\n"});
        else
            EXPECT_TRUE(trace.Lines.empty());
        for (int pen = 0; pen < lm2d::PenList::kPens; ++pen) EXPECT_FLOAT_EQ(p.Drawing->Pens.GetPen(pen).Width, 0.0f);
    }
    DrawParser p;
    p.Feed(p.Make().Index(3));
    p.ReadMarkerType();
    EXPECT_EQ(p.Remaining(), 0);
}

TEST(BinaryAttributes, ColoursGoToTheirPensWithOpaqueAlpha) {
    using Handler = void (DrawParser::*)();
    const struct {
        const char* name;
        Handler handler;
        int pen;
    } cases[] = {
        {"line", &DrawParser::ReadLineColour, 0},
        {"edge", &DrawParser::ReadEdgeColour, 1},
        {"fill", &DrawParser::ReadFillColour, 2},
        {"marker", &DrawParser::ReadMarkerColour, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawParser p;
        p.Attributes.ColourTable[7] = dg::Color(1.0f, 0.0f, 0.0f, 0.5f);
        p.Feed(p.Make().ColourIndex(7));
        (p.*c.handler)();
        EXPECT_EQ(p.Drawing->Pens.GetPen(c.pen).Colour, dg::Color(1.0f, 0.0f, 0.0f, 1.0f));
        for (int other = 0; other < lm2d::PenList::kPens; ++other) {
            if (other == c.pen) continue;
            EXPECT_EQ(p.Drawing->Pens.GetPen(other).Colour, dg::Color(0, 0, 0, 1)) << other;
        }

        // Direct colour.
        p.Attributes.ColourSelectionMode = p.W.ColourMode = 1;
        p.Feed(p.Make().Rgb(0, 255, 0));
        (p.*c.handler)();
        EXPECT_EQ(p.Drawing->Pens.GetPen(c.pen).Colour, dg::Color(0.0f, 1.0f, 0.0f, 1.0f));
    }
}

TEST(BinaryAttributes, ColourIndexBeyondTheTableIsOpaqueWhite) {
    DrawParser p;
    p.ColourIndexPrecision = p.W.ColourIndex = 16;
    p.Feed(p.Make().ColourIndex(300));
    p.ReadFillColour();
    EXPECT_EQ(p.Drawing->Pens.GetPen(2).Colour, dg::Color(1, 1, 1, 1));

    // A short table: the first index past its end.
    DrawParser q;
    q.Attributes.ColourTable.resize(8);
    q.Attributes.ColourTableSize = 8;
    q.Feed(q.Make().ColourIndex(8));
    q.ReadLineColour();
    EXPECT_EQ(q.Drawing->Pens.GetPen(0).Colour, dg::Color(1, 1, 1, 1));
}

TEST(BinaryAttributes, EdgeVisibilityIsOnlyOnForOne) {
    const struct {
        int value;
        bool visible;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        DrawParser p;
        p.Drawing->EdgeVisible = !c.visible;
        p.Feed(p.Make().Enum(c.value));
        p.ReadEdgeVisibility();
        EXPECT_EQ(p.Drawing->EdgeVisible, c.visible);
    }
}

TEST(BinaryAttributes, ShortParameterDataReadsAsZero) {
    // An element cut short never reads past its data.
    DrawParser p;
    p.Feed(cgmtest::Bytes{0x00});
    p.ReadLineType();
    EXPECT_EQ(p.Drawing->LineType, 0);
    p.Feed(cgmtest::Bytes{});
    p.ReadLineWidth();
    EXPECT_FLOAT_EQ(p.Drawing->Pens.GetPen(0).Width, 0.0f);
    EXPECT_EQ(p.Remaining(), 0);
}
