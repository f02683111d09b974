// Every clear-text metafile of the shared corpus loads to its end.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"
#include "text/CGMTextParser.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>

namespace {

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Collect(const std::string& dir, std::vector<std::string>& files) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        if (IsDirectory(path))
            Collect(path, files);
        else
            files.push_back(path);
    }
    closedir(d);
}

struct Outcome {
    unsigned Sheets = 0;
    size_t Primitives = 0;
};

// Files written by their producers; each draws something.
const char* const kDrawn[] = {
    "real/fig2dev-arithmetic.txt.cgm",
    "real/fig2dev-flowchart.txt.cgm",
    "real/fig2dev-house_plans.txt.cgm",
    "real/fig2dev-logic.txt.cgm",
    "real/fig2dev-musicnotes.txt.cgm",
    "real/fig2dev-patterns.txt.cgm",
    "real/fig2dev-recycle.txt.cgm",
    "real/fig2dev-shapes.txt.cgm",
    "real/libplot-api-demo.txt.cgm",
    "real/libplot-api-demo.txt.cgm.gz",
    "real/plotutils-graph-fill.txt.cgm",
    "real/plotutils-graph-lines.txt.cgm",
    "real/plotutils-graph-longline.txt.cgm",
    "real/plotutils-pic2plot-diagram.txt.cgm",
    "public/MihailCosmin-CGM/test_edgevis.cgm",
    "public/MihailCosmin-CGM/test_output.cgm",
    "public/MihailCosmin-CGM/python/tests/00003/techdraw_cleartext.CGM",
    "public/MihailCosmin-CGM/python/tests/original_examples/techdraw_clearText.cgm",
};

TEST(TextCorpus, EveryClearTextFileLoads) {
    const std::string root = LUMORA_CORPUS_DIR;
    if (!IsDirectory(root)) GTEST_SKIP() << "no corpus at " << root;
    std::vector<std::string> files;
    Collect(root, files);
    std::map<std::string, Outcome> loaded;
    for (const std::string& path : files) {
        std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path.c_str())));
        if (!parser || !dynamic_cast<CGMTextParser*>(parser.get())) continue;
        SCOPED_TRACE(path);
        lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
        ASSERT_TRUE(parser->Load(path.c_str(), drawing.Get()));
        Outcome o;
        o.Sheets = drawing->GetTotalDrawingSheets();
        for (unsigned i = 0; i < o.Sheets; ++i)
            o.Primitives += drawing->GetDrawingSheet(i, false)->GetPrimitives().size();
        EXPECT_GE(o.Sheets, 1u);
        loaded[path.substr(root.size() + 1)] = o;
    }
    EXPECT_GE(loaded.size(), 20u);
    for (const char* name : kDrawn) {
        auto it = loaded.find(name);
        if (it == loaded.end()) {
            ADD_FAILURE() << name << " was not read as clear text";
            continue;
        }
        EXPECT_GT(it->second.Primitives, 0u) << name;
    }
}

// Element keywords of a clear-text file, counted: the first word of each
// statement (strings, which may hold ";", skipped).
std::map<std::string, int> CountKeywords(const std::string& path) {
    std::map<std::string, int> counts;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return counts;
    std::string word;
    bool atStart = true, inWord = false;
    int quote = 0, depth = 0;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (inWord) {
            if (std::isalnum(c)) {
                word += static_cast<char>(std::toupper(c));
                continue;
            }
            // The pieces of a closed figure draw as its one region.
            if (word == "BEGFIGURE") ++depth;
            if (depth == 0 || word == "BEGFIGURE") ++counts[word];
            if (word == "ENDFIGURE" && depth > 0) --depth;
            word.clear();
            inWord = atStart = false;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            atStart = false;
        } else if (c == ';' || c == '/') {
            atStart = true;
        } else if (atStart && std::isalpha(c)) {
            word += static_cast<char>(std::toupper(c));
            inWord = true;
        } else if (!std::isspace(c)) {
            atStart = false;
        }
    }
    std::fclose(f);
    return counts;
}

TEST(TextCorpus, ProducersLabelsReversedArcsAndCurvesAllDraw) {
    // plotutils writes its labels as RESTRTEXT, clockwise arcs as ARCCTRREV
    // and curves as POLYBEZIER.
    const char* const files[] = {
        "real/plotutils-graph-lines.txt.cgm",
        "real/plotutils-graph-fill.txt.cgm",
        "real/plotutils-pic2plot-diagram.txt.cgm",
        "real/libplot-api-demo.txt.cgm",
    };
    const std::string root = LUMORA_CORPUS_DIR;
    int restricted = 0, reversed = 0, beziers = 0;
    for (const char* name : files) {
        const std::string path = root + "/" + name;
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        if (!probe) continue;
        std::fclose(probe);
        SCOPED_TRACE(name);
        std::map<std::string, int> want = CountKeywords(path);
        std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path.c_str())));
        ASSERT_TRUE(parser);
        lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
        ASSERT_TRUE(parser->Load(path.c_str(), drawing.Get()));
        size_t labels = 0, arcs = 0, curves = 0, regions = 0;
        for (unsigned i = 0; i < drawing->GetTotalDrawingSheets(); ++i) {
            const auto* sheet = drawing->GetDrawingSheet(i, false);
            labels += sheet->GetLabels().size();
            arcs += sheet->GetCircularArcs().size();
            for (const auto& p : sheet->GetPrimitives()) {
                if (p.Kind == lm2d::PrimitiveKind::Polyline && p.Count == 22) ++curves;
                if (p.Kind == lm2d::PrimitiveKind::Region) ++regions;
            }
        }
        EXPECT_EQ(regions, static_cast<size_t>(want["BEGFIGURE"]));
        EXPECT_GE(labels, static_cast<size_t>(want["RESTRTEXT"] + want["TEXT"]));
        EXPECT_EQ(arcs, static_cast<size_t>(want["ARC3PT"] + want["ARC3PTCLOSE"] + want["ARCCTR"] +
                                            want["ARCCTRCLOSE"] + want["ARCCTRREV"]));
        EXPECT_GE(curves, static_cast<size_t>(want["POLYBEZIER"]));
        restricted += want["RESTRTEXT"];
        reversed += want["ARCCTRREV"];
        beziers += want["POLYBEZIER"];
    }
    if (restricted == 0) GTEST_SKIP() << "no plotutils clear-text files in " << root;
    EXPECT_GT(reversed, 0);
    EXPECT_GT(beziers, 0);
}

}  // namespace
