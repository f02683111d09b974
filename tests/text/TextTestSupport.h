#pragma once
// A clear-text parser reading from a temporary file, drawing into its own
// drawing data, with its state reachable by the tests.

#include "lm2d/DrawingData.h"
#include "text/CGMTextParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace texttest {

// A file holding `text`, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& text) {
        char name[] = "/tmp/text_test_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            size_t done = 0;
            while (done < text.size()) {
                ssize_t n = write(fd, text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(fd);
            Path = name;
        }
    }
    ~TempFile() {
        if (!Path.empty()) std::remove(Path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string Path;
};

class TextParser : public CGMTextParser {
public:
    TextParser() : Drawing(new lm2d::DrawingData()) { TargetDrawing = Drawing.Get(); }

    // Makes `text` the input of the readers, with the initial state.
    void Open(const std::string& text) {
        File = std::make_unique<TempFile>(text);
        Reader = std::make_unique<du::FileReader>();
        ASSERT_TRUE(Reader->Open(File->Path.c_str()));
        CharPushedBack = false;
        Stop = false;
        ReadBeginMetafile();
    }
    // Opens "X <params>" and reads the element name, so that the value
    // readers see `params`.
    void OpenParams(const std::string& params) {
        Open("X " + params);
        ReadElementName();
    }
    // Loads the whole metafile `text`.
    bool LoadText(const std::string& text) {
        File = std::make_unique<TempFile>(text);
        return Load(File->Path.c_str(), Drawing.Get());
    }

    // Every token of the current element.
    std::vector<std::string> Tokens() {
        std::vector<std::string> out;
        std::string t;
        while (ReadToken(t) == 0) out.push_back(t);
        return out;
    }

    lm2d::DrawingSheetData& Sheet(unsigned i = 0) { return *Drawing->GetDrawingSheet(i, true); }
    const std::vector<lm2d::Primitive>& Primitives(unsigned i = 0) { return Sheet(i).GetPrimitives(); }
    const lm2d::DrawState& StateOf(const lm2d::Primitive& p) { return Drawing->GetStates()[p.State]; }
    std::vector<dg::DPoint2D> PointsOf(const lm2d::Primitive& p, unsigned sheet = 0) {
        const auto& pool = Sheet(sheet).GetPoints();
        return std::vector<dg::DPoint2D>(pool.begin() + static_cast<long>(p.First),
                                         pool.begin() + static_cast<long>(p.First + p.Count));
    }

    using CGMParser::ColourSelectionMode;
    using CGMParser::ColourTable;
    using CGMParser::ColourTableSize;
    using CGMParser::CurrentSheet;
    using CGMParser::FitArcs;
    using CGMParser::State;
    using CGMParser::Stop;

    lm2d::DrawingDataPtr Drawing;
    std::unique_ptr<TempFile> File;
};

// A metafile with one picture whose body is `body`.
inline std::string Picture(const std::string& body, const std::string& descriptor = "",
                           const std::string& metafile = "") {
    return "BEGMF 'test';\n" + metafile + "BEGPIC 'p';\n" + descriptor + "BEGPICBODY;\n" + body + "\nENDPIC;\nENDMF;\n";
}

}  // namespace texttest
