#pragma once
// The harness for feeding clear-text elements to the reader: a CGMTextParser
// reading from a temporary file and drawing into its own drawing data, with
// the parser state the tests look at in reach.

#include "support/CoreHarness.h"
#include "lm2d/DrawingData.h"
#include "support/DrawingQueries.h"
#include "support/TempFile.h"
#include "text/CGMTextParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cgmtest {

class TextHarness : public CoreHarness<CGMTextParser> {
public:
    TextHarness() : Drawing(new lm2d::DrawingData()) { TargetDrawing = Drawing.Get(); }

    // Makes `text` the input of the readers, with the initial state; the
    // element readers are then called one by one.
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

    lm2d::DrawingSheetData& Sheet(unsigned i = 0) { return SheetOf(*Drawing, i); }
    const std::vector<lm2d::Primitive>& Primitives(unsigned i = 0) { return Sheet(i).GetPrimitives(); }
    const lm2d::DrawState& StateOf(const lm2d::Primitive& p) { return cgmtest::StateOf(*Drawing, p); }
    std::vector<dg::DPoint2D> PointsOf(const lm2d::Primitive& p, unsigned sheet = 0) {
        return cgmtest::PointsOf(*Drawing, p, sheet);
    }

    // The protected parser state the tests read or set.

    lm2d::DrawingDataPtr Drawing;
    std::unique_ptr<TempFile> File;
};

// A clear-text metafile with one picture whose body is `body`.
inline std::string TextPicture(const std::string& body, const std::string& descriptor = "",
                               const std::string& metafile = "") {
    return "BEGMF 'test';\n" + metafile + "BEGPIC 'p';\n" + descriptor + "BEGPICBODY;\n" + body + "\nENDPIC;\nENDMF;\n";
}

}  // namespace cgmtest
