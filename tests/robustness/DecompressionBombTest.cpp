// Gzip files of 10 KB whose content repeats one small element millions of
// times: the load must stay far below 64 MB of drawing, whatever the element
// turns into (B-splines become 101 points each, the most any element gives).

#include "CgmWriter.h"
#include "Gzip.h"
#include "TempFile.h"
#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using cgmtest::Bytes;

struct Bomb {
    const char* Name;
    std::function<void(cgmtest::CgmWriter&)> Element;
};

// The drawing's own records: points, primitive records, labels.
uint64_t DrawingBytes(lm2d::DrawingData& drawing) {
    uint64_t bytes = 0;
    for (unsigned s = 0; s < drawing.GetTotalDrawingSheets(); ++s) {
        const lm2d::DrawingSheetData* sheet = drawing.GetDrawingSheet(s, false);
        bytes += sheet->GetPoints().size() * sizeof(dg::DPoint2D) +
                 sheet->GetPrimitives().size() * sizeof(lm2d::Primitive) +
                 sheet->GetLabels().size() * sizeof(lm2d::LabelRecord);
    }
    return bytes;
}

TEST(DecompressionBomb, TenKilobyteGzipFilesStayFarBelow64MB) {
    const Bomb bombs[] = {
        {"B-splines",
         [](cgmtest::CgmWriter& w) {
             w.BSpline(2, {{0, 0}, {100, 100}}, {0, 0, 1, 1}, 0, 1);
         }},
        {"labels", [](cgmtest::CgmWriter& w) { w.Text(1, 2, ""); }},
        {"polylines",
         [](cgmtest::CgmWriter& w) {
             w.Polyline({{1, 2}, {3, 4}});
         }},
    };
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.Name);
        cgmtest::CgmWriter w;
        w.BeginMetafile().MetafileVersion(1).BeginPicture().BeginPictureBody();
        size_t before = w.Out.size();
        bomb.Element(w);
        Bytes one(w.Out.begin() + static_cast<std::ptrdiff_t>(before), w.Out.end());
        while (w.Out.size() < (size_t(3) << 20)) w.Raw(one);
        w.EndPicture().EndMetafile();
        Bytes gz = cgmtest::Gzip(w.Out);
        ASSERT_LE(gz.size(), 10240u);
        cgmtest::TempFile file(gz, ".cgm.gz");
        const std::string& path = file.Path;

        std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path)));
        ASSERT_TRUE(parser);
        lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
        parser->Load(path.c_str(), drawing.Get());
        ASSERT_GE(drawing->GetTotalDrawingSheets(), 1u);
        EXPECT_GT(drawing->GetDrawingSheet(0, false)->GetPrimitives().size(), 1000u);  // the start is drawn
        EXPECT_LT(DrawingBytes(*drawing), uint64_t(48) << 20);
    }
}

}  // namespace
