// Stage 0 and 1: the metafile descriptor and the defaults replacement.

#include "BinTestSupport.h"

namespace bintest {
namespace {

// A metafile with the given descriptor elements and one picture holding a
// polyline from (0, 0) to (100, 40).
template <class Descriptor>
Bytes WithDescriptor(Descriptor d) {
    return OnePicture(d, [](CgmWriter& w) { w.Polyline({{0, 0}, {100, 40}}); });
}

TEST(BinMetafileDescriptor, IntegerPrecision) {
    const struct {
        int Bits, Expected;
        bool Error;
    } cases[] = {{8, 8, false}, {12, 16, true}, {24, 24, false}, {32, 32, false}, {0, 16, true}};
    for (const auto& c : cases) {
        TraceCapture trace;
        Loaded l = LoadBytes(WithDescriptor([&](CgmWriter& w) { w.IntegerPrecision(c.Bits); }));
        EXPECT_EQ(l.Parser->IntegerPrecision, c.Expected) << c.Bits;
        EXPECT_EQ(trace.Count("Error in integer precision in metafile descriptor section!\n"), c.Error ? 1 : 0);
        // The picture is still read with the precision in force.
        ASSERT_EQ(l.Sheets(), 1u);
        EXPECT_EQ(OfKind(*l.Sheet(0), lm2d::PrimitiveKind::Polyline).size(), 1u);
    }
}

TEST(BinMetafileDescriptor, RealPrecision) {
    const struct {
        int Form, A, B, ExpectedForm, ExpectedBits;
        bool Error;
    } cases[] = {
        {0, 9, 23, 0, 32, false},  {0, 12, 52, 0, 64, false}, {1, 16, 16, 1, 32, false},
        {1, 32, 32, 1, 64, false}, {0, 8, 8, 0, 32, true},  // the form changes, the size stays
    };
    for (const auto& c : cases) {
        TraceCapture trace;
        Loaded l = LoadBytes(WithDescriptor([&](CgmWriter& w) { w.RealPrecision(c.Form, c.A, c.B); }));
        EXPECT_EQ(l.Parser->RealForm, c.ExpectedForm);
        EXPECT_EQ(l.Parser->RealPrecision, c.ExpectedBits);
        EXPECT_EQ(trace.Count("Error in real precision in metafile descriptor section!\n"), c.Error ? 1 : 0);
    }
}

TEST(BinMetafileDescriptor, PrecisionsAreUsedByTheValuesThatFollow) {
    // 32-bit integers and 24-bit colour indexes: MAXIMUM COLOUR INDEX is read
    // with the colour index precision set before it.
    Loaded l = LoadBytes(WithDescriptor([](CgmWriter& w) {
        w.IntegerPrecision(32).IndexPrecision(8).ColourPrecision(16).ColourIndexPrecision(24).VdcType(0);
        w.MaximumColourIndex(1000);
    }));
    EXPECT_EQ(l.Parser->IntegerPrecision, 32);
    EXPECT_EQ(l.Parser->IndexPrecision, 8);
    EXPECT_EQ(l.Parser->ColourPrecision, 16);
    EXPECT_EQ(l.Parser->ColourIndexPrecision, 24);
    EXPECT_EQ(l.Parser->Attributes.ColourTableSize, 1001);
}

// The table holds every index up to the maximum, within a bound.
TEST(BinMetafileDescriptor, MaximumColourIndex) {
    const struct {
        int IndexBits;
        int64_t Max;
        int ExpectedSize;
    } cases[] = {
        {16, 511, 512}, {8, 63, 256}, {8, 255, 256}, {16, 256, 257}, {32, 0xFFFFFFFFll, 1 << 20},
    };
    for (const auto& c : cases) {
        Loaded l = LoadBytes(WithDescriptor([&](CgmWriter& w) {
            w.ColourIndexPrecision(c.IndexBits);
            w.Element(1, 9, w.Make().Int(c.Max, c.IndexBits));
        }));
        EXPECT_EQ(l.Parser->Attributes.ColourTableSize, c.ExpectedSize) << c.Max;
        ASSERT_EQ(l.Parser->Attributes.ColourTable.size(), static_cast<size_t>(c.ExpectedSize));
        EXPECT_EQ(l.Parser->Attributes.ColourTable.back(), dg::Color(0, 0, 0, 1));
    }
}

TEST(BinMetafileDescriptor, FontListsAppendAcrossLoads) {
    Bytes file = WithDescriptor([](CgmWriter& w) { w.FontList({"Helvetica", "Times-Roman"}); });
    Loaded l = LoadBytes(file);
    EXPECT_EQ(l.Parser->Attributes.FontList, (std::vector<std::string>{"Helvetica", "Times-Roman"}));
    LoadInto(l, file);
    EXPECT_EQ(l.Parser->Attributes.FontList,
              (std::vector<std::string>{"Helvetica", "Times-Roman", "Helvetica", "Times-Roman"}));
}

TEST(BinMetafileDescriptor, UnlistedElementsAreTracedAndSkipped) {
    TraceCapture trace;
    Loaded l = LoadBytes(WithDescriptor([](CgmWriter& w) {
        w.Element(1, 2, w.Make().String("a description"));             // METAFILE DESCRIPTION
        w.Element(1, 11, w.Make().Integer(1).Integer(-1).Integer(1));  // METAFILE ELEMENT LIST
        w.Element(1, 10, w.Make().Rgb(0, 0, 0).Rgb(255, 255, 255));    // COLOUR VALUE EXTENT: silent
    }));
    EXPECT_EQ(trace.Lines, (std::vector<std::string>{
                               "Unhandled element in metafile descriptor: class 1, id 2\n",
                               "Unhandled element in metafile descriptor: class 1, id 11\n",
                               "Unhandled element in pic body: class 0, id 4\n",
                               "Unhandled element in pic descriptor: class 0, id 5\n",
                           }));
    EXPECT_EQ(l.Sheets(), 1u);
}

// What the metafile says of itself reaches the drawing for a host to show:
// of the first metafile only, the texts cut to their bound.
TEST(BinMetafileDescriptor, FactsForTheHost) {
    Loaded l = LoadBytes(WithDescriptor([](CgmWriter& w) {
        w.Element(1, 1, w.Make().Integer(3));  // METAFILE VERSION
        w.Element(1, 2, w.Make().String(std::string(5000, 'd')));
        w.FontList({"Helvetica"});
    }));
    const auto& facts = l.Drawing->Metafile;
    EXPECT_EQ(facts.Version, 3);
    EXPECT_EQ(facts.Description, std::string(cgm::limits::kMaxMetafileTextLength, 'd'));
    EXPECT_EQ(facts.Encoding, "binary");
    EXPECT_EQ(facts.Fonts, std::vector<std::string>{"Helvetica"});
}

TEST(BinMetafileDescriptor, NoPictureReached) {
    const struct {
        const char* Name;
        Bytes File;
        const char* Message;
        cgm::WalkState State = cgm::WalkState::Start;
    } cases[] = {
        {"first element a no-op",
         [] {
             CgmWriter w;
             w.Element(0, 0)
                 .BeginMetafile()
                 .BeginPicture()
                 .BeginPictureBody()
                 .Polyline({{0, 0}, {1, 1}})
                 .EndPicture()
                 .EndMetafile();
             return w.Out;
         }(),
         nullptr},
        {"no picture",
         [] {
             CgmWriter w;
             w.BeginMetafile().MetafileVersion(1).EndMetafile();
             return w.Out;
         }(),
         nullptr, cgm::WalkState::MetafileEnded},  // END METAFILE ends the metafile there
        {"only a zero byte", Bytes{0x00}, nullptr},
        {"cut in the descriptor",
         [] {
             CgmWriter w;
             w.BeginMetafile().MetafileVersion(1);
             w.Out.pop_back();
             return w.Out;
         }(),
         "Unexpected EOF while reading parameter data!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TraceCapture trace;
        Loaded l = LoadBytes(c.File);
        EXPECT_TRUE(l.Result);
        EXPECT_EQ(l.Parser->State, c.State);
        EXPECT_EQ(l.Sheets(), 1u);
        EXPECT_TRUE(l.Sheet(0)->GetPrimitives().empty());
        if (c.Message)
            EXPECT_EQ(trace.Lines, std::vector<std::string>{c.Message});
        else
            EXPECT_TRUE(trace.Lines.empty());
    }
}

TEST(BinMetafileDefaults, ScaleModesAndUnhandledOpcodes) {
    TraceCapture trace;
    CgmWriter w;
    w.BeginMetafile();
    Bytes embedded = w.ElementBytes(2, 1, w.Make().Enum(1).Float32(0.5));  // SCALING MODE metric 0.5
    Bytes fontIndex = w.ElementBytes(5, 10, w.Make().Index(2));            // TEXT FONT INDEX: not a default
    Bytes colourMode = w.ElementBytes(2, 2, w.Make().Enum(1));             // COLOUR SELECTION MODE direct
    embedded.insert(embedded.end(), fontIndex.begin(), fontIndex.end());
    embedded.insert(embedded.end(), colourMode.begin(), colourMode.end());
    w.MetafileDefaults(embedded);
    for (int picture = 0; picture < 2; ++picture) {
        w.BeginPicture().BeginPictureBody().Polyline({{10, 20}, {30, 40}}).EndPicture();
    }
    w.EndMetafile();
    Loaded l = LoadBytes(w.Out);
    EXPECT_EQ(trace.Count("Unhandled opcode 28Ad in MFDR.\n"), 1);
    EXPECT_EQ(l.Parser->Attributes.Defaults.CoordinateScale, 0.5f);
    EXPECT_EQ(l.Parser->Attributes.ColourSelectionMode, 1);
    ASSERT_EQ(l.Sheets(), 2u);
    for (unsigned s = 0; s < 2; ++s) {
        auto lines = OfKind(*l.Sheet(s), lm2d::PrimitiveKind::Polyline);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(PointsOf(*l.Sheet(s), *lines[0]), (PointVec{{5, 10}, {15, 20}}));
        EXPECT_EQ(l.Sheet(s)->Unit, 0);  // no sheet existed for the defaults to set a unit on
    }
}

TEST(BinMetafileDefaults, EmbeddedElements) {
    CgmWriter w;
    w.BeginMetafile();
    auto bytes = [&](int cls, int id, const cgmtest::Params& p) { return w.ElementBytes(cls, id, p); };
    Bytes embedded;
    auto add = [&](const Bytes& b) { embedded.insert(embedded.end(), b.begin(), b.end()); };
    add(bytes(2, 7, w.Make().Rgb(255, 0, 51)));  // BACKGROUND COLOUR: 3 bytes and a pad byte
    add(bytes(2, 3, w.Make().Enum(0)));          // LINE WIDTH SPECIFICATION MODE absolute
    add(bytes(5, 3, w.Make().Vdc(7)));           // LINE WIDTH as a VDC
    add(bytes(2, 5, w.Make().Enum(2)));          // EDGE WIDTH SPECIFICATION MODE fractional
    add(bytes(5, 28, w.Make().Real(3)));         // EDGE WIDTH: not read in that mode
    add(bytes(5, 22, w.Make().Enum(1)));         // INTERIOR STYLE
    add(bytes(3, 1, w.Make().Integer(32)));      // VDC INTEGER PRECISION
    add(bytes(3, 2, w.Make().Enum(0).Integer(9).Integer(23)));
    add(bytes(3, 2, w.Make().Enum(1).Integer(4).Integer(4)));  // bad size: form taken, size kept
    add(bytes(5, 30, w.Make().Enum(1)));                       // EDGE VISIBILITY: read, no effect
    add(bytes(9, 1, w.Make().Enum(1)));                        // class 9: a negative key, unhandled
    // FONT LIST in the long form: a length word follows the header.
    cgmtest::Params fonts = w.Make();
    fonts.String("A font name that is long enough").String("Second");
    ASSERT_GT(fonts.Data.size(), 30u);
    add({0x11, 0xBF, static_cast<uint8_t>(fonts.Data.size() >> 8), static_cast<uint8_t>(fonts.Data.size() & 0xFF)});
    add(fonts.Data);
    if (fonts.Data.size() & 1) add({0});
    TraceCapture trace;
    w.MetafileDefaults(embedded);
    w.BeginPicture().BeginPictureBody().EndPicture().EndMetafile();
    Loaded l = LoadBytes(w.Out);

    EXPECT_TRUE(l.Drawing->HasBackground);
    EXPECT_EQ(l.Drawing->Background, dg::Color(1.0f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(l.Parser->Attributes.LineWidthMode, 0);
    EXPECT_EQ(l.Parser->Attributes.LineWidth, 7.0f);
    EXPECT_EQ(l.Parser->Attributes.EdgeWidthMode, 2);
    EXPECT_EQ(l.Parser->Attributes.EdgeWidth, 1.0f);
    EXPECT_EQ(l.Parser->Attributes.InteriorStyle, 1);
    EXPECT_EQ(l.Parser->VdcIntegerPrecision, 32);
    EXPECT_EQ(l.Parser->VdcRealForm, 1);
    EXPECT_EQ(l.Parser->VdcRealPrecision, 32);
    EXPECT_EQ(l.Parser->Attributes.FontList, (std::vector<std::string>{"A font name that is long enough", "Second"}));
    EXPECT_EQ(trace.Count("Unhandled EDGEWIDTHSPEC.\n"), 1);
    EXPECT_EQ(trace.Count("Illegal size in VDCREALPREC\n"), 1);
    EXPECT_EQ(trace.CountPrefix("Unhandled opcode "), 1);
}

TEST(BinMetafileDefaults, EmbeddedLengthPastTheDataEndsTheLoop) {
    CgmWriter w;
    w.BeginMetafile();
    Bytes embedded = w.ElementBytes(2, 2, w.Make().Enum(1));  // COLOUR SELECTION MODE direct
    // LINE WIDTH SPECIFICATION MODE claiming 10 bytes, of which 2 are there.
    embedded.insert(embedded.end(), {0x20, 0x6A, 0x00, 0x00});
    TraceCapture trace;
    w.MetafileDefaults(embedded);
    w.FontList({"after"});
    w.BeginPicture().BeginPictureBody().EndPicture().EndMetafile();
    Loaded l = LoadBytes(w.Out);
    EXPECT_EQ(l.Parser->Attributes.ColourSelectionMode, 1);
    EXPECT_EQ(l.Parser->Attributes.LineWidthMode, 1);
    EXPECT_EQ(l.Parser->Attributes.FontList, std::vector<std::string>{"after"});
    EXPECT_EQ(trace.CountPrefix("Unhandled opcode"), 0);
}

TEST(BinMetafileDescriptor, BeginMetafileResetsTheDefaults) {
    // A first load changes precisions; the second load starts from defaults.
    Loaded l = LoadBytes(WithDescriptor([](CgmWriter& w) { w.IntegerPrecision(32).VdcType(1).ColourPrecision(16); }));
    EXPECT_EQ(l.Parser->VdcType, 1);
    LoadInto(l, WithDescriptor([](CgmWriter&) {}));
    EXPECT_EQ(l.Parser->IntegerPrecision, 16);
    EXPECT_EQ(l.Parser->VdcType, 0);
    EXPECT_EQ(l.Parser->ColourPrecision, 8);
    EXPECT_EQ(l.Parser->State, cgm::WalkState::MetafileEnded);
}

}  // namespace
}  // namespace bintest
