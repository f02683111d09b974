// Every clear-text metafile of the shared corpus loads to its end.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"
#include "text/CGMTextParser.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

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
        for (unsigned i = 0; i < o.Sheets; ++i) o.Primitives += drawing->GetDrawingSheet(i, false)->GetPrimitives().size();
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

}  // namespace
