// The fill style both readers give the drawing: hollow before any INTERIOR
// STYLE, as the interior style every metafile starts with; and the hatch
// index chooses the hatch in clear text as in binary.

#include "support/CgmWriter.h"
#include "support/DrawingQueries.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cgmtest::CgmWriter;
using Kind = lm2d::PrimitiveKind;

constexpr int kSolid = 0, kHollow = 1;

// The fill style of every polygon on the drawing's sheets, in order.
std::vector<int> PolygonFills(lm2d::DrawingData& drawing) {
    std::vector<int> fills;
    for (unsigned s = 0; s < drawing.GetTotalDrawingSheets(); ++s)
        for (const lm2d::Primitive& p : cgmtest::SheetOf(drawing, s).GetPrimitives())
            if (p.Kind == Kind::Polygon) fills.push_back(cgmtest::StateOf(drawing, p).FillStyle);
    return fills;
}

void Square(CgmWriter& w) { w.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); }
const char* const kTextSquare = "POLYGON 0 0 10 0 10 10 0 10;";

TEST(HollowDefault, APolygonBeforeAnyInteriorStyleIsHollow) {
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    Square(w);
    w.InteriorStyle(1);
    Square(w);
    w.EndPicture().EndMetafile();
    auto binary = cgmtest::LoadBytes(w.Data());
    EXPECT_EQ(PolygonFills(*binary), (std::vector<int>{kHollow, kSolid}));

    auto text = cgmtest::LoadFile(std::string("BEGMF; BEGPIC; BEGPICBODY; ") + kTextSquare + " INTSTYLE SOLID; " +
                                  kTextSquare + " ENDPIC; ENDMF;");
    EXPECT_EQ(PolygonFills(*text), (std::vector<int>{kHollow, kSolid}));
}

TEST(HollowDefault, AnEllipseBeforeAnyInteriorStyleIsNotFilled) {
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    w.Ellipse(0, 0, 10, 0, 0, 5);
    w.EndPicture().EndMetafile();
    auto binary = cgmtest::LoadBytes(w.Data());
    const auto& prims = cgmtest::SheetOf(*binary).GetPrimitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_FALSE(prims[0].Filled);

    auto text = cgmtest::LoadFile("BEGMF; BEGPIC; BEGPICBODY; ELLIPSE 0 0 10 0 0 5; ENDPIC; ENDMF;");
    const auto& shapes = cgmtest::SheetOf(*text).GetPrimitives();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_FALSE(shapes[0].Filled);
}

TEST(HollowDefault, TheMetafileDefaultsInteriorStyleHolds) {
    // A solid interior style in the metafile defaults fills the first polygon.
    CgmWriter w;
    w.BeginMetafile();
    w.MetafileDefaults(w.ElementBytes(5, 22, w.Make().Enum(1)));
    w.BeginPicture().BeginPictureBody();
    Square(w);
    w.EndPicture().EndMetafile();
    auto binary = cgmtest::LoadBytes(w.Data());
    EXPECT_EQ(PolygonFills(*binary), std::vector<int>{kSolid});

    auto text = cgmtest::LoadFile(std::string("BEGMF; BEGMFDEFAULTS; INTSTYLE SOLID; ENDMFDEFAULTS; BEGPIC; "
                                              "BEGPICBODY; ") +
                                  kTextSquare + " ENDPIC; ENDMF;");
    EXPECT_EQ(PolygonFills(*text), std::vector<int>{kSolid});
}

TEST(HollowDefault, EveryMetafileStartsHollow) {
    CgmWriter w;
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    w.InteriorStyle(1);
    Square(w);
    w.EndPicture().EndMetafile();
    w.BeginMetafile().BeginPicture().BeginPictureBody();
    Square(w);
    w.EndPicture().EndMetafile();
    auto binary = cgmtest::LoadBytes(w.Data());
    EXPECT_EQ(PolygonFills(*binary), (std::vector<int>{kSolid, kHollow}));
}

struct HatchCase {
    const char* Text;         // clear-text body
    std::vector<int> Binary;  // the same as binary elements: style s as {-1, s}, hatch h as {h}
    std::vector<int> Fills;   // fill style of each polygon
};

TEST(ClearTextHatchIndex, ChoosesTheHatchAsInBinary) {
    const std::vector<HatchCase> cases = {
        {"INTSTYLE HATCH; HATCHINDEX 1; P; HATCHINDEX 2; P; HATCHINDEX 3; P; HATCHINDEX 4; P; HATCHINDEX 5; P;"
         " HATCHINDEX 6; P; HATCHINDEX 7; P;",
         {-1, 3, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0},
         {4, 5, 2, 3, 6, 7, 4}},
        {"HATCHINDEX 5; INTSTYLE HATCH; P; INTSTYLE SOLID; HATCHINDEX 2; P; INTSTYLE PATTERN; P;",
         {5, -1, 3, 0, -1, 1, 2, 0, -1, 2, 0},
         {6, 0, 5}},
    };
    for (const HatchCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string body = c.Text;
        for (size_t at; (at = body.find(" P;")) != std::string::npos;)
            body.replace(at, 3, std::string(" ") + kTextSquare);
        auto text = cgmtest::LoadFile("BEGMF; BEGPIC; BEGPICBODY; " + body + " ENDPIC; ENDMF;");
        EXPECT_EQ(PolygonFills(*text), c.Fills);

        CgmWriter w;
        w.BeginMetafile().BeginPicture().BeginPictureBody();
        for (size_t i = 0; i < c.Binary.size(); ++i) {
            if (c.Binary[i] == -1) {
                w.InteriorStyle(c.Binary[++i]);
            } else if (c.Binary[i] == 0) {
                Square(w);
            } else {
                w.HatchIndex(c.Binary[i]);
            }
        }
        w.EndPicture().EndMetafile();
        auto binary = cgmtest::LoadBytes(w.Data());
        EXPECT_EQ(PolygonFills(*binary), c.Fills);
    }
}

TEST(ClearTextHatchIndex, TheDefaultsBlockMaySetIt) {
    auto text = cgmtest::LoadFile(std::string("BEGMF; BEGMFDEFAULTS; HATCHINDEX 4; ENDMFDEFAULTS; BEGPIC; BEGPICBODY; "
                                              "INTSTYLE HATCH; ") +
                                  kTextSquare + " ENDPIC; ENDMF;");
    EXPECT_EQ(PolygonFills(*text), std::vector<int>{3});
}

}  // namespace
