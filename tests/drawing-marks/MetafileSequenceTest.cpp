// Several metafiles in one file: the pictures of every further metafile
// continue as further sheets; anything else after END METAFILE is ignored.

#include "support/CgmWriter.h"
#include "support/DrawingQueries.h"
#include "support/Gzip.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using cgmtest::CgmWriter;
using Points = std::vector<std::pair<double, double>>;

// One metafile of one picture holding one polyline.
void WriteMetafile(CgmWriter& w, const Points& line) {
    w.BeginMetafile("m").MetafileVersion(1);
    w.BeginPicture().BeginPictureBody();
    w.Polyline(line);
    w.EndPicture();
    w.EndMetafile();
}

// The points of every polyline of a sheet, in order.
std::vector<std::vector<dg::DPoint2D>> LinesOf(lm2d::DrawingData& drawing, unsigned sheet) {
    std::vector<std::vector<dg::DPoint2D>> lines;
    for (const lm2d::Primitive& p : cgmtest::SheetOf(drawing, sheet).GetPrimitives())
        if (p.Kind == lm2d::PrimitiveKind::Polyline) lines.push_back(cgmtest::PointsOf(drawing, p, sheet));
    return lines;
}

void ExpectLine(lm2d::DrawingData& drawing, unsigned sheet, const std::vector<dg::DPoint2D>& want) {
    auto lines = LinesOf(drawing, sheet);
    ASSERT_EQ(lines.size(), 1u) << "sheet " << sheet;
    ASSERT_EQ(lines[0].size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(lines[0][i].x, want[i].x) << "sheet " << sheet << " point " << i;
        EXPECT_DOUBLE_EQ(lines[0][i].y, want[i].y) << "sheet " << sheet << " point " << i;
    }
}

TEST(MetafileSequence, TheSecondBinaryMetafileIsSheetOne) {
    CgmWriter w;
    WriteMetafile(w, {{0, 0}, {10, 0}});
    WriteMetafile(w, {{5, 5}, {7, 9}});
    auto drawing = cgmtest::LoadBytes(w.Data());
    ASSERT_EQ(drawing->GetTotalDrawingSheets(), 2u);
    ExpectLine(*drawing, 0, {{0, 0}, {10, 0}});
    ExpectLine(*drawing, 1, {{5, 5}, {7, 9}});
}

TEST(MetafileSequence, TheSecondClearTextMetafileIsSheetOne) {
    // The second BEGMF has no name and ends on its terminator: the element
    // after it is still read.
    auto drawing = cgmtest::LoadFile(
        "BEGMF 'a'; MFVERSION 1; BEGPIC 'p'; BEGPICBODY; LINE 0 0 10 0; ENDPIC; ENDMF;\n"
        "BEGMF; MFVERSION 1; BEGPIC 'q'; BEGPICBODY; LINE 5 5 7 9; ENDPIC; ENDMF;\n");
    ASSERT_EQ(drawing->GetTotalDrawingSheets(), 2u);
    ExpectLine(*drawing, 0, {{0, 0}, {10, 0}});
    ExpectLine(*drawing, 1, {{5, 5}, {7, 9}});
}

TEST(MetafileSequence, EveryMetafileStartsFromTheDefaults) {
    // The first metafile reads real VDC; the second declares nothing and
    // reads 16-bit integers again.
    CgmWriter w;
    w.BeginMetafile("real").VdcType(1);
    w.BeginPicture().BeginPictureBody();
    w.Polyline({{0.5, 0.25}, {1.5, 2}});
    w.EndPicture().EndMetafile();
    w.P.VdcType = 0;
    WriteMetafile(w, {{3, 4}, {5, 6}});
    auto drawing = cgmtest::LoadBytes(w.Data());
    ASSERT_EQ(drawing->GetTotalDrawingSheets(), 2u);
    ExpectLine(*drawing, 0, {{0.5, 0.25}, {1.5, 2}});
    ExpectLine(*drawing, 1, {{3, 4}, {5, 6}});

    // Clear text: the first metafile's defaults scale every coordinate by 2,
    // the second's by 1 again.
    auto text = cgmtest::LoadFile(
        "BEGMF 'a'; BEGMFDEFAULTS; SCALEMODE METRIC 2; ENDMFDEFAULTS;\n"
        "BEGPIC 'p'; BEGPICBODY; LINE 1 2 3 4; ENDPIC; ENDMF;\n"
        "BEGMF 'b'; BEGPIC 'q'; BEGPICBODY; LINE 1 2 3 4; ENDPIC; ENDMF;\n");
    ASSERT_EQ(text->GetTotalDrawingSheets(), 2u);
    ExpectLine(*text, 0, {{2, 4}, {6, 8}});
    ExpectLine(*text, 1, {{1, 2}, {3, 4}});
}

TEST(MetafileSequence, NoOpElementsMayStandBetweenMetafiles) {
    CgmWriter w;
    WriteMetafile(w, {{0, 0}, {10, 0}});
    w.Element(0, 0).Element(0, 0, cgmtest::Bytes{0, 0, 0, 0});
    WriteMetafile(w, {{5, 5}, {7, 9}});
    auto drawing = cgmtest::LoadBytes(w.Data());
    ASSERT_EQ(drawing->GetTotalDrawingSheets(), 2u);
    ExpectLine(*drawing, 1, {{5, 5}, {7, 9}});
}

TEST(MetafileSequence, AnythingElseAfterEndMetafileIsIgnored) {
    struct Case {
        const char* Name;
        cgmtest::Bytes Tail;
    };
    CgmWriter tail;
    tail.BeginPicture().BeginPictureBody().Polyline({{1, 1}, {2, 2}}).EndPicture();
    const std::vector<Case> cases = {
        {"a picture without BEGIN METAFILE", tail.Data()},
        {"one byte", {0x00}},
        {"garbage", {0xFF, 0xFF, 0x12, 0x34}},
        {"a zero tail", cgmtest::Bytes(64, 0)},
    };
    for (const Case& c : cases) {
        CgmWriter w;
        WriteMetafile(w, {{0, 0}, {10, 0}});
        w.Raw(c.Tail);
        auto drawing = cgmtest::LoadBytes(w.Data());
        EXPECT_EQ(drawing->GetTotalDrawingSheets(), 1u) << c.Name;
        ExpectLine(*drawing, 0, {{0, 0}, {10, 0}});
    }
    auto text = cgmtest::LoadFile(
        "BEGMF 'a'; BEGPIC 'p'; BEGPICBODY; LINE 0 0 10 0; ENDPIC; ENDMF;\n"
        "BEGPIC 'q'; BEGPICBODY; LINE 5 5 7 9; ENDPIC; ENDMF;\n");
    EXPECT_EQ(text->GetTotalDrawingSheets(), 1u);
}

TEST(MetafileSequence, AMetafileCutShortKeepsTheSheetsBeforeIt) {
    CgmWriter w;
    WriteMetafile(w, {{0, 0}, {10, 0}});
    w.BeginMetafile("cut").BeginPicture().BeginPictureBody().Polyline({{5, 5}, {7, 9}});
    auto drawing = cgmtest::LoadBytes(w.Data());
    ASSERT_EQ(drawing->GetTotalDrawingSheets(), 2u);
    ExpectLine(*drawing, 0, {{0, 0}, {10, 0}});
    ExpectLine(*drawing, 1, {{5, 5}, {7, 9}});
}

TEST(MetafileSequence, ManyMetafilesEachTakeTheirOwnBytes) {
    // Metafiles whose pictures draw nothing make no sheet; the walk ends with the data.
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "BEGMF;BEGPIC;BEGPICBODY;ENDPIC;ENDMF;";
    text += "BEGMF;BEGPIC;BEGPICBODY;LINE 1 2 3 4;ENDPIC;ENDMF;";
    auto drawing = cgmtest::LoadFile(text);
    ASSERT_EQ(drawing->GetTotalDrawingSheets(), 1u);
    ExpectLine(*drawing, 0, {{1, 2}, {3, 4}});
}

TEST(MetafileSequence, GzipStreamsHoldSeveralMetafilesToo) {
    CgmWriter w;
    WriteMetafile(w, {{0, 0}, {10, 0}});
    WriteMetafile(w, {{5, 5}, {7, 9}});
    auto drawing = cgmtest::LoadFile(cgmtest::AsString(cgmtest::Gzip(w.Data())));
    ASSERT_EQ(drawing->GetTotalDrawingSheets(), 2u);
    ExpectLine(*drawing, 1, {{5, 5}, {7, 9}});
}

TEST(MetafileSequence, GnuplotWritesOneMetafilePerPlot) {
    const std::filesystem::path path = std::filesystem::path(LUMORA_CORPUS_DIR) / "real" / "gnuplot-plots.bin.cgm";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";
    auto drawing = cgmtest::LoadPath(path.string());
    ASSERT_EQ(drawing->GetTotalDrawingSheets(), 6u);
    for (unsigned sheet = 0; sheet < 6; ++sheet)
        EXPECT_GT(cgmtest::SheetOf(*drawing, sheet).GetPrimitives().size(), 10u) << "sheet " << sheet;
}

}  // namespace
