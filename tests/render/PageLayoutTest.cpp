// Page size and placement from a sheet's extent and the size asked for.

#include "RenderTestSupport.h"
#include "lmrender/SheetMap.h"

#include <cstdio>

namespace rendertest {
namespace {

dg::DBox2D Box(double x1, double y1, double x2, double y2) {
    dg::DBox2D b;
    b.Extend({x1, y1});
    b.Extend({x2, y2});
    return b;
}

TEST(PageLayout, SizeRequests) {
    // The request is built by naming its fields below, so that a field added
    // to SizeRequest cannot shift these columns.
    struct Case {
        const char* Name;
        double RequestWidth, RequestHeight, Dpi, Zoom;
        bool Vector, Stretch;
        unsigned char Unit;
        double Width, Height, StretchY;
    } cases[] = {
        // 200 x 100 plus 2% of 200 on every side: 208 x 108.
        {"default raster", 0, 0, 0, 0, false, false, 0, 1024, 532, 1},
        {"default vector", 0, 0, 0, 0, true, false, 0, 768, 399, 1},
        {"width", 416, 0, 0, 0, false, false, 0, 416, 216, 1},
        {"height", 0, 216, 0, 0, false, false, 0, 416, 216, 1},
        {"both: fitted inside", 1000, 1000, 0, 0, false, false, 0, 1000, 1000, 1},
        {"both, stretched", 416, 432, 0, 0, false, true, 0, 416, 432, 2},
        {"zoom", 0, 0, 0, 0.5, false, false, 0, 512, 266, 1},
        {"dpi without a unit", 0, 0, 192, 0, false, false, 0, 2048, 1064, 1},
        {"dpi with millimetres", 0, 0, 254, 0, false, false, dg::LengthUnit::MILLIMETER, 2080, 1080, 1},
        {"dpi with inches, vector", 0, 0, 300, 0, true, false, dg::LengthUnit::INCH, 208 * 72, 108 * 72, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        lmrender::SizeRequest request;
        request.Width = c.RequestWidth;
        request.Height = c.RequestHeight;
        request.Dpi = c.Dpi;
        request.Zoom = c.Zoom;
        request.Vector = c.Vector;
        request.Stretch = c.Stretch;
        lmrender::PageLayout page = lmrender::LayoutPage(Box(0, 0, 200, 100), c.Unit, request);
        EXPECT_NEAR(page.Width, c.Width, 0.5);
        EXPECT_NEAR(page.Height, c.Height, 0.5);
        EXPECT_NEAR(page.StretchY, c.StretchY, 1e-9);
        EXPECT_EQ(page.StretchX, 1.0);
    }
}

TEST(PageLayout, ExtentIsCentredAndYPointsDown) {
    lmrender::SizeRequest r;
    r.Width = 1000;
    r.Height = 1000;
    lmrender::PageLayout page = lmrender::LayoutPage(Box(0, 0, 200, 100), 0, r);
    EXPECT_NEAR(page.X(100), 500, 1e-9);
    EXPECT_NEAR(page.Y(50), 500, 1e-9);
    EXPECT_LT(page.Y(100), page.Y(0));
}

TEST(PageLayout, DegenerateExtents) {
    struct Case {
        const char* Name;
        dg::DBox2D Box;
    } cases[] = {{"empty", dg::DBox2D()},
                 {"point", Box(5, 5, 5, 5)},
                 {"horizontal line", Box(0, 3, 100, 3)},
                 {"vertical line", Box(7, 0, 7, 1e6)},
                 {"huge", Box(-1e150, -1e150, 1e150, 1e150)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        lmrender::PageLayout page = lmrender::LayoutPage(c.Box, 0, {});
        EXPECT_GE(page.Width, 1);
        EXPECT_GE(page.Height, 1);
        EXPECT_LE(std::max(page.Width, page.Height), 1024);
        EXPECT_TRUE(std::isfinite(page.Scale) && page.Scale > 0);
    }
}

TEST(PageLayout, ExtentCoversEveryKind) {
    Scene s;
    s.Line({{10, 10}, {20, 20}});
    s.Sheet->AddCircle(dg::DCircle2D({0, 0}, 5));  // reaches -5
    // A quarter arc around (100, 0) from 0 to 90 degrees reaches (110, 10).
    s.Sheet->AddCircularArc(dg::DCircularArc2D({100, 0}, 10, 0.0, 1.5707963267948966), lm2d::ARC_OPEN);
    std::vector<unsigned char> block = Bmp(1, 1, {kRed});
    AddBitmap(s, block, 30, 40, 35, 30, block.size());
    dg::DBox2D box = lmrender::SheetExtent(*s.Sheet);
    EXPECT_NEAR(box.Min.x, -5, 1e-9);
    EXPECT_NEAR(box.Min.y, -5, 1e-9);
    EXPECT_NEAR(box.Max.x, 110, 1e-9);
    EXPECT_NEAR(box.Max.y, 40, 1e-9);
}

// The map a viewer points with: the page's transform as LayoutSheet gives
// it, every label with text (as UTF-8) and the ink corners on that page.
TEST(SheetMap, LabelsAndWhereDrawingUnitsLand) {
    Scene s;
    s.Frame();
    s.Sheet->Unit = dg::LengthUnit::MILLIMETER;
    s.D().CurrentPen = 3;
    s.D().FontName = du::Symbol("Helvetica");
    s.D().CharacterHeight = 6;
    for (const char* text : {"HELLO 320", "   ", "caf\xE9"}) {
        s.D().SetLabel(text);
        s.D().LabelPosition = {5, 50};
        s.Sheet->AddLabel();
    }
    lmrender::SizeRequest request;
    request.Width = 1000;
    lmrender::PageLayout page = lmrender::LayoutSheet(*s.Sheet, lmrender::OutputFormat::Svg, request);
    std::string map = lmrender::SheetMapJson(s.D(), 0, lmrender::OutputFormat::Svg, request);

    double w = 0, h = 0, sx = 0, sy = 0, ox = 0, oy = 0, e[4] = {};
    ASSERT_EQ(std::sscanf(map.c_str(),
                          "{\"sheet\":0,\"width\":%lf,\"height\":%lf,\"scale\":[%lf,%lf],\"offset\":[%lf,%lf],"
                          "\"extent\":[%lf,%lf,%lf,%lf]",
                          &w, &h, &sx, &sy, &ox, &oy, &e[0], &e[1], &e[2], &e[3]),
              10)
        << map;
    EXPECT_NEAR(w, 1000, 1e-6);
    EXPECT_NEAR(h, page.Height, 1e-6);
    EXPECT_NEAR(sx, page.Scale, 1e-6);
    EXPECT_NEAR(sy, page.Scale, 1e-6);
    EXPECT_NEAR(ox, page.OffsetX, 1e-6);
    EXPECT_NEAR(oy, page.OffsetY, 1e-6);
    EXPECT_NEAR(e[0], page.Extent.Min.x, 1e-6);
    EXPECT_NEAR(e[3], page.Extent.Max.y, 1e-6);
    EXPECT_NE(map.find("\"unit\":\"mm\""), std::string::npos);
    EXPECT_NE(map.find("\"more_labels\":false"), std::string::npos);

    // The blank label is left out; Latin-1 text comes as UTF-8.
    size_t texts = 0;
    for (size_t at = map.find("\"text\":"); at != std::string::npos; at = map.find("\"text\":", at + 1)) ++texts;
    EXPECT_EQ(texts, 2u) << map;
    EXPECT_NE(map.find("\"text\":\"caf\xC3\xA9\""), std::string::npos) << map;

    // The ink of HELLO 320 starts at the label's point (after the first
    // glyph's bearing) on the baseline and stands the label height tall.
    size_t at = map.find("\"text\":\"HELLO 320\",\"corners\":");
    ASSERT_NE(at, std::string::npos) << map;
    double c[8] = {};
    ASSERT_EQ(
        std::sscanf(map.c_str() + at, "\"text\":\"HELLO 320\",\"corners\":[[%lf,%lf],[%lf,%lf],[%lf,%lf],[%lf,%lf]]",
                    &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]),
        8);
    EXPECT_GE(c[0], page.X(5));  // the H's bearing: well under a unit
    EXPECT_LT(c[0], page.X(6));
    EXPECT_NEAR(c[1], page.Y(50), 0.5 * page.Scale);
    EXPECT_NEAR(c[5], page.Y(56), 0.5 * page.Scale);
    EXPECT_GT(c[2] - c[0], 10 * page.Scale);  // nine characters, wider than 10 units
    EXPECT_NEAR(c[2], c[4], 1e-6);
    EXPECT_NEAR(c[0], c[6], 1e-6);
}

}  // namespace
}  // namespace rendertest
