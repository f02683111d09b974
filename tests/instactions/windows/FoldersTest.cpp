/*
 * Runs the folder functions on real files and registry values and checks what is left as well as
 * the lines they trace. Tests that check the trace build the expected lines from a listing, then
 * start a TracerProcess, make the call and compare; the listing has to come first because the call
 * destroys what was listed. Tests that write below kRoot use the fixture, which clears that
 * folder, while the link test works on a tree prepared elsewhere.
 */
#include "Folders.h"
#include "TracerProcess.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace instactions;

const std::string kRoot = "C:\\lumora-tests\\folders\\";

class FoldersTest : public testing::Test {
protected:
    void SetUp() override { RemoveTree(kRoot); }
    void TearDown() override {
        RemoveTree(kRoot);
        RemoveKey(HKEY_LOCAL_MACHINE, kViewerAppPaths);
    }
};

TEST_F(FoldersTest, DeleteDirectoryRemovesNestedFilesAndFoldersInSearchOrder) {
    const std::string folder = kRoot + "tree\\";
    WriteFile(folder + "a.txt");
    WriteFile(folder + "sub\\b.txt");
    WriteFile(folder + "sub\\deeper\\c.txt");
    std::vector<std::string> expected = {"deleteDirectory: About to remove directory: " + folder + "\n"};
    // The expected lines follow this listing because the file system, not the test, decides the
    // order of entries. A name other than a.txt is taken to be sub, as only these two were
    // created.
    for (const std::string& name : FolderEntries(folder)) {
        if (name == "a.txt") {
            expected.push_back("deleteDirectory: DeleteFile " + folder + "a.txt\n");
            continue;
        }
        const std::string sub = folder + "sub\\";
        // A subfolder gives two lines: the parent announces the call, then the nested call
        // announces its own folder before touching the contents.
        expected.push_back("deleteDirectory: deleteDirectory " + sub + "\n");
        expected.push_back("deleteDirectory: About to remove directory: " + sub + "\n");
        for (const std::string& inner : FolderEntries(sub)) {
            if (inner == "b.txt") {
                expected.push_back("deleteDirectory: DeleteFile " + sub + "b.txt\n");
                continue;
            }
            expected.push_back("deleteDirectory: deleteDirectory " + sub + "deeper\\\n");
            expected.push_back("deleteDirectory: About to remove directory: " + sub + "deeper\\\n");
            expected.push_back("deleteDirectory: DeleteFile " + sub + "deeper\\c.txt\n");
        }
    }

    TracerProcess tracer;
    deleteDirectory(folder);
    EXPECT_EQ(tracer.Lines(), expected);
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(kRoot));
}

TEST_F(FoldersTest, DeleteDirectoryLeavesAReadOnlyFileAndItsFolders) {
    const std::string folder = kRoot + "locked\\";
    WriteFile(folder + "plain.txt");
    WriteFile(folder + "sub\\readonly.txt");
    WriteFile(folder + "sub\\other.txt");
    // DeleteFile refuses a file with this attribute, which also keeps sub and locked from becoming
    // empty, so neither folder can be removed.
    SetFileAttributesA((folder + "sub\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    deleteDirectory(folder);
    EXPECT_TRUE(Exists(folder + "sub\\readonly.txt"));
    // One refused file must not end the walk: its neighbour and the file one level up go whether
    // they are listed before or after it.
    EXPECT_FALSE(Exists(folder + "sub\\other.txt"));
    EXPECT_FALSE(Exists(folder + "plain.txt"));
}

// The links are made by the test set-up on the Unix side (Wine shows a Unix
// symbolic link as a directory reparse point and cannot make one itself).
TEST(DeleteDirectoryLinks, NeverRemovesWhatALinkLeadsTo) {
    const std::string base = "C:\\lumora-tests\\links\\";
    DWORD inner = GetFileAttributesA((base + "inside\\escape").c_str());
    DWORD top = GetFileAttributesA((base + "toplink").c_str());
    if (inner == INVALID_FILE_ATTRIBUTES || top == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "links not prepared";
    // Checked beforehand, so that a target missing from the start is not mistaken at the end for
    // one the call deleted.
    ASSERT_TRUE(Exists(base + "outside\\keep.txt"));
    WriteFile(base + "inside\\plain.txt");
    const std::string inside = base + "inside\\";
    std::vector<std::string> expected = {"deleteDirectory: About to remove directory: " + inside + "\n"};
    for (const std::string& name : FolderEntries(inside)) {
        if (name == "plain.txt") {
            expected.push_back("deleteDirectory: DeleteFile " + inside + "plain.txt\n");
            continue;
        }
        // The link is traced like any folder and then removed as a link.
        expected.push_back("deleteDirectory: deleteDirectory " + inside + "escape\\\n");
        expected.push_back("deleteDirectory: About to remove directory: " + inside + "escape\\\n");
    }
    // This link is passed in directly, so no parent announces it and it gives one line, not two.
    // Entries reached through a link would add further lines and fail the comparison.
    expected.push_back("deleteDirectory: About to remove directory: " + base + "toplink\\\n");

    TracerProcess tracer;
    deleteDirectory(inside);
    deleteDirectory(base + "toplink\\");
    EXPECT_EQ(tracer.Lines(), expected);
    EXPECT_TRUE(Exists(base + "outside\\keep.txt"));
    EXPECT_TRUE(Exists(base + "outside\\sub\\keep.txt"));
    EXPECT_FALSE(Exists(base + "inside\\plain.txt"));
    // Wine's RemoveDirectory leaves its Unix links in place, so whether the
    // links themselves are gone cannot be seen here.
}

TEST(IsLink, TakesMountPointsAndSymbolicLinksAsLinksAndOtherReparsePointsAsEntries) {
    struct Case {
        DWORD attributes;
        DWORD tag;
        bool link;
    };
    const DWORD folder = FILE_ATTRIBUTE_DIRECTORY;
    const DWORD reparse = FILE_ATTRIBUTE_REPARSE_POINT;
    const Case cases[] = {
        {folder, 0, false},
        {FILE_ATTRIBUTE_NORMAL, 0, false},
        {folder, IO_REPARSE_TAG_SYMLINK, false},  // the tag counts only for a reparse point
        {folder | reparse, IO_REPARSE_TAG_MOUNT_POINT, true},
        {folder | reparse, IO_REPARSE_TAG_SYMLINK, true},
        {reparse, IO_REPARSE_TAG_SYMLINK, true},
        {folder | reparse, 0, true},  // no tag given, as Wine lists its links
        {folder | reparse, IO_REPARSE_TAG_CLOUD, false},
        {folder | reparse, IO_REPARSE_TAG_CLOUD_3, false},
        {reparse, IO_REPARSE_TAG_DEDUP, false},
        {reparse | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_APPEXECLINK, false},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATAA entry = {};
        entry.dwFileAttributes = c.attributes;
        // WIN32_FIND_DATAA carries the reparse tag in dwReserved0, with meaning only when the
        // reparse attribute is set. A failure prints both in hex: a folder symbolic link shows as
        // 410 a000000c.
        entry.dwReserved0 = c.tag;
        EXPECT_EQ(IsLink(entry), c.link) << std::hex << c.attributes << " " << c.tag;
    }
}

TEST_F(FoldersTest, PathExistsFindsFilesAndFolders) {
    WriteFile(kRoot + "here\\file.txt");
    // The last name is 300 characters long, beyond the usual MAX_PATH of 260, and must simply
    // count as missing.
    const std::pair<std::string, bool> cases[] = {
        {kRoot + "here\\file.txt", true},
        {kRoot + "here", true},
        {kRoot + "here\\missing.txt", false},
        {kRoot + std::string(300, 'a'), false},
    };
    for (const auto& [path, exists] : cases) EXPECT_EQ(PathExists(path), exists) << path;
}

TEST_F(FoldersTest, GetApplicationFolderTakesTheFirstEntryOfTheAppPathsValue) {
    // The value is cut at the first semicolon and gets a closing backslash unless it has one. An
    // empty first entry gives no folder, even when a usable one follows it.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"C:\\Apps\\Viewer;C:\\Other", "C:\\Apps\\Viewer\\"},
        {"C:\\Apps\\Viewer\\", "C:\\Apps\\Viewer\\"},
        {";C:\\Apps\\Viewer", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, folder] : cases) {
        SetStringValue(HKEY_LOCAL_MACHINE, kViewerAppPaths, "Path", value);
        EXPECT_EQ(GetApplicationFolder(), folder) << value;
    }
    // A missing key must give the same answer as an empty value.
    RemoveKey(HKEY_LOCAL_MACHINE, kViewerAppPaths);
    EXPECT_EQ(GetApplicationFolder(), std::nullopt);
}

}  // namespace
