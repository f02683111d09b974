// The public illustrations: every application structure a file holds, as an
// element count of our own (a walk over binary element headers, or the
// clear-text keyword), is one object of the load and one line of
// `lumora objects`; and the aircraft illustration's binary and clear-text
// files give the same object tree.

#include "support/ObjectText.h"
#include "support/TempFile.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kPublic = std::string(LUMORA_CORPUS_DIR) + "/public";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsBinary(const std::string& data) {
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0 &&
           (static_cast<unsigned char>(data[1]) & 0xE0) == 0x20;
}

// BEGIN APPLICATION STRUCTURE elements (class 0, id 21) by a walk over the
// element headers alone.
size_t CountBinary(const std::string& d) {
    size_t count = 0, at = 0;
    auto word = [&](size_t i) {
        return (static_cast<unsigned>(static_cast<unsigned char>(d[i])) << 8) | static_cast<unsigned char>(d[i + 1]);
    };
    while (at + 2 <= d.size()) {
        const unsigned h = word(at);
        at += 2;
        const unsigned cls = h >> 12, id = (h >> 5) & 0x7F;
        size_t length = h & 31;
        if (cls == 0 && id == 21) ++count;
        if (length == 31) {
            length = 0;
            bool more = true;
            while (more && at + 2 <= d.size()) {
                const unsigned p = word(at);
                at += 2;
                more = (p & 0x8000) != 0;
                at += p & 0x7FFF;
            }
            // Elements start on even offsets: the last partition's pad byte.
            at = (at + 1) & ~static_cast<size_t>(1);
        } else {
            at += length + (length & 1);
        }
        if (cls == 0 && id == 2) break;  // END METAFILE
    }
    return count;
}

// BEGAPS keywords (not BEGAPSBODY) outside quoted strings.
size_t CountText(const std::string& d) {
    size_t count = 0;
    char quote = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        const char c = d[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        if ((i == 0 || !std::isalnum(static_cast<unsigned char>(d[i - 1]))) && i + 6 <= d.size()) {
            std::string word = d.substr(i, 6);
            for (char& k : word) k = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
            const bool end = i + 6 == d.size() || !std::isalnum(static_cast<unsigned char>(d[i + 6]));
            if (word == "BEGAPS" && end) ++count;
        }
    }
    return count;
}

std::vector<std::string> PublicFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(kPublic, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(kPublic, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (it->is_regular_file() && ext == ".cgm") files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

size_t Objects(const lm2d::DrawingData& d) {
    size_t n = 0;
    for (unsigned i = 0; i < d.GetTotalDrawingSheets(); ++i) n += d.GetDrawingSheet(i)->GetObjects().size();
    return n;
}

TEST(PublicIllustrations, EveryStructureIsAnObject) {
    const std::vector<std::string> files = PublicFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << kPublic;
    size_t withStructures = 0, structures = 0;
    for (const std::string& path : files) {
        const std::string data = Slurp(path);
        const size_t expected = IsBinary(data) ? CountBinary(data) : CountText(data);
        lm2d::DrawingDataPtr d = cgmtest::LoadPath(path);
        EXPECT_EQ(Objects(*d), expected) << path;
        if (expected) ++withStructures;
        structures += expected;
    }
    // What the public set holds (a file added to it changes these).
    EXPECT_EQ(withStructures, 43u);
    EXPECT_EQ(structures, 165u);
}

TEST(PublicIllustrations, LumoraObjectsListsEveryStructure) {
    const std::vector<std::string> files = PublicFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << kPublic;
    cgmtest::TempDir dir;
    const std::string tsv = dir.File("objects.tsv");
    for (const std::string& path : files) {
        const std::string data = Slurp(path);
        const size_t expected = IsBinary(data) ? CountBinary(data) : CountText(data);
        if (!expected) continue;
        const std::string command = std::string("'") + LUMORA_EXE + "' objects '" + path + "' > '" + tsv + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string listing = Slurp(tsv);
        size_t lines = 0;
        for (char c : listing) lines += c == '\n';
        ASSERT_GE(lines, 1u) << path;
        EXPECT_EQ(listing.compare(0, 11, "sheet\tid\tty"), 0) << path;
        EXPECT_EQ(lines - 1, expected) << path;
    }
}

TEST(PublicIllustrations, AircraftBinaryAndClearTextGiveTheSameTree) {
    const std::string base =
        kPublic + "/MihailCosmin-CGM/python/tests/original_examples/ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1";
    std::error_code ec;
    if (!fs::exists(base + ".cgm", ec)) GTEST_SKIP() << "no aircraft illustration";
    lm2d::DrawingDataPtr binary = cgmtest::LoadPath(base + ".cgm");
    lm2d::DrawingDataPtr text = cgmtest::LoadPath(base + "_clearText.cgm");
    // The primitive runs are left out: the readers draw some elements of this
    // file as different numbers of primitives (docs/differences.md).
    auto tree = [](const lm2d::DrawingData& d) {
        std::string out = cgmtest::ObjectsText(d);
        for (size_t at = out.find(" prims ["); at != std::string::npos; at = out.find(" prims [", at))
            out.erase(at, out.find(')', at) + 1 - at);
        return out;
    };
    EXPECT_EQ(tree(*binary), tree(*text));
    EXPECT_EQ(Objects(*binary), 4u);
    const std::string binaryTree = tree(*binary);
    EXPECT_NE(binaryTree.find("object 'IsoL1' grobject parent -1 name 'Standard layer'"), std::string::npos)
        << binaryTree;
}

// A bicycle illustration: the hotspot "hot002a" named "2" with its polygon.
TEST(PublicIllustrations, BicycleHotspotHasItsRegion) {
    const std::string path =
        kPublic + "/twenzel-CGM/tests/Files/illustrations/ICN-S1000DBIKE-AAA-D000000-0-U8025-00536-A-04-1.CGM";
    std::error_code ec;
    if (!fs::exists(path, ec)) GTEST_SKIP() << "no bicycle illustration";
    lm2d::DrawingDataPtr d = cgmtest::LoadPath(path);
    const auto& objects = d->GetDrawingSheet(0)->GetObjects();
    const lm2d::DrawingObject* hot = nullptr;
    for (const auto& o : objects)
        if (o.Id == "hot002a") hot = &o;
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(hot->Type, "grobject");
    EXPECT_EQ(hot->Name, "2");
    ASSERT_EQ(hot->Regions.size(), 1u);
    EXPECT_EQ(hot->Regions[0].Type, lm2d::ObjectRegion::Polygon);
    EXPECT_EQ(hot->Regions[0].Points.size(), 5u);
    EXPECT_EQ(hot->PrimitiveEnd - hot->PrimitiveFirst, 1u);
    EXPECT_GE(hot->Parent, 0);
}

}  // namespace
