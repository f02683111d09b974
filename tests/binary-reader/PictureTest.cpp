// Stage 2 and 3: the picture descriptor, picture start, colour tables, the
// sheet numbering, and the control part of the picture body.

#include "BinTestSupport.h"

namespace bintest {
namespace {

lm2d::DrawingSheetData& OnlySheet(Loaded& l) {
    EXPECT_EQ(l.Sheets(), 1u);
    return *l.Sheet(0);
}

PointVec FirstPolyline(lm2d::DrawingSheetData& sheet) {
    auto lines = OfKind(sheet, lm2d::PrimitiveKind::Polyline);
    if (lines.empty()) return {};
    return PointsOf(sheet, *lines[0]);
}

TEST(BinPictureDescriptor, MetricScalingAndTheNextPicturesReset) {
    CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture().ScalingMode(1, 25.4).BeginPictureBody().Polyline({{1, 2}, {3, 4}}).EndPicture();
    w.BeginPicture().BeginPictureBody().Polyline({{1, 2}, {3, 4}}).EndPicture();
    w.BeginPicture().ScalingMode(0, 0.5).BeginPictureBody().Polyline({{1, 2}, {3, 4}}).EndPicture();
    w.EndMetafile();
    Loaded l = LoadBytes(w.Out);
    ASSERT_EQ(l.Sheets(), 3u);
    const double f = 25.4f;
    EXPECT_EQ(FirstPolyline(*l.Sheet(0)), (PointVec{{1 * f, 2 * f}, {3 * f, 4 * f}}));
    EXPECT_EQ(l.Sheet(0)->Unit, dg::LengthUnit::INCH);
    EXPECT_EQ(FirstPolyline(*l.Sheet(1)), (PointVec{{1, 2}, {3, 4}}));
    EXPECT_EQ(l.Sheet(1)->Unit, dg::LengthUnit::UNKNOWN);
    // Abstract scaling: the factor is not applied.
    EXPECT_EQ(FirstPolyline(*l.Sheet(2)), (PointVec{{1, 2}, {3, 4}}));
}

TEST(BinPictureDescriptor, MetricScalingCreatesTheSheet) {
    // A picture that only scales still makes its sheet (for its unit), so
    // the next picture gets the next sheet.
    CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture().ScalingMode(1, 1.0).BeginPictureBody().EndPicture();
    w.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {1, 1}}).EndPicture();
    w.EndMetafile();
    Loaded l = LoadBytes(w.Out);
    ASSERT_EQ(l.Sheets(), 2u);
    EXPECT_EQ(l.Sheet(0)->Unit, dg::LengthUnit::MILLIMETER);
    EXPECT_TRUE(l.Sheet(0)->GetPrimitives().empty());
    EXPECT_EQ(l.Sheet(1)->GetPrimitives().size(), 1u);
}

TEST(BinPictureDescriptor, WidthSpecificationModes) {
    const struct { int Mode, Unit; } cases[] = {{0, 3}, {1, 1}, {2, 1}, {3, 1}};
    for (const auto& c : cases) {
        CgmWriter w;
        w.BeginMetafile().BeginPicture().LineWidthMode(c.Mode).EdgeWidthMode(c.Mode);
        w.Element(2, 4, w.Make().Enum(c.Mode));  // MARKER SIZE SPECIFICATION MODE
        w.BeginPictureBody().EndPicture().EndMetafile();
        Loaded l = LoadBytes(w.Out);
        EXPECT_EQ(l.Parser->Attributes.LineWidthMode, c.Mode);
        EXPECT_EQ(l.Parser->Attributes.EdgeWidthMode, c.Mode);
        EXPECT_EQ(l.Parser->Attributes.MarkerSizeMode, c.Mode);
        EXPECT_EQ(l.Drawing->LineWidthUnit, c.Unit);
        EXPECT_EQ(l.Drawing->EdgeWidthUnit, c.Unit);
    }
}

TEST(BinPictureDescriptor, PictureStartInstallsPensAndLineStyles) {
    Loaded l;
    l.Drawing = new lm2d::DrawingData();
    for (int pen = 0; pen < lm2d::PenList::kPens; ++pen) {
        l.Drawing->Pens.SetPenIndexColor(pen, dg::Color(1, 0, 0, 1));
        l.Drawing->Pens.SetPenIndexWidth(pen, 5.0f);
    }
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BackgroundColour(0, 255, 0).VdcExtent(0, 0, 100, 100);
    w.BeginPictureBody().EndPicture().EndMetafile();
    LoadInto(l, w.Out);
    // Every pen starts the metafile black and of width 0, whatever the
    // drawing held; no colour element set one, so they take the default
    // colour index 1 (black in the default table).
    for (int pen = 0; pen < lm2d::PenList::kPens; ++pen) {
        EXPECT_EQ(l.Drawing->Pens.GetPen(pen).Colour, dg::Color(0, 0, 0, 1)) << pen;
        EXPECT_EQ(l.Drawing->Pens.GetPen(pen).Width, 0.0f) << pen;
    }
    ASSERT_EQ(l.Drawing->LineStyles.Size(), 11u);
    EXPECT_EQ(l.Drawing->LineStyles.GetLineStyle(0)->Pattern, lm2d::LineStyle::INVISIBLE);
    EXPECT_EQ(l.Drawing->LineStyles.GetLineStyle(1)->Pattern, lm2d::LineStyle::SOLID);
    EXPECT_EQ(l.Drawing->LineStyles.GetLineStyle(7)->Dashes,
              (std::vector<float>{0.3f, 0.15f, 0.125f, 0.15f, 0.125f, 0.15f}));
    EXPECT_TRUE(l.Drawing->HasBackground);
    EXPECT_EQ(l.Drawing->Background, dg::Color(0, 1, 0, 1));
    // VDC EXTENT sizes nothing and makes no sheet: only the final empty one.
    EXPECT_EQ(l.Sheets(), 1u);
}

struct ColourTableCase {
    const char* Name;
    int IndexBits;
    int Start;
    int Colours;
    std::vector<int> Changed;
};

TEST(BinColourTable, LoadsUpToTheEdgeOfTheTable) {
    const ColourTableCase cases[] = {
        {"inside", 8, 10, 3, {10, 11, 12}},
        {"over the edge: the rest is dropped", 8, 254, 4, {254, 255}},
        {"start beyond the table", 16, 300, 2, {}},
        {"start at the size", 16, 256, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool inBody : {false, true}) {
            CgmWriter w;
            w.BeginMetafile().ColourIndexPrecision(c.IndexBits).BeginPicture();
            std::vector<std::array<int, 3>> colours;
            for (int i = 0; i < c.Colours; ++i) colours.push_back({255, 51 * i, 0});
            if (!inBody) w.ColourTable(c.Start, colours);
            w.BeginPictureBody();
            if (inBody) w.ColourTable(c.Start, colours);
            w.EndPicture().EndMetafile();
            Loaded l = LoadBytes(w.Out);
            ASSERT_EQ(l.Parser->Attributes.ColourTable.size(), 256u);
            for (int i = 0; i < 256; ++i) {
                auto at = std::find(c.Changed.begin(), c.Changed.end(), i);
                dg::Color expected = i == 0 ? dg::Color(1, 1, 1, 1) : dg::Color(0, 0, 0, 1);
                if (at != c.Changed.end())
                    expected = dg::Color(1.0f, static_cast<float>(51 * (at - c.Changed.begin()) / 255.0), 0.0f, 1.0f);
                EXPECT_EQ(l.Parser->Attributes.ColourTable[static_cast<size_t>(i)], expected) << i;
            }
        }
    }
}

// The metafile's entries stay for the next load; a picture's end with it.
TEST(BinColourTable, MetafileEntriesStayForTheNextLoad) {
    CgmWriter w;
    w.BeginMetafile().MetafileDefaults(w.ElementBytes(5, 34, w.Make().ColourIndex(5).Rgb(0, 0, 255)));
    w.BeginPicture().ColourTable(6, {{0, 255, 0}}).BeginPictureBody().EndPicture().EndMetafile();
    Loaded l = LoadBytes(w.Out);
    LoadInto(l, OnePicture([](CgmWriter&) {}));
    EXPECT_EQ(l.Parser->Attributes.ColourTable[5], dg::Color(0, 0, 1, 1));
    EXPECT_EQ(l.Parser->Attributes.ColourTable[6], dg::Color(0, 0, 0, 1));
}

TEST(BinPictureSheets, EmptyPicturesGiveTheirSheetNumberBack) {
    TraceCapture trace;
    CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture().BeginPictureBody().EndPicture();
    w.BeginPicture().BeginPictureBody().MarkerColour(1).EndPicture();  // attributes make no sheet
    w.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {5, 5}}).EndPicture();
    w.BeginPicture().BeginPictureBody().EndPicture();
    w.BeginPicture().BeginPictureBody().Polyline({{1, 1}, {6, 6}}).EndPicture();
    w.EndMetafile();
    Loaded l = LoadBytes(w.Out);
    ASSERT_EQ(l.Sheets(), 2u);
    EXPECT_EQ(FirstPolyline(*l.Sheet(0)), (PointVec{{0, 0}, {5, 5}}));
    EXPECT_EQ(FirstPolyline(*l.Sheet(1)), (PointVec{{1, 1}, {6, 6}}));
    EXPECT_EQ(l.Parser->GetCurrentSheet(), 2u);
    EXPECT_EQ(trace.Count("Unhandled element in pic body: class 0, id 4\n"), 5);
    EXPECT_EQ(trace.Count("Unhandled element in pic descriptor: class 0, id 5\n"), 5);
}

TEST(BinPictureSheets, ExistingSheetsAreDrawnOnFromTheFirst) {
    Loaded l;
    l.Drawing = new lm2d::DrawingData();
    l.Drawing->SetDrawingSheetSize(3);
    CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {1, 0}}).EndPicture();
    w.BeginPicture().BeginPictureBody().Polyline({{0, 0}, {2, 0}}).EndPicture();
    w.EndMetafile();
    LoadInto(l, w.Out);
    ASSERT_EQ(l.Sheets(), 4u);
    EXPECT_EQ(FirstPolyline(*l.Sheet(0)), (PointVec{{0, 0}, {1, 0}}));
    EXPECT_TRUE(l.Sheet(1)->GetPrimitives().empty());
    EXPECT_EQ(FirstPolyline(*l.Sheet(3)), (PointVec{{0, 0}, {2, 0}}));
}

TEST(BinPictureDescriptor, EndsAndFailures) {
    const struct {
        const char* Name;
        Bytes File;
        cgm::WalkState State;
        std::vector<std::string> Trace;
    } cases[] = {
        {"END METAFILE instead of BEGIN PICTURE BODY",
         [] {
             CgmWriter w;
             w.BeginMetafile().BeginPicture().EndMetafile().BeginPictureBody().Polyline({{0, 0}, {1, 1}});
             return w.Out;
         }(),
         cgm::WalkState::MetafileEnded,
         {}},
        {"cut in the descriptor",
         [] {
             CgmWriter w;
             w.BeginMetafile().BeginPicture().ColourSelectionMode(1);
             return w.Out;
         }(),
         cgm::WalkState::PictureDescriptor,
         {"Unexpected EOF while reading parameter data!\n", "Out of sync in Picture Descriptor!\n"}},
        {"unlisted descriptor element",
         [] {
             CgmWriter w;
             w.BeginMetafile().BeginPicture();
             w.Element(2, 8, w.Make().Point(0, 0).Point(1, 1));  // DEVICE VIEWPORT
             w.BeginPictureBody().EndPicture().EndMetafile();
             return w.Out;
         }(),
         cgm::WalkState::MetafileEnded,
         {"Unhandled element in pic descriptor: class 2, id 8\n", "Unhandled element in pic body: class 0, id 4\n",
          "Unhandled element in pic descriptor: class 0, id 5\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TraceCapture trace;
        Loaded l = LoadBytes(c.File);
        EXPECT_TRUE(l.Result);
        EXPECT_EQ(l.Parser->State, c.State);
        EXPECT_EQ(trace.Lines, c.Trace);
        for (unsigned s = 0; s < l.Sheets(); ++s) EXPECT_TRUE(l.Sheet(s)->GetPrimitives().empty());
    }
}

TEST(BinPictureBody, CutInTheBodyKeepsWhatWasDrawn) {
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody().Polyline({{0, 0}, {1, 1}}).Polyline({{2, 2}, {3, 3}});
    w.Out.resize(w.Out.size() - 3);
    TraceCapture trace;
    Loaded l = LoadBytes(w.Out);
    EXPECT_TRUE(l.Result);
    EXPECT_EQ(l.Parser->State, cgm::WalkState::PictureBody);
    auto& sheet = OnlySheet(l);
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    EXPECT_EQ(FirstPolyline(sheet), (PointVec{{0, 0}, {1, 1}}));
    EXPECT_EQ(trace.Count("Unexpected EOF while reading parameter data!\n"), 1);
}

TEST(BinPictureBody, UnlistedAndIgnoredElements) {
    TraceCapture trace;
    Loaded l = LoadBytes(OnePicture([](CgmWriter& w) {
        w.ScalingMode(1, 10.0);  // class 2: no effect in a body
        w.VdcExtent(0, 0, 1, 1);
        w.Element(3, 7, w.Make().Enum(1));                    // LINE CLIPPING MODE
        w.Element(6, 1, w.Make().Integer(1).String("data"));  // ESCAPE
        w.Element(0, 8).Element(0, 9);                        // BEGIN and END FIGURE: nothing to fill
        w.Element(4, 20,
                  w.Make().Point(0, 0).Vdc(1).Vdc(0).Vdc(1).Vdc(1).Vdc(0).Vdc(5));  // CIRCULAR ARC CENTRE REVERSED
        w.Element(4, 22, w.Make().Point(0, 0).Point(1, 1));                         // HYPERBOLIC ARC
        w.Element(4, 27, w.Make().Index(1).Point(0, 0));                            // POLYSYMBOL
        w.Polyline({{1, 1}, {2, 2}});
    }));
    EXPECT_EQ(trace.Lines, (std::vector<std::string>{
                               "Unhandled element in pic body: class 0, id 4\n",
                               "Unhandled element in pic body: class 2, id 1\n",
                               "Unhandled element in pic body: class 2, id 6\n",
                               "Unhandled element in pic body: class 3, id 7\n",
                               "Unhandled element in pic body: class 6, id 1\n",
                               "Unhandled element in pic descriptor: class 0, id 5\n",
                           }));
    auto& sheet = OnlySheet(l);
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    EXPECT_EQ(FirstPolyline(sheet), (PointVec{{1, 1}, {2, 2}}));
}

TEST(BinPictureBody, VdcPrecisionsInTheBody) {
    const struct {
        int Form, A, B;
        bool Error;
    } cases[] = {{0, 9, 23, false}, {0, 12, 52, false}, {1, 32, 32, false}, {0, 16, 16, false}, {0, 8, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Form << " " << c.A << "+" << c.B);
        TraceCapture trace;
        Loaded l = LoadBytes(OnePicture([](CgmWriter& w) { w.VdcType(1); },
                                        [&](CgmWriter& w) {
                                            w.VdcRealPrecision(c.Form, c.A, c.B);
                                            w.Polyline({{1.5, -2.25}, {100.125, 7}});
                                        }));
        EXPECT_EQ(l.Parser->VdcRealForm, c.Form);
        EXPECT_EQ(FirstPolyline(OnlySheet(l)), (PointVec{{1.5, -2.25}, {100.125, 7}}));
        EXPECT_EQ(trace.Count("Illegal size in VDCREALPREC\n"), c.Error ? 1 : 0);
    }
    // Integer VDC precision in the body.
    Loaded l = LoadBytes(OnePicture([](CgmWriter& w) {
        w.VdcIntegerPrecision(32);
        w.Polyline({{100000, -100000}, {0, 1}});
    }));
    EXPECT_EQ(FirstPolyline(OnlySheet(l)), (PointVec{{100000, -100000}, {0, 1}}));
}

TEST(BinPictureBody, ColourSelectionModeEndsWithItsPicture) {
    CgmWriter w;
    w.BeginMetafile();
    w.BeginPicture().BeginPictureBody().ColourSelectionMode(1).EndPicture();
    w.BeginPicture().BeginPictureBody().EndPicture();
    w.EndMetafile();
    Loaded l = LoadBytes(w.Out);
    EXPECT_EQ(l.Parser->Attributes.ColourSelectionMode, 0);
}

}  // namespace
}  // namespace bintest
