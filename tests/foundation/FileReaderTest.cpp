// du::FileReader: buffered reads, skips and 4-byte arrays across its 8192-byte
// buffer, and the streaming gzip section with cut and corrupt streams.

#include "FoundationSupport.h"
#include "du/FileReader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace foundtest {
namespace {

// Everything the reader delivers from its position on, one byte at a time.
Bytes Drain(du::FileReader& r, size_t limit = 1 << 22) {
    Bytes out;
    unsigned char b;
    while (out.size() < limit && r.Read1Byte(&b)) out.push_back(b);
    return out;
}

bool IsPrefix(const Bytes& prefix, const Bytes& whole) {
    return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

TEST(FileReader, CompressedSectionAfterAPlainPrefix) {
    // The prefix lengths put the gzip magic at the start, inside, and across
    // the end of the first 8192-byte buffer; the inflated data is several
    // buffers long and does not compress, so the compressed input crosses
    // buffer boundaries too.
    Bytes content = Noise(40000);
    Bytes gz = Gzip(content);
    ASSERT_GT(gz.size(), 3u * 8192);
    TempDir dir;
    for (size_t prefix : {0, 3, 8190, 8191, 8192, 9000}) {
        SCOPED_TRACE("prefix " + std::to_string(prefix));
        Bytes file = Noise(prefix, 7);
        file.insert(file.end(), gz.begin(), gz.end());
        std::string path = dir.Write("mixed.bin", file);
        du::FileReader r;
        ASSERT_TRUE(r.Open(path.c_str(), 0, 8192));
        Bytes head(prefix);
        ASSERT_EQ(r.ReadBytes(head.data(), prefix), prefix);
        EXPECT_TRUE(r.StartCompressedSection());
        EXPECT_EQ(Drain(r), content);
        EXPECT_TRUE(r.AtEnd());
        unsigned char b;
        EXPECT_FALSE(r.Read1Byte(&b));
    }
}

// A stream that inflates far beyond its size ends at the ratio limit; a
// blank stretch inside an otherwise ordinary file reads in full, since the
// limit weighs the whole compressed file.
TEST(FileReader, DecompressionBombsEndAtTheRatioLimit) {
    TempDir dir;
    Bytes bomb(size_t(48) << 20, 0);
    Bytes gz = Gzip(bomb);
    std::string path = dir.Write("bomb.gz", gz);
    du::FileReader r;
    ASSERT_TRUE(r.Open(path.c_str(), 0, 8192));
    ASSERT_TRUE(r.StartCompressedSection());
    EXPECT_FALSE(r.SkipBytes(bomb.size()));
    uint64_t limit = du::FileReader::InflateLimit(gz.size());
    EXPECT_LT(limit, bomb.size());
    EXPECT_GE(r.Tell(), limit);
    EXPECT_LE(r.Tell(), limit + 8192);

    Bytes blank(size_t(3) << 20, 0);
    Bytes noise = Noise(200000);
    blank.insert(blank.end(), noise.begin(), noise.end());
    std::string ordinary = dir.Write("blank-then-noise.gz", Gzip(blank));
    ASSERT_TRUE(r.Open(ordinary.c_str(), 0, 8192));
    ASSERT_TRUE(r.StartCompressedSection());
    EXPECT_EQ(Drain(r, blank.size() + 1), blank);
}

TEST(FileReader, CutAndCorruptStreamsEnd) {
    Bytes content = Noise(30000);
    Bytes gz = Gzip(content);
    Bytes flipped = gz;
    for (size_t i = gz.size() / 3; i < gz.size() / 3 + 64; ++i) flipped[i] ^= 0x5A;
    Bytes badMethod = gz;
    badMethod[2] = 0x07;  // not deflate
    const struct {
        const char* Name;
        Bytes File;
        bool WholePrefix;  // what comes out is a prefix of the content
    } cases[] = {
        {"cut in the middle", Bytes(gz.begin(), gz.begin() + gz.size() / 2), true},
        {"cut before the trailer", Bytes(gz.begin(), gz.end() - 4), true},
        {"cut in the header", Bytes(gz.begin(), gz.begin() + 5), true},
        {"corrupt deflate data", flipped, false},
        {"unknown method", badMethod, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path = dir.Write("broken.gz", c.File);
        du::FileReader r;
        ASSERT_TRUE(r.Open(path.c_str(), 0, 8192));
        ASSERT_TRUE(r.StartCompressedSection());
        Bytes out = Drain(r);
        EXPECT_LT(out.size(), content.size() + 8192);
        if (c.WholePrefix) {
            EXPECT_TRUE(IsPrefix(out, content));
        }
        EXPECT_TRUE(r.AtEnd());
        unsigned char b;
        EXPECT_FALSE(r.Read1Byte(&b));
        EXPECT_FALSE(r.SkipBytes(1));
    }
}

TEST(FileReader, SkipAndArraysAcrossTheBuffer) {
    Bytes content = Noise(20000);
    TempDir dir;
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        std::string path = dir.Write("data.bin", gzip ? Gzip(content) : content);
        du::FileReader r;
        ASSERT_TRUE(r.Open(path.c_str(), 0, 8192));
        if (gzip) {
            ASSERT_TRUE(r.StartCompressedSection());
        }
        unsigned char b;
        ASSERT_TRUE(r.Read1Byte(&b));
        EXPECT_TRUE(r.SkipBytes(8190));  // up to 8191
        ASSERT_TRUE(r.Read1Byte(&b));
        EXPECT_EQ(b, content[8191]);
        uint32_t values[3];
        EXPECT_EQ(r.Read4ByteArray(values, 3), 3);  // 8192 .. 8203
        EXPECT_EQ(std::memcmp(values, &content[8192], 12), 0);
        EXPECT_TRUE(r.SkipBytes(20000 - 8204 - 6));
        EXPECT_FALSE(r.AtEnd());
        EXPECT_EQ(r.Read4ByteArray(values, 3), 1);  // six bytes left: one whole value
        EXPECT_EQ(std::memcmp(values, &content[20000 - 6], 4), 0);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(r.Read4ByteArray(values, 3), 0);
        EXPECT_FALSE(r.SkipBytes(1));
        EXPECT_TRUE(r.SkipBytes(0));
    }
}

// What the reads met reaches the report sink when the reader closes: reads
// past the end, short reads, bytes left unread, and how a gzip stream ended.
TEST(FileReader, ReportsWhatTheReadsMet) {
    struct Sink {
        std::vector<std::pair<std::string, du::ReadReport>> Got;
        static void Take(void* context, const char* name, const du::ReadReport& report) {
            static_cast<Sink*>(context)->Got.emplace_back(name, report);
        }
    } sink;
    Bytes content = Noise(20000);
    Bytes gz = Gzip(content);
    Bytes flipped = gz;
    for (size_t i = gz.size() / 3; i < gz.size() / 3 + 64; ++i) flipped[i] ^= 0x5A;
    Bytes bomb = Gzip(Bytes(size_t(32) << 20, 0));
    TempDir dir;
    enum Kind { Plain, Compressed };
    constexpr uint64_t kAny = ~uint64_t(0);
    const struct {
        const char* Name;
        Kind Data;
        Bytes File;
        size_t Take;                                // bytes read with ReadBytes, then one Read1Byte if all came
        uint64_t ShortReads, ReadsPastEnd, Unread;  // Unread kAny: input may be left over
        bool Cut, Corrupt, Bounded;
    } cases[] = {
        {"all of it, no further", Plain, content, 20000, 0, 0, 0, false, false, false},
        {"half of it", Plain, content, 10000, 0, 0, 10000, false, false, false},
        {"past the end", Plain, content, 20001, 1, 0, 0, false, false, false},
        {"gzip read whole", Compressed, gz, 20001, 1, 0, 0, false, false, false},
        {"gzip cut", Compressed, Bytes(gz.begin(), gz.begin() + gz.size() / 2), 20000, 1, 0, 0, true, false, false},
        {"gzip corrupt", Compressed, flipped, 20001, 1, 0, kAny, false, true, false},
        {"gzip bomb", Compressed, bomb, size_t(32) << 20, 1, 0, kAny, false, false, true},
    };
    du::SetReadReportSink(Sink::Take, &sink);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        sink.Got.clear();
        std::string path = dir.Write("data.bin", c.File);
        {
            du::FileReader r;
            ASSERT_TRUE(r.Open(path.c_str(), 0, 8192));
            if (c.Data == Compressed) {
                ASSERT_TRUE(r.StartCompressedSection());
            }
            Bytes into(c.Take);
            if (r.ReadBytes(into.data(), c.Take) == c.Take && c.Take > 20000) {
                unsigned char b;
                r.Read1Byte(&b);
            }
        }  // closed by the destructor
        ASSERT_EQ(sink.Got.size(), 1u);
        EXPECT_EQ(sink.Got[0].first, path);
        const du::ReadReport& got = sink.Got[0].second;
        EXPECT_EQ(got.ShortReads, c.ShortReads);
        EXPECT_EQ(got.ReadsPastEnd, c.ReadsPastEnd);
        if (c.Unread != kAny) {
            EXPECT_EQ(got.Unread, c.Unread);
        }
        EXPECT_EQ(got.Compressed, c.Data == Compressed);
        EXPECT_EQ(got.GzipCut, c.Cut);
        EXPECT_EQ(got.GzipCorrupt, c.Corrupt);
        EXPECT_EQ(got.GzipBounded, c.Bounded);
        if (c.Data == Plain && got.Delivered >= 16) {  // the last bytes delivered, across buffer refills
            ASSERT_EQ(got.TailSize, 16u);
            EXPECT_EQ(std::memcmp(got.Tail, c.File.data() + got.Delivered - 16, 16), 0);
        }
    }
    // A read that finds nothing at all is past the end, not short.
    sink.Got.clear();
    {
        du::FileReader r;
        ASSERT_TRUE(r.Open(dir.Write("two.bin", FromText("ab")).c_str(), 0, 8192));
        unsigned char b;
        EXPECT_TRUE(r.SkipBytes(2));
        EXPECT_FALSE(r.Read1Byte(&b));
        EXPECT_FALSE(r.SkipBytes(3));
        r.Close();
    }
    du::SetReadReportSink(nullptr, nullptr);
    ASSERT_EQ(sink.Got.size(), 1u);
    EXPECT_EQ(sink.Got[0].second.ReadsPastEnd, 2u);
    EXPECT_EQ(sink.Got[0].second.ShortReads, 0u);
    EXPECT_EQ(sink.Got[0].second.Delivered, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sink.Got[0].second.Tail), sink.Got[0].second.TailSize), "ab");
}

TEST(FileReader, OpenCloseAndTheFileName) {
    TempDir dir;
    std::string a = dir.Write("a.bin", FromText("A"));
    std::string empty = dir.Write("empty.bin", Bytes{});
    du::FileReader r;
    EXPECT_FALSE(r.IsOpen());
    EXPECT_TRUE(r.AtEnd());
    unsigned char b;
    EXPECT_FALSE(r.Read1Byte(&b));
    EXPECT_FALSE(r.Open(dir.File("missing.bin").c_str(), 0, 8192));
    EXPECT_FALSE(r.IsOpen());
    ASSERT_TRUE(r.Open(du::Symbol(a), 0, 8192));
    EXPECT_TRUE(r.IsOpen());
    EXPECT_EQ(r.GetFileName(), a);
    ASSERT_TRUE(r.Open(empty.c_str(), 0, 8192));  // a second open replaces the first
    EXPECT_EQ(r.GetFileName(), empty);
    EXPECT_TRUE(r.AtEnd());
    r.Close();
    EXPECT_FALSE(r.IsOpen());
    EXPECT_FALSE(r.Read1Byte(&b));
}

}  // namespace
}  // namespace foundtest
