// Every binary metafile of the shared corpus loads through the host program,
// and its polylines and polygons land on the sheets of their pictures.

#include "BinTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>

namespace bintest {
namespace {

namespace fs = std::filesystem;

// The size test has to come first: for a string shorter than the tail, the unsigned subtraction
// would wrap and compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Stream buffer iterators take every byte as it is, whitespace included. A file that cannot be
// opened gives an empty result.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Picks the files by content where it can: a binary metafile opens with BEGIN METAFILE (class 0,
// element 1), whose header word is 0x0020 to 0x003F, so its first byte is zero. A missing corpus
// directory gives an empty list, on which the tests skip.
std::vector<fs::path> BinaryCorpusFiles() {
    std::vector<fs::path> files;
    const fs::path root(LUMORA_CORPUS_DIR);
    if (!fs::is_directory(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (EndsWith(name, ".ncgm") || EndsWith(name, ".md")) continue;
        // Compressed files are taken by name, since their first byte belongs to the gzip header.
        if (EndsWith(name, ".bin.cgm.gz")) {
            files.push_back(entry.path());
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        char first = 1;
        if (in.get(first) && first == 0) files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// What the file's own element framing says, read independently of the
// parser: per picture, the line and polygon elements it holds.
struct Expectation {
    int Pictures = 0;
    int PicturesWithLines = 0;
    int Polylines = 0;       // POLYLINE elements with data
    int FilledPolygons = 0;  // POLYGON with data, RECTANGLE
};

// Steps from header to header without decoding any parameters. Data that ends early returns the
// counts gathered so far.
Expectation Walk(const Bytes& b) {
    Expectation e;
    bool pictureHasLines = false;
    int figureDepth = 0;
    size_t i = 0;
    // Big-endian 16-bit read; -1 cannot be a real word, so it marks the end of the data.
    auto word = [&](size_t at) { return at + 1 < b.size() ? (b[at] << 8 | b[at + 1]) : -1; };
    while (i + 1 < b.size()) {
        int header = word(i);
        i += 2;
        // Class times 128 plus element id: header 0x4022 is class 4, id 1, length 2, which gives
        // key 513.
        int key = (header >> 12) * 128 + ((header >> 5) & 0x7F);
        size_t length = header & 0x1F;
        // Length 31 announces the long form: partitions, each led by a word with 15 bits of length
        // and a top bit that says another one follows. The loop skips the data as it adds up the
        // lengths.
        if (length == 31) {
            length = 0;
            bool more = true;
            while (more) {
                int p = word(i);
                if (p < 0) return e;
                more = (p & 0x8000) != 0;
                length += static_cast<size_t>(p & 0x7FFF);
                i += 2 + static_cast<size_t>(p & 0x7FFF);
            }
        } else {
            i += length;
        }
        // Elements start on even offsets, so an odd length is followed by a pad byte that the
        // length does not count.
        if (length & 1) ++i;
        if (i > b.size()) break;  // cut element: not read by the parser either
        switch (key) {
            case 2:  // END METAFILE: the read goes on only into a metafile that begins right after
                if (word(i) < 0 || (word(i) >> 5) != 1) return e;
                break;
            case 8:  // BEGIN FIGURE: its pieces draw as one region
                ++figureDepth;
                break;
            case 9:
                if (figureDepth > 0) --figureDepth;
                break;
            case 3:
                ++e.Pictures;
                pictureHasLines = false;
                break;
            // Keys 514 and 520 mark the picture as having lines but enter neither total. Pieces
            // inside a figure are left out altogether, and so are empty elements, except key 523,
            // which counts at any length.
            case 513:
            case 514:
            case 519:
            case 520:
            case 523:
                if ((length == 0 && key != 523) || figureDepth > 0) break;
                // Counted at the first such element only, so a picture adds at most one.
                if (!pictureHasLines) ++e.PicturesWithLines;
                pictureHasLines = true;
                if (key == 513) ++e.Polylines;
                if (key == 519 || key == 523) ++e.FilledPolygons;
                break;
            default: break;
        }
    }
    return e;
}

TEST(BinCorpus, EveryBinaryFileLoadsThroughTheHost) {
    const auto files = BinaryCorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << LUMORA_CORPUS_DIR;
    ASSERT_TRUE(fs::exists(LUMORA_PROGRAM)) << LUMORA_PROGRAM << " is not built";
    const cgmtest::TempDir scratch;
    const std::string output = scratch.File("dump.json");
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        // The time limit turns a hang into a non-zero exit status, so the loop can report that
        // file and go on. The quotes keep paths with spaces whole.
        const std::string command = std::string("timeout 120 '") + LUMORA_PROGRAM + "' dump '" + file.string() +
                                    "' -o '" + output + "' 2>'" + scratch.File("stderr") + "'";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(BinCorpus, LinesAndPolygonsLandOnTheirPictureSheets) {
    const auto files = BinaryCorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << LUMORA_CORPUS_DIR;
    int checked = 0;
    for (const auto& file : files) {
        // Walk needs the raw element bytes, which a compressed file does not show.
        if (EndsWith(file.string(), ".gz")) continue;
        SCOPED_TRACE(file.string());
        const Expectation e = Walk(ReadAll(file));
        Loaded l;
        l.Drawing = new lm2d::DrawingData();
        l.Result = l.Parser->Load(file.string().c_str(), l.Drawing.Get());
        ASSERT_TRUE(l.Result);
        // An upper bound only; a file without pictures may still have one sheet.
        EXPECT_LE(l.Sheets(), static_cast<unsigned>(std::max(e.Pictures, 1)));
        int sheetsWithLines = 0, polylines = 0, polygons = 0;
        for (unsigned s = 0; s < l.Sheets(); ++s) {
            bool lines = false;
            for (const auto& p : l.Sheet(s)->GetPrimitives()) {
                if (p.Kind == lm2d::PrimitiveKind::Polyline || p.Kind == lm2d::PrimitiveKind::DisjointPolyline) {
                    lines = true;
                    ++polylines;
                } else if (p.Kind == lm2d::PrimitiveKind::Polygon) {
                    lines = true;
                    ++polygons;
                }
            }
            sheetsWithLines += lines;
        }
        // Must match exactly, while the totals below are lower bounds: disjoint polylines, for
        // one, are counted here but not in the expectation.
        EXPECT_EQ(sheetsWithLines, e.PicturesWithLines);
        EXPECT_GE(polylines, e.Polylines);
        EXPECT_GE(polygons, e.FilledPolygons);
        ++checked;
    }
    // Without this, a corpus of compressed files alone would pass with nothing compared.
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace bintest
