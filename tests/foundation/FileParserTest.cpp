// cgm::FileParser, the drawing loader: the file request, the three failure
// messages, the drawing data it fills, and the parser kept between files.

#include "FoundationSupport.h"
#include "binary/CGMBinParser.h"
#include "host/Components.h"

#include <gtest/gtest.h>

#include <vector>

namespace foundtest {
namespace {

// Records the loaders' file requests instead of fetching anything.
class RecordingHost : public lmloader::FileHost {
public:
    // The host is registered globally, so only one may exist at a time; the destructor clears the
    // registration so that no pointer to a dead host remains.
    RecordingHost() { lmloader::SetFileHost(this); }
    ~RecordingHost() override { lmloader::SetFileHost(nullptr); }
    unsigned int RequestFile(lmloader::FileParser*, const du::Symbol& url) override {
        Urls.push_back(url.str());
        // The URL is already stored here, so the first request gets id 41 and the second 42.
        // Request() works out the same id from the size of Urls.
        return 40 + static_cast<unsigned int>(Urls.size());
    }
    std::vector<std::string> Urls;
};

class DrawingLoader : public ::testing::Test {
protected:
    DrawingLoader() : Loader(new cgm::FileParser()) {}

    // Asks for `url`; the host then answers request `id` with `status` and,
    // when `local` is not empty, the local file name.
    void Request(const lmk::DrawingPtr& drawing, const std::string& local, int status, lmk::AsyncEvent& event) {
        Loader->LoadDrawing(drawing, &event);
        // The request must reach the host inside LoadDrawing itself. A failed ASSERT leaves only
        // this helper, not the test that called it.
        ASSERT_FALSE(Host.Urls.empty());
        EXPECT_EQ(Host.Urls.back(), drawing->GetURL().str());
        unsigned int id = 40 + static_cast<unsigned int>(Host.Urls.size());
        // The local name has to be set before OnFileReady, which finishes the load. Leaving it out
        // is how the "no local file" case is made.
        if (!local.empty()) Loader->SetAsyncFileName(id, du::Symbol(local));
        // Asking for the file and naming it must not complete the event; only OnFileReady may.
        EXPECT_FALSE(event.IsDone());
        Loader->OnFileReady(id, status);
    }

    // Member order matters: Host registers itself before Loader is created, and Loader is
    // destroyed first, while the host is still registered.
    RecordingHost Host;
    TempDir Dir;
    du::RefPtr<cgm::FileParser> Loader;
};

// The first row pairs a good local file with status 1, so the status alone must make the load
// fail. The rows with status 0 get further: one stops for want of a local name, the others at
// parsing. All rows share one Loader, with ids running from 41 to 45.
TEST_F(DrawingLoader, FailuresReportTheirMessageAndHoldNoDrawing) {
    std::string good = Dir.Write("good.cgm", OnePictureMetafile());
    std::string unknown = Dir.Write("unknown.cgm", FromText("XBEGMF;"));
    std::string empty = Dir.Write("empty.cgm", Bytes{});
    struct Case {
        const char* Name;
        std::string Local;
        int Status;
        const char* Message;
    } cases[] = {
        {"fetch failed", good, 1, "Error loading drawing file."},
        {"no local file", "", 0, "Failed to get drawing file."},
        {"unknown first byte", unknown, 0, "Failed to parse drawing file."},
        {"empty file", empty, 0, "Failed to parse drawing file."},
        {"local file gone", Dir.File("gone.cgm"), 0, "Failed to parse drawing file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        lmk::DrawingPtr drawing(new lmk::Drawing(du::Symbol("file:///drawings/" + std::string(c.Name))));
        lmk::AsyncEvent event;
        Request(drawing, c.Local, c.Status, event);
        EXPECT_TRUE(event.IsDone());
        EXPECT_TRUE(event.Failed());
        EXPECT_EQ(event.GetMessage(), c.Message);
        // A failed load must also give up the loader's reference to the drawing, or the count
        // would be 2.
        EXPECT_EQ(drawing->GetReferenceCount(), 1);  // only ours
        EXPECT_FALSE(drawing->GetDrawingData());
        // No parser may be kept after a failure, since a kept one would be used for the next row's
        // file.
        EXPECT_EQ(Loader->GetParser(), nullptr);
    }
}

TEST_F(DrawingLoader, SuccessSignalsAndMakesDrawingData) {
    std::string path = Dir.Write("good.cgm", OnePictureMetafile());
    lmk::DrawingPtr drawing(new lmk::Drawing(du::Symbol(path)));
    lmk::AsyncEvent event;
    Request(drawing, path, 0, event);
    EXPECT_TRUE(event.IsDone());
    EXPECT_FALSE(event.Failed());
    EXPECT_EQ(drawing->GetReferenceCount(), 1);
    // The drawing was created without data, so the loader must have made it. ASSERT guards the
    // dereferences below.
    ASSERT_TRUE(drawing->GetDrawingData());
    EXPECT_EQ(drawing->GetDrawingData()->GetReferenceCount(), 1);
    EXPECT_GE(drawing->GetDrawingData()->GetTotalDrawingSheets(), 1u);
    EXPECT_EQ(drawing->GetDrawingData()->HeaderSetting1, 2);
}

// When the drawing already has data, the loader must fill that same object rather than put a new
// one in its place. The test keeps its own reference in data, so it can compare the pointers and
// read the results through it.
TEST_F(DrawingLoader, ExistingDrawingDataIsFilled) {
    std::string path = Dir.Write("good.cgm", OnePictureMetafile());
    lmk::DrawingPtr drawing(new lmk::Drawing(du::Symbol(path)));
    lm2d::DrawingDataPtr data(new lm2d::DrawingData());
    drawing->SetDrawingData(data);
    lmk::AsyncEvent event;
    Request(drawing, path, 0, event);
    EXPECT_FALSE(event.Failed());
    EXPECT_EQ(drawing->GetDrawingData().Get(), data.Get());
    EXPECT_EQ(data->HeaderSetting1, 2);
    EXPECT_GE(data->GetTotalDrawingSheets(), 1u);
}

TEST_F(DrawingLoader, KeepsTheFirstFilesParser) {
    std::string binary = Dir.Write("binary.cgm", OnePictureMetafile());
    std::string text = Dir.Write("text.cgm", ClearTextMetafile());
    lmk::AsyncEvent first, second, third;
    // The temporary DrawingPtr lives until Request returns, by which time the load has finished.
    // Each load gets its own event, so a completion left from an earlier one cannot pass for a new
    // one.
    Request(lmk::DrawingPtr(new lmk::Drawing(du::Symbol(binary))), binary, 0, first);
    CGMParser* parser = Loader->GetParser();
    ASSERT_NE(dynamic_cast<CGMBinParser*>(parser), nullptr);
    EXPECT_FALSE(first.Failed());

    // A later file is read by the same (binary) parser, whatever it holds.
    Request(lmk::DrawingPtr(new lmk::Drawing(du::Symbol(text))), text, 0, second);
    EXPECT_EQ(Loader->GetParser(), parser);
    EXPECT_TRUE(second.IsDone());

    // The kept parser cannot open a file that is gone: Load fails.
    lmk::DrawingPtr gone(new lmk::Drawing(du::Symbol("gone.cgm")));
    // This path was never written. The parser from the first load is still there, so the failure
    // comes from its Load and not from choosing a parser.
    Request(gone, Dir.File("gone.cgm"), 0, third);
    EXPECT_TRUE(third.Failed());
    EXPECT_EQ(third.GetMessage(), "Failed to parse drawing file.");
    EXPECT_EQ(gone->GetReferenceCount(), 1);
}

TEST_F(DrawingLoader, AnswersQueryAndTheBasesName) {
    EXPECT_TRUE(Loader->Query(0, 0));
    EXPECT_STREQ(Loader->GetParserName(), "loader");
}

}  // namespace
}  // namespace foundtest
