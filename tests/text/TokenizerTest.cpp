// Element names and parameter tokens of the clear-text encoding.

#include "support/TextHarness.h"
#include "text/TextKeywords.h"

#include <cctype>
#include <cstring>

using cgmtest::TextHarness;

namespace {

// Feeds short clear-text inputs to the parser and checks what the name reader, the token readers
// and a whole load leave behind. A name is read first and sets the element code; tokens are then
// drawn until the element ends or the input does. The tests follow two flags through this:
// EndOfElement, set once a terminator is consumed, and Stop, set when reading cannot go on. The
// last tests load cut and random metafiles, where finishing the load with at least one sheet
// matters more than the content.
struct NameCase {
    const char* Input;
    int Code;
    bool EndOfElement;
    bool Stop;
};

TEST(TextElementName, ReadsKeywordsInAnySpelling) {
    // Blanks and comments before a name are skipped, and `_` and `$` inside it are dropped, so
    // "L$INE$" reads as LINE. EndOfElement is true only if the terminator itself ended the name:
    // after "ENDPIC%comment%" the semicolon is still ahead, so it stays false. A name cut off by
    // the end of input keeps its code, but Stop is set. The overlong name gives code 0 and is
    // consumed up to its terminator.
    const NameCase cases[] = {
        {"LINE 0 0;", 513, false, false},
        {"line 0 0;", 513, false, false},
        {"Line;", 513, true, false},
        {"L_I_N_E 1;", 513, false, false},
        {"L$INE$ 1;", 513, false, false},
        {"BEG_PIC 'x';", 3, false, false},
        {"  \t\r\n ENDPIC;", 5, true, false},
        {"%comment% ENDPIC;", 5, true, false},
        {"ENDPIC%comment%;", 5, false, false},
        {"ENDMFDEFAULTS;", 152, true, false},
        {"INCRLINE 1 1;", 513, false, false},
        {"incrsymbol;", 539, true, false},
        {"FOO 1;", 0, false, false},
        {"NONOP;", 0, true, false},
        {";; LINE 1 2;", 513, true, false},   // empty statement: no parameters
        {"'quoted' LINE;", 0, false, false},  // the quote is left to the parameter readers
        {"(1 2) LINE;", 0, false, false},
        {", LINE;", 0, false, true},
        {"LINE, 1;", 513, false, true},
        {"", 0, false, true},
        {"LINE", 513, false, true},
        {"%open comment LINE;", 0, false, true},
        {"\xFF LINE;", 0, false, true},
        {"LINEWIDTHMODEXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX;", 0, true, false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.Input);
        TextHarness p;
        p.Open(c.Input);
        p.ReadElementName();
        EXPECT_EQ(p.ElementCode, c.Code);
        EXPECT_EQ(p.EndOfElement, c.EndOfElement);
        EXPECT_EQ(p.Stop, c.Stop);
    }
}

TEST(TextElementName, EveryKeywordGivesItsTableCode) {
    // NONOP sits one past the counted keywords, so the loop below does not reach it and it is
    // checked here.
    ASSERT_STREQ(KeywordTable[kTextKeywordCount].Name, "NONOP");
    EXPECT_EQ(KeywordTable[kTextKeywordCount].Code, cgm::kNoOp);
    // These codes are written out by hand because the loop below compares the table only with
    // itself and would not notice a wrong code in it.
    const std::pair<const char*, int> known[] = {
        {"BEGMF", 1},           {"LINE", 513},          {"LINETYPE", 642},    {"COLRTABLE", 674},
        {"ENDMFDEFAULTS", 152}, {"BEGMFDEFAULTS", 140}, {"FONTLIST", 141},    {"ELLIPARCCLOSE", 531},
        {"HYPERBARC", 534},     {"POLYBEZIER", 538},    {"VDCREALPREC", 386}, {"EDGEVIS", 670},
    };
    for (const auto& k : known) {
        int i = FindTextKeyword(k.first, std::strlen(k.first));
        // A negative index means the name was not found; the assertion ends the test before it
        // could index the table.
        ASSERT_GE(i, 0) << k.first;
        EXPECT_EQ(static_cast<int>(KeywordTable[i].Code), k.second) << k.first;
    }
    for (int i = 0; i < kTextKeywordCount; ++i) {
        std::string lower = KeywordTable[i].Name;
        // The cast matters because std::tolower is undefined for negative values other than EOF,
        // which a plain char may hold.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        TextHarness p;
        p.Open(lower + ";");
        p.ReadElementName();
        EXPECT_EQ(p.ElementCode, static_cast<int>(KeywordTable[i].Code)) << lower;
    }
}

struct TokenCase {
    const char* Params;
    std::vector<std::string> Tokens;
    bool Stop;
};

TEST(TextToken, SplitsParameters) {
    // Commas, blanks and parentheses only separate. Outside quotes `_` and `$` vanish, so "1_000"
    // gives "1000"; inside quotes they stay, as do `;`, `/` and `%`. A doubled quote stands for
    // one, and '' is a token of its own, though empty. A slash ends the element like a semicolon,
    // so "a/b;" yields just "a".
    const TokenCase cases[] = {
        {"0,0 1,1;", {"0", "0", "1", "1"}, false},
        {"(0 0) (1 1);", {"0", "0", "1", "1"}, false},
        {"(0,0),(1,1) ;", {"0", "0", "1", "1"}, false},
        {"'it''s';", {"it's"}, false},
        {"\"say \"\"hi\"\"\";", {"say \"hi\""}, false},
        {"'a \"b\" c';", {"a \"b\" c"}, false},
        {"'a;b/c%d$e_f' x;", {"a;b/c%d$e_f", "x"}, false},
        {"abc'def';", {"abc", "def"}, false},
        {"'' x;", {"", "x"}, false},
        {"1_000 2$0;", {"1000", "20"}, false},
        {"0 % note % 1;", {"0", "1"}, false},
        {"0%note%1;", {"0", "1"}, false},
        {"a/b;", {"a"}, false},
        {"a;b;", {"a"}, false},
        {";", {}, false},
        {"'abc", {"abc"}, true},
        {"'abc'", {"abc"}, true},
        {"1 % open comment", {"1"}, true},
        {"1 2", {"1", "2"}, true},
        {"1 \xFF 2;", {"1"}, true},
        {"", {}, true},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.Params);
        TextHarness p;
        p.OpenParams(c.Params);
        // Tokens() must run before the flags are compared, since it reads on until a read fails
        // and that decides how the element ended.
        EXPECT_EQ(p.Tokens(), c.Tokens);
        EXPECT_EQ(p.Stop, c.Stop);
        // After draining, exactly one of the two flags is set: the terminator was found, or
        // reading stopped without it.
        EXPECT_EQ(p.EndOfElement, !c.Stop);
    }
}

TEST(TextToken, ReadersStopAtTheTerminatorAndSkipElementDropsTheRest) {
    TextHarness p;
    p.Open("LINE 1 2 3 4; TEXT 0 0 final 'x';");
    p.ReadElementName();
    std::string t;
    EXPECT_EQ(p.ReadToken(t), 0);
    EXPECT_EQ(t, "1");
    // Drops 2, 3 and 4 together with the semicolon, leaving the input at TEXT.
    p.SkipElement();
    EXPECT_TRUE(p.EndOfElement);
    // Once the element has ended, the readers fail without consuming anything, so the next name
    // read still finds TEXT whole.
    EXPECT_EQ(p.ReadToken(t), -1);
    EXPECT_FALSE(p.ReadString(t));
    EXPECT_FALSE(p.ReadKeyword(t));
    p.ReadElementName();
    EXPECT_EQ(p.ElementCode, 516);
    p.SkipElement();
    EXPECT_FALSE(p.Stop);
    // Consuming the last semicolon does not set Stop; it takes this further read, which meets the
    // end of the input.
    p.ReadElementName();
    EXPECT_TRUE(p.Stop);
}

TEST(TextToken, KeywordIsUpperCasedAndStringIsKeptAsWritten) {
    TextHarness p;
    p.OpenParams("NotFinal 'Mixed Case' ;");
    std::string k, s;
    EXPECT_TRUE(p.ReadKeyword(k));
    EXPECT_EQ(k, "NOTFINAL");
    EXPECT_TRUE(p.ReadString(s));
    EXPECT_EQ(s, "Mixed Case");
    // The terminator after a blank: the string reader succeeds with nothing.
    EXPECT_TRUE(p.ReadString(s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(p.EndOfElement);
}

TEST(TextToken, OverlongTokenIsCutButFullyConsumed) {
    TextHarness p;
    // Ten characters over the limit: they must be thrown away, or the second read would return the
    // leftover "a"s instead of "next".
    p.OpenParams("'" + std::string(cgm::limits::kMaxTokenLength + 10, 'a') + "' next;");
    std::string t;
    ASSERT_EQ(p.ReadToken(t), 0);
    EXPECT_EQ(t.size(), cgm::limits::kMaxTokenLength);
    ASSERT_EQ(p.ReadToken(t), 0);
    EXPECT_EQ(t, "next");
}

// Every prefix of a metafile loads and ends: input cut inside a string, a
// comment, a name or a parameter list never makes the reader spin.
TEST(TextToken, EveryCutOfAMetafileEndsTheLoad) {
    const std::string full =
        "BEGMF 'cut ''here''';\nMFVERSION 1; % a comment; with \"quotes\" %\n"
        "BEGMFDEFAULTS; LINEWIDTH 2.0; COLRMODE direct; ENDMFDEFAULTS;\n"
        "BEGPIC 'p'; COLRTABLE 1 255 0 0; BEGPICBODY;\n"
        "LINE (0,0) (10,10); TEXT 1 2 final 'text'; ARC3PTCLOSE 0 0 1 1 2 0 PIE;\n"
        "ENDPIC; ENDMF;\n";
    // The bound is inclusive, so the loop covers both the empty input and the complete metafile.
    for (size_t n = 0; n <= full.size(); ++n) {
        TextHarness p;
        ASSERT_TRUE(p.LoadText(full.substr(0, n))) << n;
        EXPECT_GE(p.Drawing->GetTotalDrawingSheets(), 1u) << n;
    }
}

// Random sequences of keywords, numbers and punctuation: every load ends.
TEST(TextToken, RandomInputAlwaysEnds) {
    const char* const pieces[] = {
        "BEGMF ",
        "BEGPIC ",
        "BEGPICBODY",
        "ENDPIC",
        "ENDMF",
        "BEGMFDEFAULTS",
        "ENDMFDEFAULTS",
        "LINE ",
        "POLYGON ",
        "TEXT ",
        "CIRCLE ",
        "ELLIPARCCLOSE ",
        "ARCCTR ",
        "COLRTABLE ",
        "MAXCOLRINDEX ",
        "SCALEMODE ",
        "METRIC ",
        "VDCTYPE real",
        "CHARORI ",
        "LINEWIDTH ",
        "FILLCOLR ",
        "COLRMODE direct",
        "INTEGERPREC ",
        "VDCINTEGERPREC ",
        "0",
        "1",
        "-5",
        "16#FF",
        "1.5E3",
        "1E999",
        "-2147483648",
        "99999",
        " ",
        "\n",
        ";",
        "/",
        ",",
        "(",
        ")",
        "%",
        "'",
        "\"",
        "''",
        "$",
        "_",
        "#",
        "\xFF",
        "\t",
    };
    const size_t n = sizeof(pieces) / sizeof(pieces[0]);
    // A fixed seed gives the same inputs on each run. It carries on from file to file, so
    // rebuilding a failing one means generating those before it as well.
    uint32_t seed = 12345;
    for (int file = 0; file < 300; ++file) {
        std::string text = "BEGMF 'r';";
        for (int i = 0; i < 200; ++i) {
            // The unsigned arithmetic wraps modulo 2^32, which is well defined.
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat quickly, the lowest one simply alternating,
            // so they are shifted out before the piece is chosen.
            text += pieces[(seed >> 8) % n];
        }
        TextHarness p;
        ASSERT_TRUE(p.LoadText(text)) << file;
        EXPECT_GE(p.Drawing->GetTotalDrawingSheets(), 1u) << file;
    }
}

}  // namespace
