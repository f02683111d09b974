/*
 * Checks how the type library scan finds registrations that lead to LUMRALib.exd, removes them and
 * deletes the file. Each test builds a small tree under its own registry root and, where the file
 * matters, real files under kFiles. The scan gets an open handle of the root together with the
 * root's path. Results are read from the registry, the disk, the tracer's lines and the captured
 * standard output.
 */
#include "TracerProcess.h"
#include "TypeLibraries.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace instactions;

const std::string kRegistryRoot = "Software\\LumoraTests\\TypeLib";
const std::string kFiles = "C:\\lumora-tests\\exd\\";
// Where the links of the tests lead: a registration of the .exd file outside the scanned tree.
const std::string kUnrelated = "Software\\LumoraTests\\Unrelated";

class TypeLibrariesTest : public testing::Test {
protected:
    // Clears what an aborted earlier run may have left, since the tests compare complete subkey
    // lists.
    void SetUp() override { TearDown(); }
    void TearDown() override {
        // The parent key covers both the scanned root and the unrelated registration.
        RemoveKey(HKEY_LOCAL_MACHINE, "Software\\LumoraTests");
        RemoveTree(kFiles);
    }

    // A registration as Windows writes it: the file path is the default value of a platform key.
    static void Register(const std::string& library, const std::string& file) {
        // The file path ends up four levels below the root, as in {A}\1.0\0\win64. FLAGS is a
        // sibling of "0" that names no file.
        const std::string version = kRegistryRoot + "\\" + library + "\\1.0";
        SetStringValue(HKEY_LOCAL_MACHINE, version, nullptr, "Test type library");
        CreateKey(HKEY_LOCAL_MACHINE, version + "\\FLAGS");
        SetStringValue(HKEY_LOCAL_MACHINE, version + "\\0\\win64", nullptr, file);
    }
};

TEST_F(TypeLibrariesTest, HasExdNeedsTheExactFileNameAndDeletesThatFile) {
    struct Case {
        std::string value;
        bool found;
    };
    // Only the first value matches. The others differ in letter case, lack a folder, or carry a
    // further extension.
    const Case cases[] = {
        {kFiles + "a\\LUMRALib.exd", true},
        {kFiles + "b\\lumralib.exd", false},
        {"LUMRALib.exd", false},
        {kFiles + "c\\LUMRALib.exd.bak", false},
    };
    for (const Case& c : cases) {
        // A value without a folder still gets a file, placed directly in kFiles, but its fate is
        // not checked below.
        WriteFile(c.value.find('\\') == std::string::npos ? kFiles + c.value : c.value);
        SetStringValue(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\key", nullptr, c.value);
        EXPECT_EQ(hasExd(kRegistryRoot + "\\key"), c.found) << c.value;
        if (c.value.find('\\') != std::string::npos) {
            EXPECT_EQ(Exists(c.value), !c.found) << c.value;
        }
    }
    // A key without a default value and a missing key must both count as not found.
    CreateKey(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\novalue");
    EXPECT_FALSE(hasExd(kRegistryRoot + "\\novalue"));
    EXPECT_FALSE(hasExd(kRegistryRoot + "\\missing"));
}

TEST_F(TypeLibrariesTest, ScanRemovesEachRegistrationThatLeadsToTheExdFile) {
    // {A1} and {A2} are neighbours: the second is examined after the first is removed.
    Register("{A1}", kFiles + "a1\\LUMRALib.exd");
    Register("{A2}", kFiles + "a2\\LUMRALib.exd");
    Register("{B}", kFiles + "b\\lumralib.exd");
    Register("{C}", kFiles + "c\\other.tlb");
    // The file of {B} differs from the wanted name only in case, so both its registration and the
    // file must survive.
    for (const char* file : {"a1\\LUMRALib.exd", "a2\\LUMRALib.exd", "b\\lumralib.exd"}) WriteFile(kFiles + file);

    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryRoot.c_str(), 0, KEY_ALL_ACCESS, &root), 0);
    // The tracer has to run before the scan starts, because a line sent without a tracer window is
    // lost.
    TracerProcess tracer;
    ScanTypeLibraries(root, kRegistryRoot);
    RegCloseKey(root);

    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kRegistryRoot), (std::vector<std::string>{"{B}", "{C}"}));
    EXPECT_FALSE(Exists(kFiles + "a1\\LUMRALib.exd"));
    EXPECT_FALSE(Exists(kFiles + "a2\\LUMRALib.exd"));
    EXPECT_TRUE(Exists(kFiles + "b\\lumralib.exd"));
    // The traced path is the key that holds the file name, while the key removed is the whole
    // library entry directly below the root.
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "Cleanup: hasExd found a key: " + kRegistryRoot + "\\{A1}\\1.0\\0\\win64\n",
                                  "Cleanup: hasExd found a key: " + kRegistryRoot + "\\{A2}\\1.0\\0\\win64\n",
                              }));
}

TEST_F(TypeLibrariesTest, ScanNeverFollowsALink) {
    // This registration would match if a link were followed, so its file and its keys show
    // afterwards whether the scan went through one.
    SetStringValue(HKEY_LOCAL_MACHINE, kUnrelated + "\\1.0\\0\\win64", nullptr, kFiles + "unrelated\\LUMRALib.exd");
    CreateKey(HKEY_LOCAL_MACHINE, kUnrelated + "\\1.0\\FLAGS");
    WriteFile(kFiles + "unrelated\\LUMRALib.exd");
    // {G} leads to the file by itself and holds a link met before that; {H}
    // only has a link inside; {L} is a link.
    Register("{G}", kFiles + "g\\LUMRALib.exd");
    WriteFile(kFiles + "g\\LUMRALib.exd");
    // "0.9" sorts before "1.0", so the link is met before the real version key of {G}.
    CreateLinkKey(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\{G}\\0.9", HKEY_LOCAL_MACHINE, kUnrelated);
    CreateLinkKey(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\{H}\\1.0", HKEY_LOCAL_MACHINE, kUnrelated);
    CreateLinkKey(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\{L}", HKEY_LOCAL_MACHINE, kUnrelated);

    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryRoot.c_str(), 0, KEY_ALL_ACCESS, &root), 0);
    TracerProcess tracer;
    ScanTypeLibraries(root, kRegistryRoot);
    RegCloseKey(root);

    // One line only: {G} is found through its own 1.0 key, not through the 0.9 link.
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "Cleanup: hasExd found a key: " + kRegistryRoot + "\\{G}\\1.0\\0\\win64\n",
                              }));
    // {H} and {L} stay, since the file can be reached from them only through a link.
    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kRegistryRoot), (std::vector<std::string>{"{H}", "{L}"}));
    EXPECT_FALSE(Exists(kFiles + "g\\LUMRALib.exd"));
    EXPECT_TRUE(Exists(kFiles + "unrelated\\LUMRALib.exd"));
    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kUnrelated + "\\1.0"), (std::vector<std::string>{"0", "FLAGS"}));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUnrelated + "\\1.0\\0\\win64"));
    EXPECT_FALSE(hasExd(kRegistryRoot + "\\{L}"));
    HKEY link = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryRoot.c_str(), 0, KEY_ALL_ACCESS, &link), 0);
    // What is left under the root leads to the file only through links, so false here shows that
    // FindExdBelow does not follow them either.
    EXPECT_FALSE(FindExdBelow(link, kRegistryRoot));
    RegCloseKey(link);
}

TEST_F(TypeLibrariesTest, ScanPrintsItsProgress) {
    Register("{A}", kFiles + "a\\LUMRALib.exd");
    Register("{B}", kFiles + "b\\other.tlb");
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryRoot.c_str(), 0, KEY_ALL_ACCESS, &root), 0);
    // No files are written in this test: the registry value alone makes {A} a match.
    std::string printed = CapturedStandardOutput([&] { ScanTypeLibraries(root, kRegistryRoot); });
    RegCloseKey(root);
    // Positions count from 1 within each key; {B} is second although it took
    // the removed {A}'s index. Subkeys of a version key: "0" before "FLAGS".
    EXPECT_EQ(printed,
              "\nNumber of subkeys: 2\n"
              "(1) {A}\n"
              "(1) 1.0\n"
              "(1) 0\n"
              "(1) win64\n"
              "(2) {B}\n"
              "(1) 1.0\n"
              "(1) 0\n"
              "(1) win64\n"
              "(2) FLAGS\n");
    // A key without subkeys prints nothing at all, not even the line with the count.
    CreateKey(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\empty");
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kRegistryRoot + "\\empty").c_str(), 0, KEY_ALL_ACCESS, &root), 0);
    EXPECT_EQ(CapturedStandardOutput([&] { ScanTypeLibraries(root, kRegistryRoot + "\\empty"); }), "");
    RegCloseKey(root);
}

TEST_F(TypeLibrariesTest, FindExdBelowSearchesTheWholeSubtree) {
    Register("{C}", kFiles + "c\\other.tlb");
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryRoot.c_str(), 0, KEY_ALL_ACCESS, &root), 0);
    EXPECT_FALSE(FindExdBelow(root, kRegistryRoot));
    // The match now lies five levels below the root, under a platform key other than win64. The
    // same open handle must see the key added after it was opened.
    SetStringValue(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\{C}\\1.0\\0\\win32\\deep", nullptr, kFiles + "LUMRALib.exd");
    EXPECT_TRUE(FindExdBelow(root, kRegistryRoot));
    RegCloseKey(root);
}

}  // namespace
