// What the readers made, drawn: a closed figure fills its area, a polygon
// before any INTERIOR STYLE is hollow, and a zero-length line is a dot.

#include "render/RenderTestSupport.h"
#include "support/CgmWriter.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

namespace {

TEST(ClosedFigurePixels, AFigureOfAnArcAndTwoLinesIsFilled) {
    // A D shape: the bottom line, the half circle round the right and the
    // top line, filled red; a blue line beside it frames the page.
    cgmtest::CgmWriter w;
    w.BeginMetafile().BeginPicture().ColourSelectionMode(1).BeginPictureBody();
    w.LineColour(0, 0, 255).Polyline({{0, -20}, {200, -20}});
    w.InteriorStyle(1).FillColour(255, 0, 0);
    w.BeginFigure();
    w.Polyline({{0, 0}, {100, 0}});
    w.ArcCentre(100, 50, 0, -50, 0, 50, 50);
    w.Polyline({{100, 100}, {0, 100}});
    w.EndFigure();
    w.EndPicture().EndMetafile();
    rendertest::Scene scene;
    scene.Drawing = cgmtest::LoadBytes(w.Data());
    scene.Sheet = scene.Drawing->GetDrawingSheet(0, false);
    ASSERT_TRUE(scene.Sheet);
    rendertest::Picture p(scene);
    EXPECT_EQ(p.At(50, 50), rendertest::kRed);
    EXPECT_EQ(p.At(140, 50), rendertest::kRed);  // inside the half circle
    EXPECT_TRUE(p.At(140, 95).White());          // outside it, right of the top line's end
    EXPECT_TRUE(p.At(160, 50).White());
}

TEST(HollowDefaultPixels, APolygonBeforeAnyInteriorStyleIsHollow) {
    cgmtest::CgmWriter w;
    w.BeginMetafile().BeginPicture().ColourSelectionMode(1).BeginPictureBody();
    w.FillColour(255, 0, 0);
    w.Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    w.EndPicture().EndMetafile();
    rendertest::Scene scene;
    scene.Drawing = cgmtest::LoadBytes(w.Data());
    scene.Sheet = scene.Drawing->GetDrawingSheet(0, false);
    ASSERT_TRUE(scene.Sheet);
    rendertest::Picture p(scene);
    EXPECT_TRUE(p.At(50, 50).White());
    EXPECT_TRUE(p.InkNear(0, 50));
}

TEST(ZeroLengthLinePixels, IsADotOfTheLinesWidth) {
    // A red line of width 8 (scaled) from a point to itself, beside a blue
    // frame line that gives the page its extent; in both encodings.
    cgmtest::CgmWriter w;
    w.BeginMetafile().BeginPicture().ColourSelectionMode(1).BeginPictureBody();
    w.LineColour(0, 0, 255).Polyline({{0, 0}, {200, 0}});
    w.LineColour(255, 0, 0).LineWidth(8).Polyline({{100, 100}, {100, 100}});
    w.EndPicture().EndMetafile();
    const std::string text =
        "BEGMF; BEGPIC; COLRMODE DIRECT; BEGPICBODY; LINECOLR 0 0 255; LINE (0,0) (200,0); "
        "LINECOLR 255 0 0; LINEWIDTH 8; LINE (100,100) (100,100); ENDPIC; ENDMF;";
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "clear text");
        rendertest::Scene scene;
        scene.Drawing = binary ? cgmtest::LoadBytes(w.Data()) : cgmtest::LoadFile(text);
        scene.Sheet = scene.Drawing->GetDrawingSheet(0, false);
        ASSERT_TRUE(scene.Sheet);
        rendertest::Picture p(scene);
        EXPECT_EQ(p.At(100, 100), rendertest::kRed);
        EXPECT_TRUE(p.At(100, 130).White());
    }
}

}  // namespace
