// Every input that once broke a reader, and every real file we have, loads
// in process without a crash, a sanitizer report or a hang, and every prefix
// of a few real files does too (a cut download must never hurt).

#include "CgmWriter.h"
#include "RasterScan.h"
#include "TempFile.h"
#include "TileInput.h"
#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> FilesBelow(const std::string& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file()) continue;
        std::string name = it->path().filename().string();
        if (name == ".keep" || it->path().extension() == ".md" || it->path().extension() == ".tsv") continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Loads `path` as the drawing loader does; true when a parser was found.
bool LoadFile(const std::string& path, unsigned* sheets = nullptr) {
    std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path)));
    if (!parser) return false;
    lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
    parser->SetFitArc(true, 0.01f);
    EXPECT_TRUE(parser->Load(path.c_str(), drawing.Get())) << path;
    EXPECT_GE(drawing->GetTotalDrawingSheets(), 1u) << path;
    if (sheets) *sheets = drawing->GetTotalDrawingSheets();
    return true;
}

std::vector<char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// fuzz/regressions/load holds whole files; fuzz/regressions/<Target> holds
// inputs of one tile decoder target, laid out as tests/support/TileInput.h says.
TEST(Robustness, RegressionInputsLoad) {
    for (const auto& f : FilesBelow(std::string(REGRESSIONS_DIR) + "/load")) {
        SCOPED_TRACE(f.string());
        LoadFile(f.string());
    }
}

TEST(Robustness, RegressionTilesDecode) {
    for (const auto& f : FilesBelow(REGRESSIONS_DIR)) {
        const std::string target = f.parent_path().filename().string();
        if (target == "load") continue;
        SCOPED_TRACE(f.string());
        auto bytes = ReadAll(f);
        cgmtest::TileInput tile;
        if (!tile.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) continue;
        raster::MethodParameters params;
        if (target == "T6TileFuzzer")
            raster::DecodeT6Tile(tile.Tiles, tile.Data, tile.Colours, params, tile.Background, tile.Foreground);
        else if (target == "JpegTileFuzzer")
            raster::DecodeJpegTile(tile.Tiles, tile.Data, tile.Colours, params);
        else if (target == "PngTileFuzzer")
            raster::DecodePngTile(tile.Tiles, tile.Data, tile.Colours, params);
        else if (target == "SimpleTileFuzzer" && (tile.Extra & 1))
            raster::DecodeRunLengthTile(tile.Tiles, tile.Data, tile.Colours, params);
        else if (target == "SimpleTileFuzzer")
            raster::DecodeBitmapTile(tile.Tiles, tile.Data, tile.Colours, params, tile.Background, tile.Foreground);
        else
            ADD_FAILURE() << "no decoder for " << target;
    }
}

TEST(Robustness, EveryCorpusFileLoads) {
    auto files = FilesBelow(LUMORA_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << LUMORA_CORPUS_DIR;
    int parsed = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        if (LoadFile(f.string())) ++parsed;
    }
    EXPECT_GT(parsed, 0);
}

// Every prefix of the smallest files of each encoding, cut at every length
// up to 4 KB and then at growing steps.
TEST(Robustness, TruncatedCorpusFilesLoad) {
    auto files = FilesBelow(LUMORA_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << LUMORA_CORPUS_DIR;
    std::vector<fs::path> picks;
    for (const char* suffix : {".bin.cgm", ".txt.cgm", ".gz"}) {
        fs::path best;
        std::uintmax_t bestSize = 0;
        for (const auto& f : files) {
            std::string n = f.string();
            if (n.size() < std::strlen(suffix) ||
                n.compare(n.size() - std::strlen(suffix), std::string::npos, suffix) != 0)
                continue;
            auto size = fs::file_size(f);
            if (size > 0 && (best.empty() || size < bestSize)) {
                best = f;
                bestSize = size;
            }
        }
        if (!best.empty()) picks.push_back(best);
    }
    cgmtest::TempFile scratch;
    for (const auto& f : picks) {
        auto bytes = ReadAll(f);
        for (size_t cut = 0; cut < bytes.size(); cut += cut < 4096 ? 1 : 1 + cut / 8) {
            ASSERT_TRUE(scratch.Rewrite(bytes.data(), cut));
            SCOPED_TRACE(f.string() + " cut at " + std::to_string(cut));
            LoadFile(scratch.Path);
        }
    }
}

// The load fuzzers hold loads without raster elements to a heap limit; their
// scan must find raster elements wherever the reader does, including after
// long-form elements whose partitions have odd lengths (one pad byte ends the
// element, not each partition).
TEST(Robustness, FuzzRasterScanFollowsTheReader) {
    const struct {
        const char* Name;
        std::vector<size_t> Partitions;  // of one long-form element before the raster element
        int RasterId;                    // class-0 id 19 or class-4 ids 9, 28, 29
        bool Expected;
    } cases[] = {
        {"no raster", {40}, -1, false},
        {"even partitions", {40, 60}, 19, true},
        {"odd partitions", {33, 47}, 19, true},
        {"odd total", {33, 46}, 9, true},
        {"bitonal tile after odd parts", {1, 1, 1}, 28, true},
        {"tile", {31}, 29, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cgmtest::CgmWriter w;
        w.BeginMetafile().BeginPicture().BeginPictureBody();
        size_t total = 0;
        for (size_t p : c.Partitions) total += p;
        w.LongElement(4, 1, cgmtest::Bytes(total, 0x11), c.Partitions);
        if (c.RasterId == 19)
            w.Element(0, 19, cgmtest::Bytes(4, 0));
        else if (c.RasterId > 0)
            w.Element(4, c.RasterId, cgmtest::Bytes(6, 0));
        w.EndPicture().EndMetafile();
        EXPECT_EQ(cgmtest::HoldsRasterElement(w.Out.data(), w.Out.size()), c.Expected);
    }
}
