// What the vector files hold, read as text: SVG elements and attributes,
// PDF pages. No golden files: only the structure a drawing must produce.

#include "RenderTestSupport.h"

namespace rendertest {
namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string Svg(const Scene& s, lmrender::SizeRequest size = {}) {
    TempDir dir;
    std::string path = dir.File("out.svg"), error;
    EXPECT_TRUE(lmrender::WriteSheetFile(*s.Drawing, 0, lmrender::OutputFormat::Svg, size, path, error)) << error;
    return Slurp(path);
}

TEST(RenderSvg, PageSizeFollowsTheExtent) {
    Scene s;
    s.Line({{0, 0}, {200, 100}});
    std::string svg = Svg(s);
    // 768 points on the long side; the other side keeps the proportion
    // (100 + 8 margin) / (200 + 8).
    EXPECT_NE(svg.find("width=\"768pt\""), std::string::npos) << svg.substr(0, 300);
    EXPECT_NE(svg.find("height=\"399pt\""), std::string::npos) << svg.substr(0, 300);
}

TEST(RenderSvg, PrimitivesBecomeTheirElements) {
    Scene s;
    s.Frame();
    s.Colour(2, 1, 0, 0);
    s.Rect(10, 10, 40, 40);
    lm2d::LineStyle dashed;
    const float dash[] = {0.7f, 0.3f};
    dashed.Set(lm2d::LineStyle::DASHED, 2, dash);
    s.D().LineStyles.SetLineStyleIndex(9, dashed);
    s.D().LineType = 9;
    s.Colour(0, 0, 0, 1);
    s.Line({{10, 60}, {90, 60}});
    s.D().CurrentPen = 3;
    s.D().SetLabel("AB");
    s.D().LabelPosition = {10, 80};
    s.D().CharacterHeight = 5;
    s.Sheet->AddLabel();
    std::vector<unsigned char> block = Bmp(1, 1, {kGreen});
    AddBitmap(s, block, 60, 40, 90, 10, block.size());
    std::string svg = Svg(s);
    EXPECT_NE(svg.find("fill:rgb(100%,0%,0%)"), std::string::npos);    // the red fill
    EXPECT_NE(svg.find("stroke:rgb(0%,0%,100%)"), std::string::npos);  // the blue line
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);        // dashed
    EXPECT_GE(Count(svg, "<use xlink:href=\"#glyph"), 2u);             // two glyphs
    EXPECT_EQ(Count(svg, "<image"), 1u);                               // the bitmap
    // Cells are drawn as cells, not smoothed: the root asks for crisp pixels.
    const size_t root = svg.find("<svg ");
    ASSERT_NE(root, std::string::npos);
    const std::string rootTag = svg.substr(root, svg.find('>', root) - root);
    EXPECT_NE(rootTag.find("image-rendering:pixelated"), std::string::npos) << rootTag;
}

TEST(RenderSvg, HatchIsClippedToItsArea) {
    Scene s;
    s.Frame();
    s.D().FillStyle = 7;
    s.Rect(10, 10, 40, 40);
    std::string svg = Svg(s);
    EXPECT_EQ(Count(svg, "<clipPath"), 1u);
    EXPECT_NE(svg.find("clip-path=\"url(#clip"), std::string::npos);
}

TEST(RenderSvg, ConsecutiveLinesShareOnePath) {
    Scene s;
    for (int i = 0; i < 50; ++i) s.Line({{0.0, double(i)}, {100.0, double(i)}});
    std::string svg = Svg(s);
    // One stroke of fifty sub-paths.
    EXPECT_EQ(Count(svg, "<path"), 1u);
    EXPECT_EQ(Count(svg, "M "), 50u) << svg;
}

TEST(RenderSvg, ChangedStateStartsANewPath) {
    Scene s;
    s.Line({{0, 0}, {100, 0}});
    s.Colour(0, 1, 0, 0);
    s.Line({{0, 10}, {100, 10}});
    s.Colour(0, 0, 0, 0, 0.5f);  // translucent: never shared
    s.Line({{0, 20}, {100, 20}});
    s.Line({{0, 30}, {100, 30}});
    std::string svg = Svg(s);
    EXPECT_EQ(Count(svg, "<path"), 4u);
}

TEST(RenderPdf, OnePagePerSheet) {
    Scene s;
    s.Line({{0, 0}, {100, 50}});
    lm2d::DrawingSheetData* second = s.D().GetDrawingSheet(2, true);  // sheets 1 and 2
    lm2d::dvPoint2DList list;
    list.Add(0, 0);
    list.Add(10, 30);
    second->AddPolyline(list, false);
    TempDir dir;
    std::string path = dir.File("out.pdf"), error;
    ASSERT_TRUE(lmrender::WritePdfFile(*s.Drawing, {0, 1, 2}, {}, path, error)) << error;
    std::string pdf = Slurp(path);
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(Count(pdf, "/Type /Page %"), 3u);
    // The sheets' own sizes: wide, square (empty), tall.
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 768 399 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 768 768 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 276 768 ]"), std::string::npos);
}

TEST(RenderFiles, ErrorsAreReported) {
    Scene s;
    s.Line({{0, 0}, {100, 50}});
    const TempDir dir;
    const std::string path = dir.File("x.png");
    std::string error;
    EXPECT_FALSE(lmrender::WriteSheetFile(*s.Drawing, 5, lmrender::OutputFormat::Png, {}, path, error));
    EXPECT_NE(error.find("no sheet 5"), std::string::npos);
    lmrender::SizeRequest huge;
    huge.Width = 100000;
    EXPECT_FALSE(lmrender::WriteSheetFile(*s.Drawing, 0, lmrender::OutputFormat::Png, huge, path, error));
    EXPECT_NE(error.find("pixels"), std::string::npos);
    EXPECT_FALSE(
        lmrender::WriteSheetFile(*s.Drawing, 0, lmrender::OutputFormat::Png, {}, "/nonexistent/dir/x.png", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST(RenderFiles, FormatFromExtension) {
    lmrender::OutputFormat f;
    EXPECT_TRUE(lmrender::FormatFromPath("a.PNG", f));
    EXPECT_EQ(f, lmrender::OutputFormat::Png);
    EXPECT_TRUE(lmrender::FormatFromPath("dir.x/a.svg", f));
    EXPECT_EQ(f, lmrender::OutputFormat::Svg);
    EXPECT_TRUE(lmrender::FormatFromPath("a.pdf", f));
    EXPECT_EQ(f, lmrender::OutputFormat::Pdf);
    EXPECT_FALSE(lmrender::FormatFromPath("a.jpg", f));
    EXPECT_FALSE(lmrender::FormatFromPath("dir.png/a", f));
}

}  // namespace
}  // namespace rendertest
