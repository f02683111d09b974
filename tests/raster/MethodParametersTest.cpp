// The method-specific parameters record of a tile.
#include "RasterTestSupport.h"

namespace rastertest {
namespace {

// The outcome of one read. Position is where the cursor stopped, which after a successful read is
// the first byte of the bitstream.
struct Read {
    bool Ok;
    raster::MethodParameters Entries;
    size_t Position;
};

Read ReadRecord(const Bytes& data, int indexPrecision = 16) {
    raster::RasterColours precisions;
    precisions.IndexPrecision = indexPrecision;
    cgm::ParamCursor in(data.data(), data.size());
    Read r;
    r.Ok = raster::ReadMethodParameters(in, precisions, r.Entries);
    r.Position = in.Position();
    return r;
}

// Shaped like a PNG chunk: a 4-byte length, the type, the data and four fixed bytes where the CRC
// belongs, 12 bytes more than the data. Only the low 16 bits of the length are written, so the
// data must stay under 65536 bytes.
Bytes Chunk(const std::string& type, const Bytes& data) {
    Bytes c;
    c.reserve(12 + data.size());
    c = {0, 0, static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
    for (char ch : type) c.push_back(static_cast<uint8_t>(ch));
    c.insert(c.end(), data.begin(), data.end());
    c.insert(c.end(), {0xC1, 0xC2, 0xC3, 0xC4});
    return c;
}

TEST(MethodParametersTest, EmptyRecordHasNoEntries) {
    // The length byte 0 is the whole record. 0xAA already belongs to the bitstream, so the cursor
    // must stop in front of it.
    Read r = ReadRecord({0, 0xAA});
    EXPECT_TRUE(r.Ok);
    EXPECT_TRUE(r.Entries.empty());
    EXPECT_EQ(r.Position, 1u);
}

TEST(MethodParametersTest, IndexMembersAndTheLongLength) {
    Bytes groups = Group(11, 1, {0, 5});
    Bytes more = Group(11, 2, {0, 7, 0x12, 0x34});
    groups.insert(groups.end(), more.begin(), more.end());
    // A group is a 16-bit type, a 16-bit count and its members: 2 + 2 + 2 = 6 bytes, then 2 + 2 +
    // 4 = 8.
    ASSERT_EQ(groups.size(), 14u);
    Bytes shortForm = MethodRecord(groups);
    // A first byte of 255 says that the length follows in 16 bits, here 0x000E for the 14 bytes.
    // Both forms must give the same entries.
    Bytes longForm{255, 0x00, 14};
    longForm.insert(longForm.end(), groups.begin(), groups.end());
    for (const Bytes& record : {shortForm, longForm}) {
        Read r = ReadRecord(record);
        ASSERT_TRUE(r.Ok);
        // Entries are counted by member, not by group: one from the first group and two from the
        // second.
        ASSERT_EQ(r.Entries.size(), 3u);
        EXPECT_EQ(r.Entries[0].Type, 11);
        EXPECT_EQ(r.Entries[0].Value, 5);
        EXPECT_EQ(r.Entries[2].Value, 0x1234);
        EXPECT_EQ(r.Position, record.size());
    }
}

TEST(MethodParametersTest, LongLengthOfSixteen) {
    Bytes groups = Group(11, 1, {0, 1});
    Bytes second = Group(11, 3, {0, 2, 0, 3, 0, 4});
    groups.insert(groups.end(), second.begin(), second.end());
    Bytes record{255, 0x00, 0x10};
    record.insert(record.end(), groups.begin(), groups.end());
    Read r = ReadRecord(record);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Entries.size(), 4u);
    // Three bytes of length and 16 of groups, 6 + 10, end at 19.
    EXPECT_EQ(r.Position, 19u);
}

TEST(MethodParametersTest, ChunkMembersAreCopiedWholeAndPadded) {
    Bytes ihdr = Chunk("IHDR", Bytes(13, 7));  // 25 bytes: one pad byte follows
    Bytes text = Chunk("tEXt", {'a', 'b'});    // 14 bytes
    Bytes record = MethodRecord(ChunkGroup({ihdr, text}));
    record.push_back(0x99);  // the bitstream
    Read r = ReadRecord(record);
    ASSERT_TRUE(r.Ok);
    ASSERT_EQ(r.Entries.size(), 2u);
    EXPECT_EQ(r.Entries[0].Type, 20);
    ASSERT_EQ(r.Entries[0].BlockLength, 25);
    EXPECT_EQ(0, std::memcmp(r.Entries[0].Block.get(), ihdr.data(), ihdr.size()));
    ASSERT_EQ(r.Entries[1].BlockLength, 14);
    EXPECT_EQ(0, std::memcmp(r.Entries[1].Block.get(), text.data(), text.size()));
    // Stepping over the padding matters here: without the pad byte after the 25-byte chunk, every
    // later read would be one byte off.
    EXPECT_EQ(record[r.Position], 0x99);
}

// The declared length ends the record only between groups: a group's
// members are read whole, also where they run past that length.
TEST(MethodParametersTest, MembersPastTheDeclaredLengthAreRead) {
    Bytes chunk = Chunk("IHDR", Bytes(13, 0));
    // In the first record, 6 covers the type, the count and one value, yet the count promises
    // three, so values 2 and 3 lie past the declared end. In the second, 6 stands for a group that
    // holds a whole 25-byte chunk. Both must be consumed to their last byte.
    struct Case {
        const char* What;
        Bytes Record;
        size_t Entries;
    } cases[] = {
        {"index members", {6, 0, 11, 0, 3, 0, 1, 0, 2, 0, 3}, 3},
        {"a chunk",
         [&] {
             Bytes r = ChunkGroup({chunk});
             r.insert(r.begin(), 6);
             return r;
         }(),
         1},
    };
    for (const Case& c : cases) {
        Read r = ReadRecord(c.Record);
        EXPECT_TRUE(r.Ok) << c.What;
        EXPECT_EQ(r.Entries.size(), c.Entries) << c.What;
        EXPECT_EQ(r.Position, c.Record.size()) << c.What;
    }
    // Reads the first record again to make sure the last member past the declared length has its
    // right value, not just that it was counted.
    Read r = ReadRecord({6, 0, 11, 0, 3, 0, 1, 0, 2, 0, 3});
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_EQ(r.Entries[2].Value, 3);
}

TEST(MethodParametersTest, RecordsThatCannotBeReadFail) {
    Bytes chunk = Chunk("IHDR", Bytes(13, 0));
    // Changes the low byte of the chunk's length from 13 to 200, so the chunk claims 212 bytes
    // where 25 exist.
    chunk[3] = 200;  // longer than the data
    // "continued" has the high bit set in its long length, 0x8004. "groups past the data" declares
    // 40 bytes but holds a single group with no members, so the read fails when it looks for the
    // next group.
    struct Case {
        const char* What;
        Bytes Record;
    } cases[] = {
        {"continued", {255, 0x80, 0x04, 0, 11, 0, 1}},
        {"unknown type", MethodRecord(Group(12, 1, {0, 1}))},
        {"chunk past the data", MethodRecord(ChunkGroup({chunk}))},
        {"groups past the data", {40, 0, 11, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadRecord(c.Record).Ok) << c.What;
}

}  // namespace
}  // namespace rastertest
