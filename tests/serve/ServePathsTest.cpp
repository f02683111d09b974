// What lumora serve lets in: paths under its folders, host names, cache keys.

#include "serve/ServePaths.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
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
    const struct {
        const char* Host;
        const char* Bind;
        bool Ok;
    } cases[] = {
        {"localhost:8632", "127.0.0.1", true},
        {"127.0.0.1:8632", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"[::1]:8632", "::1", true},
        {"LOCALHOST:8632", "127.0.0.1", true},
        {"localhost:9999", "127.0.0.1", false},
        {"evil.example:8632", "127.0.0.1", false},
        {"127.0.0.1.evil.example:8632", "127.0.0.1", false},
        {"", "127.0.0.1", false},
        {"192.168.1.5:8632", "192.168.1.5", true},
        {"192.168.1.5:8632", "0.0.0.0", false},
        {"[fe80::1]:8632", "fe80::1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(lumora::HostAllowed(c.Host, c.Bind, 8632), c.Ok) << c.Host;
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

}  // namespace
