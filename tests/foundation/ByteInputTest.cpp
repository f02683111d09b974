// Byte input of the parser: one byte of push-back, the end of the data, and
// the skips that go to the reader directly.

#include "FoundationSupport.h"
#include "RecordingParser.h"

#include <gtest/gtest.h>

namespace foundtest {
namespace {

class ByteInput : public ::testing::Test {
protected:
    void Open(const Bytes& content) { ASSERT_TRUE(Parser.OpenFile(Dir.Write("bytes.bin", content))); }
    unsigned char Next() { return Parser.GetNextUChar(nullptr); }

    TempDir Dir;
    RecordingParser Parser;
};

TEST_F(ByteInput, PushedBackByteComesOnceThenTheFileGoesOn) {
    Open(FromText("XYZ"));
    EXPECT_EQ(Next(), 'X');
    Parser.BackupChar(0x41);
    EXPECT_EQ(Next(), 0x41);
    EXPECT_EQ(Next(), 'Y');
    Parser.BackupChar();  // the byte last delivered, once more
    EXPECT_EQ(Next(), 'Y');
    Parser.BackupChar(0x41);
    Parser.BackupChar(0x42);  // a second push-back replaces the first
    EXPECT_EQ(Next(), 0x42);
    EXPECT_EQ(Next(), 'Z');
}

TEST_F(ByteInput, SkipsGoToTheFileAndLeaveThePushedBackByte) {
    Open(FromText("abcdefghijklmnopqrst"));
    EXPECT_EQ(Next(), 'a');
    Parser.BackupChar(0x41);
    EXPECT_TRUE(Parser.SkipBytes(1));  // b
    EXPECT_EQ(Next(), 0x41);
    EXPECT_EQ(Next(), 'c');
    EXPECT_TRUE(Parser.SkipInts(2));  // d e f g
    EXPECT_EQ(Next(), 'h');
    EXPECT_TRUE(Parser.SkipFloats(2));  // i to p
    EXPECT_EQ(Next(), 'q');
    EXPECT_FALSE(Parser.SkipBytes(10));  // only r s t are left
}

TEST_F(ByteInput, HugeSkipCountsDoNotWrapAround) {
    // 2 x 0x80000000 and 4 x 0x40000000 are 2^32: they must not become 0.
    Open(FromText("abcd"));
    EXPECT_FALSE(Parser.SkipInts(0x80000000u));
    Open(FromText("abcd"));
    EXPECT_FALSE(Parser.SkipFloats(0x40000000u));
}

TEST_F(ByteInput, EndOfDataGivesZeroEveryTime) {
    Open(FromText("Q"));
    bool end = true;
    EXPECT_EQ(Parser.GetNextUChar(&end), 'Q');
    EXPECT_FALSE(end);
    for (int i = 0; i < 3; ++i) {
        end = false;
        EXPECT_EQ(Parser.GetNextUChar(&end), 0);
        EXPECT_TRUE(end);
        EXPECT_EQ(Parser.LastChar, 0);
    }
    EXPECT_EQ(Parser.GetNextUChar(nullptr), 0);  // no flag to report through
    Parser.BackupChar(0x41);
    EXPECT_EQ(Parser.GetNextUChar(&end), 0x41);  // a pushed-back byte is not the end
    EXPECT_FALSE(end);
    EXPECT_EQ(Parser.GetNextUChar(&end), 0);
    EXPECT_TRUE(end);
}

TEST_F(ByteInput, SignedAndUnsignedViews) {
    Open(Bytes{0xFF, 0x7F, 0x80});
    EXPECT_EQ(Parser.GetNextSChar(nullptr), static_cast<char>(0xFF));
    EXPECT_EQ(Parser.GetNextUChar(nullptr), 0x7F);
    EXPECT_EQ(Parser.GetNextUChar(nullptr), 0x80);
}

TEST(ByteInputWithoutFile, ReportsTheEnd) {
    RecordingParser parser;
    bool end = false;
    EXPECT_EQ(parser.GetNextUChar(&end), 0);
    EXPECT_TRUE(end);
    EXPECT_FALSE(parser.SkipBytes(1));
}

}  // namespace
}  // namespace foundtest
