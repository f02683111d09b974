// Sheet numbering, polylines and the scratch vertex buffer of CGMParser.

#include "CoreHarness.h"
#include "SheetGeometry.h"

#include <gtest/gtest.h>

using namespace cgmtest;

namespace {

// The list passes to whoever takes its address: AddPolyline sets the caller's pointer to null, so
// the tests never delete what they made here.
lm2d::dvPoint2DList* ThreePoints() { return MakeList({{0, 0}, {1, 0}, {1, 1}}); }

void DrawSomething(FrameParser& p) {
    lm2d::dvPoint2DList* list = ThreePoints();
    p.AddPolyline(false, &list);
}

TEST(SheetNumbering, EmptyPictureGivesItsNumberBack) {
    FrameParser p;
    p.DoNewSheet(p.CurrentSheet);  // a picture without primitives
    // Ending a picture in which nothing was drawn takes the number back from 1 to 0 and leaves no
    // sheet in the drawing, so the next picture starts from the same place.
    EXPECT_EQ(p.CurrentSheet, 1u);
    EXPECT_TRUE(p.DoEndSheet(p.CurrentSheet));
    EXPECT_EQ(p.CurrentSheet, 0u);
    EXPECT_EQ(p.Data().GetTotalDrawingSheets(), 0u);

    p.DoNewSheet(p.CurrentSheet);  // the next one draws on sheet index 0
    DrawSomething(p);
    EXPECT_TRUE(p.DoEndSheet(p.CurrentSheet));
    EXPECT_EQ(p.CurrentSheet, 1u);
    ASSERT_EQ(p.Data().GetTotalDrawingSheets(), 1u);
    // CurrentSheet counts from 1 and GetDrawingSheet from 0, so picture 1 is found at index 0.
    EXPECT_EQ(p.Data().GetDrawingSheet(0, false)->GetPrimitives().size(), 1u);
}

TEST(SheetNumbering, DrawingThatAlreadyHoldsSheets) {
    FrameParser p;
    // The drawing has three sheets before the parser starts its first picture. That picture still
    // draws on index 0, but ending it moves CurrentSheet to 3, the number of sheets held. The next
    // picture therefore becomes number 4 and adds index 3 instead of drawing over index 1.
    p.Data().SetDrawingSheetSize(3);
    p.DoNewSheet(p.CurrentSheet);
    DrawSomething(p);
    EXPECT_EQ(p.Data().GetDrawingSheet(0, false)->GetPrimitives().size(), 1u);
    p.DoEndSheet(p.CurrentSheet);
    EXPECT_EQ(p.CurrentSheet, 3u);

    p.DoNewSheet(p.CurrentSheet);
    DrawSomething(p);
    ASSERT_EQ(p.Data().GetTotalDrawingSheets(), 4u);
    EXPECT_EQ(p.Data().GetDrawingSheet(3, false)->GetPrimitives().size(), 1u);
}

TEST(VertexBuffer, GrowsToTwiceTheRequest) {
    struct Case {
        int first, second;
        bool sameArray;
        int sizeAfter;
    };
    const Case cases[] = {
        {10, 15, true, 20},   // within the first allocation
        {10, 20, true, 20},   // exactly its capacity
        {10, 21, false, 42},  // beyond: a new array of twice the request
        {10, 3, true, 20},    // smaller requests never shrink it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        FrameParser p;
        double* a = p.GetVertexBuffer(c.first);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(p.VertexBufferSize, 2 * c.first);
        double* b = p.GetVertexBuffer(c.second);
        ASSERT_NE(b, nullptr);
        // Where the buffer is replaced the two addresses are not compared, since an allocator may
        // hand out a freed address again. The size tells instead: 21 is more than 20, so it
        // becomes 42.
        if (c.sameArray) {
            EXPECT_EQ(a, b);
        }
        EXPECT_EQ(p.VertexBufferSize, c.sizeAfter);
        b[c.sizeAfter - 1] = 1.0;  // the whole capacity is usable
    }
}

TEST(AddPolyline, OpenPolylineConsumesTheList) {
    FrameParser p;
    p.Data().CurrentPen = 3;
    lm2d::dvPoint2DList* list = ThreePoints();
    p.AddPolyline(false, &list);
    EXPECT_EQ(list, nullptr);
    const auto& sheet = *p.Data().GetDrawingSheet(0, false);
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    const auto& prim = sheet.GetPrimitives()[0];
    EXPECT_EQ(prim.Kind, lm2d::PrimitiveKind::Polyline);
    EXPECT_EQ(prim.Count, 3u);
    // The pen was set to 3 before the call, yet the state recorded for the polyline has pen 0. The
    // primitive holds only an index into the drawing's states.
    EXPECT_EQ(p.Data().GetStates()[prim.State].CurrentPen, 0);
    EXPECT_EQ(PointsOf(sheet, prim)[2], dg::DPoint2D(1, 1));
}

TEST(AddPolyline, ArcFittingRecordsTheFittedPieces) {
    FrameParser p;
    p.SetFitArc(true, 0.001f);
    lm2d::dvPoint2DList* list = new lm2d::dvPoint2DList();
    // A quarter circle of radius 5 in 91 points, one degree apart. Each chord strays from the arc
    // by about 5 * (1 - cos 0.5°) = 0.0002, well inside the tolerance of 0.001, so one arc can
    // cover them all.
    for (int i = 0; i <= 90; ++i)
        list->Add(5 * std::cos(i * 3.14159265358979 / 180), 5 * std::sin(i * 3.14159265358979 / 180));
    p.AddPolyline(true, &list);
    EXPECT_EQ(list, nullptr);
    const auto& sheet = *p.Data().GetDrawingSheet(0, false);
    ASSERT_EQ(sheet.GetPrimitives().size(), 1u);
    EXPECT_EQ(sheet.GetPrimitives()[0].Kind, lm2d::PrimitiveKind::DerivedArcs);
    ASSERT_EQ(sheet.GetDerivedArcs().size(), 1u);
    const auto& record = sheet.GetDerivedArcs()[0];
    // The tolerance was given as a float, and 0.001f widened to double is not 0.001, so the
    // comparison is made in single precision.
    EXPECT_FLOAT_EQ(static_cast<float>(record.Tolerance), 0.001f);
    ASSERT_EQ(record.Pieces.size(), 1u);
    EXPECT_TRUE(record.Pieces[0].IsArc);
    EXPECT_NEAR(record.Pieces[0].Radius, 5, 0.001);
}

TEST(AddPolyline, NoListAddsNothing) {
    FrameParser p;
    lm2d::dvPoint2DList* list = nullptr;
    p.AddPolyline(false, &list);
    EXPECT_EQ(p.Data().GetDrawingSheet(0, true)->GetPrimitives().size(), 0u);
}

}  // namespace
