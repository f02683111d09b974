// Encoding detection: which parser the first bytes of a file (plain or
// gzip-wrapped) ask for, and that the parser made then loads the file.

#include "FoundationSupport.h"
#include "binary/CGMBinParser.h"
#include "text/CGMTextParser.h"

#include <gtest/gtest.h>

#include <memory>

namespace foundtest {
namespace {

enum class Kind { None, Binary, Text };

Kind KindOf(const CGMParser* p) {
    if (!p) return Kind::None;
    if (dynamic_cast<const CGMBinParser*>(p)) return Kind::Binary;
    if (dynamic_cast<const CGMTextParser*>(p)) return Kind::Text;
    ADD_FAILURE() << "a parser of an unknown class";
    return Kind::None;
}

Bytes Cat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

struct DetectCase {
    const char* Name;
    Bytes Content;
    Kind Expected;
};

std::vector<DetectCase> Cases() {
    Bytes binary = OnePictureMetafile();
    Bytes text = ClearTextMetafile();
    Bytes gzipBinary = Gzip(binary);
    return {
        {"binary", binary, Kind::Binary},
        {"clear text", text, Kind::Text},
        {"spaces then B", Cat(FromText("   "), text), Kind::Text},
        {"spaces then 0x00", Cat(FromText("  "), binary), Kind::Binary},
        {"tab then B", Cat(FromText("\t"), text), Kind::None},
        {"carriage return then B", Cat(FromText("\r"), text), Kind::None},
        {"line feed then B", Cat(FromText("\n"), text), Kind::None},
        {"space and tab then B", Cat(FromText(" \t"), text), Kind::None},
        {"character encoding (leading 0)", FromText("0 \x21"), Kind::None},
        {"0xFF", Bytes{0xFF, 0x00}, Kind::None},
        {"lower-case b", FromText("begmf 'x';"), Kind::None},
        {"empty", Bytes{}, Kind::None},
        {"zero bytes only", Bytes(1024, 0x00), Kind::None},
        {"gzip of zero bytes only", Gzip(Bytes(1024, 0x00)), Kind::None},
        {"zero bytes then a header", Cat(Bytes(4, 0x00), binary), Kind::Binary},
        {"spaces only", FromText("    "), Kind::None},
        {"0x1F without 0x8B", Bytes{0x1F, 0x00, 0x00}, Kind::None},
        {"a lone 0x1F", Bytes{0x1F}, Kind::None},
        {"gzip of binary", gzipBinary, Kind::Binary},
        {"gzip of clear text", Gzip(text), Kind::Text},
        {"gzip of spaces then B", Gzip(Cat(FromText("  "), text)), Kind::Text},
        {"gzip of a tab then B", Gzip(Cat(FromText("\t"), text)), Kind::None},
        {"gzip of nothing", Gzip(Bytes{}), Kind::None},
        {"gzip magic only", Bytes{0x1F, 0x8B}, Kind::None},
        {"gzip header cut short", Bytes(gzipBinary.begin(), gzipBinary.begin() + 6), Kind::None},
        {"gzip magic then garbage", Cat(Bytes{0x1F, 0x8B}, FromText("this is not deflate data")), Kind::None},
    };
}

TEST(Detection, FirstBytesChooseTheParser) {
    TempDir dir;
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.Name);
        std::string path = dir.Write("detect.cgm", c.Content);
        std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path)));
        EXPECT_EQ(KindOf(parser.get()), c.Expected);
    }
}

TEST(Detection, MissingFileGivesNone) {
    TempDir dir;
    EXPECT_EQ(CGMParser::GetParserHandle(du::Symbol(dir.File("none.cgm"))), nullptr);
}

TEST(Detection, ParserMadeForAFileLoadsIt) {
    TempDir dir;
    const std::pair<const char*, Bytes> files[] = {
        {"binary", OnePictureMetafile()},
        {"gzip of binary", Gzip(OnePictureMetafile())},
        {"clear text", ClearTextMetafile()},
        {"gzip of clear text", Gzip(ClearTextMetafile())},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        std::string path = dir.Write("load.cgm", f.second);
        std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path)));
        ASSERT_NE(parser, nullptr);
        lm2d::DrawingData drawing;
        EXPECT_TRUE(parser->Load(path.c_str(), &drawing));
        EXPECT_GE(drawing.GetTotalDrawingSheets(), 1u);
        EXPECT_EQ(drawing.HeaderSetting1, 2);
        EXPECT_EQ(drawing.HeaderSetting2, 1);
    }
}

}  // namespace
}  // namespace foundtest
