// What lumora serve lets in: paths under its folders, host names, cache keys.

#include "serve/ServePaths.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using cgmtest::TempDir;

std::string Real(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? buffer : path;
}

TEST(ServePaths, OnlyCgmFilesInsideTheFolderResolve) {
    TempDir dir;
    mkdir(dir.File("root").c_str(), 0700);
    mkdir(dir.File("root/sub").c_str(), 0700);
    mkdir(dir.File("outside").c_str(), 0700);
    dir.Write("root/a.cgm", "x");
    dir.Write("root/sub/b.CGM.gz", "x");
    dir.Write("root/notes.txt", "x");
    dir.Write("outside/secret.cgm", "x");
    symlink("../outside/secret.cgm", dir.File("root/escape.cgm").c_str());
    symlink("../outside", dir.File("root/away").c_str());
    symlink("sub/b.CGM.gz", dir.File("root/inside.cgm").c_str());
    mkdir(dir.File("root/.hidden").c_str(), 0700);
    dir.Write("root/.hidden/h.cgm", "x");
    dir.Write("root/.h.cgm", "x");
    const std::string root = Real(dir.File("root"));
    const struct {
        const char* Relative;
        bool Ok;
    } cases[] = {
        {"a.cgm", true},
        {"sub/b.CGM.gz", true},
        {"inside.cgm", true},  // a link that stays inside
        {"notes.txt", false},
        {"sub", false},
        {"escape.cgm", false},
        {"away/secret.cgm", false},
        {"../outside/secret.cgm", false},
        {"sub/../a.cgm", false},
        {"./a.cgm", false},
        {"sub//b.CGM.gz", false},
        {"/etc/passwd", false},
        {"", false},
        {"missing.cgm", false},
    };
    for (const auto& c : cases) {
        std::string canonical;
        EXPECT_EQ(lumora::ResolveUnder(root, c.Relative, canonical), c.Ok) << c.Relative;
        if (c.Ok) {
            EXPECT_EQ(canonical.compare(0, root.size() + 1, root + "/"), 0) << canonical;
        }
    }
    std::string canonical;
    EXPECT_FALSE(lumora::ResolveUnder(root, std::string("a.cgm\0.x", 8), canonical));

    // The walk lists what resolves but for hidden names, and no link that
    // leaves.
    std::vector<std::string> listed;
    for (const auto& f : lumora::ListCgmFiles(root, 100)) listed.push_back(f.Relative);
    EXPECT_EQ(listed, (std::vector<std::string>{"a.cgm", "inside.cgm", "sub/b.CGM.gz"}));
    EXPECT_EQ(lumora::ListCgmFiles(root, 1).size(), 1u);
}

TEST(ServePaths, HostsTheServerAnswersTo) {
    const std::vector<std::string> none, lan = lumora::HostNames("192.168.1.5", {}),
                                         named = lumora::HostNames("192.168.1.5", {"Plotter.Example", "fe80::1"});
    const struct {
        const char* Host;
        const char* Peer;
        const std::vector<std::string>& Names;
        bool Ok;
    } cases[] = {
        {"localhost:8632", "127.0.0.1", none, true},
        {"127.0.0.1:8632", "127.0.0.1", none, true},
        {"127.0.0.1", "127.0.0.1", none, true},
        {"[::1]:8632", "::1", none, true},
        {"LOCALHOST:8632", "::ffff:127.0.0.1", none, true},
        {"localhost:9999", "127.0.0.1", none, false},
        {"evil.example:8632", "127.0.0.1", none, false},
        {"127.0.0.1.evil.example:8632", "127.0.0.1", none, false},
        {"", "127.0.0.1", none, false},
        {"192.168.1.5:8632", "192.168.1.9", lan, true},
        {"192.168.1.5:8632", "192.168.1.9", none, false},
        // A loopback name from another machine is forged.
        {"localhost:8632", "192.168.1.9", lan, false},
        {"127.0.0.1:8632", "192.168.1.9", lan, false},
        {"plotter.example:8632", "192.168.1.9", named, true},
        {"[fe80::1]:8632", "192.168.1.9", named, true},
        {"plotter.example.evil:8632", "192.168.1.9", named, false},
    };
    for (const auto& c : cases) EXPECT_EQ(lumora::HostAllowed(c.Host, c.Peer, c.Names, 8632), c.Ok) << c.Host;
    EXPECT_EQ(lan, std::vector<std::string>{"192.168.1.5"});
    EXPECT_TRUE(lumora::HostNames("127.0.0.1", {}).empty());
    for (const auto& name : lumora::HostNames("0.0.0.0", {})) EXPECT_FALSE(lumora::IsLoopback(name)) << name;
    EXPECT_TRUE(lumora::IsLoopback("127.0.0.1"));
    EXPECT_TRUE(lumora::IsLoopback("::1"));
    EXPECT_FALSE(lumora::IsLoopback("0.0.0.0"));
    EXPECT_FALSE(lumora::IsLoopback("192.168.1.5"));
}

TEST(ServePaths, CacheKeysChangeWithTheFile) {
    const std::string key = lumora::CacheKey("/a/b.cgm", 10, 5, "thumb");
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(key, lumora::CacheKey("/a/b.cgm", 10, 5, "thumb"));
    EXPECT_NE(key, lumora::CacheKey("/a/b.cgm", 11, 5, "thumb"));
    EXPECT_NE(key, lumora::CacheKey("/a/b.cgm", 10, 6, "thumb"));
    EXPECT_NE(key, lumora::CacheKey("/a/c.cgm", 10, 5, "thumb"));
    EXPECT_NE(key, lumora::CacheKey("/a/b.cgm", 10, 5, "info"));
}

// A request that changes something is let in only from the server's own
// page: the fetch headers say so and the page's own header is there.
TEST(ServePaths, OnlyTheServersOwnPageChangesSomething) {
    const std::optional<std::string> none;
    const std::string host = "127.0.0.1:8632";
    const struct {
        std::optional<std::string> Site;
        std::optional<std::string> Origin;
        const char* Marker;
        bool Ok;
        const char* What;
    } cases[] = {
        {std::string("same-origin"), std::string("http://127.0.0.1:8632"), "1", true, "the page's own fetch"},
        {std::string("same-origin"), none, "1", true, "same-origin without Origin"},
        {none, std::string("http://127.0.0.1:8632"), "1", true, "an older browser: Origin only"},
        {none, std::string("HTTP://127.0.0.1:8632"), "1", true, "the origin in capitals"},
        {std::string("same-origin"), std::string("http://127.0.0.1:8632"), "", false, "no X-Lumora"},
        {std::string("same-origin"), std::string("http://127.0.0.1:8632"), "0", false, "X-Lumora not 1"},
        {std::string("same-site"), std::string("http://localhost:9999"), "1", false, "another port"},
        {std::string("cross-site"), std::string("http://evil.example"), "1", false, "another site"},
        {std::string("none"), none, "1", false, "typed by hand"},
        {std::string("cross-site"), std::string("http://127.0.0.1:8632"), "1", false, "the fetch header wins"},
        {none, std::string("http://localhost:9999"), "1", false, "Origin of another port"},
        {none, std::string("null"), "1", false, "an opaque origin"},
        {none, std::string("http://127.0.0.1:8632.evil.example"), "1", false, "a longer origin"},
        {none, none, "1", false, "neither header"},
        {none, none, "", false, "a plain client"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumora::WriteRefusal(c.Site, c.Origin, host, c.Marker).empty(), c.Ok) << c.What;
}

TEST(ServePaths, DropNamesAreRandomAndRecognised) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string hex = lumora::RandomHex(16);
        ASSERT_EQ(hex.size(), 32u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
        EXPECT_TRUE(seen.insert(hex).second) << hex;
        EXPECT_TRUE(lumora::IsDropName(hex + ".cgm"));
        EXPECT_TRUE(lumora::IsDropName(hex + ".cgm.gz"));
    }
    const std::string hex(32, 'a');
    for (const std::string& name : {hex, hex + ".txt", hex.substr(1) + ".cgm", hex + "a.cgm", "../" + hex + ".cgm",
                                    std::string(32, 'A') + ".cgm", hex + ".cgm.part1-2", std::string("0123.cgm")})
        EXPECT_FALSE(lumora::IsDropName(name)) << name;
}

TEST(ServePaths, AnyNameHasAUrlPathAndADisplayName) {
    const struct {
        std::string Raw;
        const char* Url;
        const char* Shown;
    } cases[] = {
        {"0/sub/plain-1_a.cgm", "0/sub/plain-1_a.cgm", "0/sub/plain-1_a.cgm"},
        {"a b.cgm", "a%20b.cgm", "a b.cgm"},
        {"bad\xff\xfe.cgm", "bad%FF%FE.cgm", "bad\xEF\xBF\xBD\xEF\xBF\xBD.cgm"},
        {"caf\xe9.cgm", "caf%E9.cgm", "caf\xEF\xBF\xBD.cgm"},     // Latin-1
        {"caf\xc3\xa9.cgm", "caf%C3%A9.cgm", "caf\xc3\xa9.cgm"},  // UTF-8
        {"line\nbreak.cgm", "line%0Abreak.cgm", "line\nbreak.cgm"},
        {"a#b?c%d&e+f;g.cgm", "a%23b%3Fc%25d%26e%2Bf%3Bg.cgm", "a#b?c%d&e+f;g.cgm"},
        {"\xed\xa0\x80.cgm", "%ED%A0%80.cgm", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.cgm"},  // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lumora::UrlPath(c.Raw), c.Url) << c.Url;
        EXPECT_EQ(lumora::DisplayName(c.Raw), c.Shown) << c.Url;
    }
}

// The oldest drops make room; other files in the folder are never touched.
TEST(ServePaths, DropsKeepWithinTheirCountAndBytes) {
    TempDir dir;
    const std::string folder = dir.File("drops");
    mkdir(folder.c_str(), 0700);
    auto name = [](int i) { return std::string(31, '0') + std::to_string(i) + ".cgm"; };
    for (int i = 0; i < 6; ++i) {
        dir.Write("drops/" + name(i), std::string(100, 'x'));
        struct timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
        utimensat(AT_FDCWD, dir.File("drops/" + name(i)).c_str(), times, 0);
    }
    dir.Write("drops/" + name(9) + ".part1-2", std::string(1000, 'x'));
    auto left = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < 10; ++i)
            if (access(dir.File("drops/" + name(i)).c_str(), F_OK) == 0) names.push_back(name(i));
        return names;
    };
    lumora::EvictOldestDrops(folder, 100, 10000, 10);  // room enough
    EXPECT_EQ(left().size(), 6u);
    lumora::EvictOldestDrops(folder, 100, 10000, 5);  // by count: 4 stay, then the new one
    EXPECT_EQ(left(), (std::vector<std::string>{name(2), name(3), name(4), name(5)}));
    lumora::EvictOldestDrops(folder, 150, 400, 10);  // by bytes: 200 + 150 <= 400
    EXPECT_EQ(left(), (std::vector<std::string>{name(4), name(5)}));
    lumora::EvictOldestDrops(folder, 1000, 400, 10);  // larger than all: everything goes
    EXPECT_TRUE(left().empty());
    EXPECT_EQ(access(dir.File("drops/" + name(9) + ".part1-2").c_str(), F_OK), 0);
}

}  // namespace
