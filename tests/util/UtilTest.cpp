// The helpers every part of lumora shares, on their own.

#include "TempFile.h"
#include "du/Hash.h"
#include "util/Descriptor.h"
#include "util/Files.h"
#include "util/Quoting.h"
#include "util/Text.h"
#include "util/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using cgmtest::TempDir;

// The published FNV-1a 64 values, and the shard values README promises.
TEST(UtilHash, Fnv1a64IsTheStandardOne) {
    const struct {
        const char* Text;
        uint64_t Hash;
    } cases[] = {
        {"", 14695981039346656037ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const auto& c : cases) EXPECT_EQ(du::Fnv1a64(c.Text, std::strlen(c.Text)), c.Hash) << c.Text;
    EXPECT_EQ(du::Fnv1a64("a.cgm", 5) % 4, 3u);
    EXPECT_EQ(du::Fnv1a64("sub/b.cgm", 9) % 4, 3u);
    // Continuing from a hash is hashing the joined bytes.
    EXPECT_EQ(du::Fnv1a64("bar", 3, du::Fnv1a64("foo", 3)), du::Fnv1a64("foobar", 6));
}

TEST(UtilQuoting, JsonStrings) {
    const struct {
        std::string Text;
        const char* Latin1;
        const char* Surrogate;
    } cases[] = {
        {"plain", "\"plain\"", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
        {"n\nt\tz\x7f", "\"n\\u000at\\u0009z\\u007f\"", "\"n\\u000at\\u0009z\\u007f\""},
        {std::string("nul\0", 4), "\"nul\\u0000\"", "\"nul\\u0000\""},
        {"d\xe9sc", "\"d\\u00e9sc\"", "\"d\\udce9sc\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\"", "\"caf\xc3\xa9\""},  // valid UTF-8 stays
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe2\x82\xac\xf0\x9f\x98\x80\"", "\"\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"\xc0\xaf", "\"\\u00c0\\u00af\"", "\"\\udcc0\\udcaf\""},                    // overlong
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\"\\udced\\udca0\\udc80\""},  // a surrogate
        {"\xe2\x82", "\"\\u00e2\\u0082\"", "\"\\udce2\\udc82\""},                    // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lumora::JsonString(c.Text, lumora::StrayByte::Latin1), c.Latin1) << c.Text;
        EXPECT_EQ(lumora::JsonString(c.Text, lumora::StrayByte::Surrogate), c.Surrogate) << c.Text;
        std::string appended = "x";
        lumora::AppendJsonString(appended, c.Text, lumora::StrayByte::Latin1);
        EXPECT_EQ(appended, std::string("x") + c.Latin1);
    }
}

TEST(UtilText, NamesAndDigits) {
    EXPECT_TRUE(lumora::EndsWithNoCase("x.CGM", ".cgm"));
    EXPECT_FALSE(lumora::EndsWithNoCase("cgm", ".cgm"));
    for (const char* name : {"a.cgm", "b.CGM", "c.cgm.gz", "d.Cgm.GZ"}) EXPECT_TRUE(lumora::IsCgmName(name)) << name;
    for (const char* name : {"a.gz", "cgm", "a.cgm.txt", ".cgmx"}) EXPECT_FALSE(lumora::IsCgmName(name)) << name;
    const unsigned digits[][2] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {4294967295u, 10}};
    for (const auto& d : digits) EXPECT_EQ(lumora::DigitCount(d[0]), d[1]) << d[0];
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Name order, folder by folder; hidden names and what is no CGM passed over;
// links to folders not followed; a link to a file given to the caller.
TEST(UtilFiles, TheWalkSkipsHiddenNames) {
    TempDir dir;
    for (const char* folder : {"in", "in/sub", "in/.hidden", "in/sub/deeper", "elsewhere"})
        ASSERT_EQ(mkdir(dir.File(folder).c_str(), 0777), 0);
    for (const char* file : {"in/b.cgm", "in/a.CGM.gz", "in/notes.txt", "in/.dot.cgm", "in/.hidden/h.cgm",
                             "in/sub/c.cgm", "in/sub/deeper/d.cgm", "elsewhere/e.cgm"})
        Touch(dir.File(file));
    ASSERT_EQ(symlink("../elsewhere", dir.File("in/linked").c_str()), 0);
    ASSERT_EQ(symlink("../elsewhere/e.cgm", dir.File("in/link.cgm").c_str()), 0);
    std::vector<std::string> seen, folders;
    lumora::WalkCgmFiles(dir.File("in"), [&](const lumora::WalkedFile& f) {
        seen.push_back(f.Relative);
        folders.push_back(f.Folder);
        EXPECT_EQ(f.Path, dir.File("in/" + f.Relative));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a.CGM.gz", "b.cgm", "link.cgm", "sub/c.cgm", "sub/deeper/d.cgm"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"", "", "", "sub/", "sub/deeper/"}));

    // The visit ends the walk; a trailing slash makes no double slash.
    seen.clear();
    lumora::WalkCgmFiles(dir.File("in/"), [&](const lumora::WalkedFile& f) {
        seen.push_back(f.Path);
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{dir.File("in/a.CGM.gz"), dir.File("in/b.cgm")}));

    std::vector<std::string> errors;
    lumora::WalkCgmFiles(
        dir.File("missing"), [](const lumora::WalkedFile&) { return true; }, &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(dir.File("missing") + ": ", 0), 0u) << errors[0];
}

// The depth is bounded: a chain of folders deeper than the bound is read to
// the bound and no further.
TEST(UtilFiles, TheWalkStopsAtItsDepth) {
    TempDir dir;
    std::string path = dir.File("d");
    ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
    for (int depth = 1; depth <= lumora::kMaxWalkDepth + 1; ++depth) {
        path += "/f";
        ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
        Touch(path + "/x.cgm");
    }
    size_t found = 0;
    lumora::WalkCgmFiles(dir.File("d"), [&](const lumora::WalkedFile&) {
        ++found;
        return true;
    });
    EXPECT_EQ(found, static_cast<size_t>(lumora::kMaxWalkDepth));
}

TEST(UtilFiles, MakeFoldersMakesTheWholePath) {
    TempDir dir;
    std::string reason;
    EXPECT_TRUE(lumora::MakeFolders(dir.File("a/b/c"), reason, 0700)) << reason;
    struct stat st {};
    ASSERT_EQ(stat(dir.File("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(lumora::MakeFolders(dir.File("a/b/c"), reason));  // already there
    Touch(dir.File("file"));
    EXPECT_FALSE(lumora::MakeFolders(dir.File("file"), reason));
    EXPECT_EQ(reason, std::strerror(ENOTDIR));
    EXPECT_FALSE(lumora::MakeFolders(dir.File("file/below"), reason));
}

// The descriptor is closed when its owner goes, and not when released.
TEST(UtilDescriptor, ClosesWhatItHolds) {
    TempDir dir;
    Touch(dir.File("f"));
    int raw = -1;
    {
        lumora::Descriptor fd(open(dir.File("f").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.Valid());
        raw = fd.Get();
        lumora::Descriptor moved(std::move(fd));
        EXPECT_FALSE(fd.Valid());
        EXPECT_EQ(moved.Get(), raw);
        EXPECT_EQ(fcntl(raw, F_GETFD), FD_CLOEXEC);
    }
    EXPECT_EQ(fcntl(raw, F_GETFD), -1);
    lumora::Descriptor kept(open(dir.File("f").c_str(), O_RDONLY | O_CLOEXEC));
    raw = kept.Release();
    EXPECT_FALSE(kept.Valid());
    EXPECT_NE(fcntl(raw, F_GETFD), -1);
    close(raw);
}

TEST(UtilThreads, ParallelForTakesEveryIndexOnceAndStops) {
    EXPECT_GE(lumora::ProcessorCount(), 1u);
    for (unsigned threads : {1u, 2u, 4u}) {
        std::vector<std::atomic<int>> calls(100);
        lumora::ParallelFor(calls.size(), threads, [&](size_t i) {
            ++calls[i];
            return true;
        });
        for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], 1) << i << " on " << threads;
    }
    // On one thread the first refusal is the last call.
    std::vector<size_t> order;
    lumora::ParallelFor(10, 1, [&](size_t i) {
        order.push_back(i);
        return i < 3;
    });
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3}));
    lumora::ParallelFor(0, 4, [](size_t) -> bool { throw std::logic_error("no index to take"); });
}

// Held signals are held on the thread that holds them, and let go after.
TEST(UtilThreads, SignalsHeldRestoresTheMask) {
    auto blocked = [](int s) {
        sigset_t now;
        pthread_sigmask(SIG_SETMASK, nullptr, &now);
        return sigismember(&now, s) == 1;
    };
    ASSERT_FALSE(blocked(SIGTERM));
    {
        lumora::SignalsHeld held({SIGTERM});
        EXPECT_TRUE(blocked(SIGTERM));
        EXPECT_FALSE(blocked(SIGINT));
        {
            errno = EAGAIN;
            lumora::SignalsHeld all;
            EXPECT_TRUE(blocked(SIGINT));
            EXPECT_EQ(errno, EAGAIN);
        }
        EXPECT_FALSE(blocked(SIGINT));
    }
    EXPECT_FALSE(blocked(SIGTERM));
}

}  // namespace
