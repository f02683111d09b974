#include "TracerProcess.h"
#include "TypeLibraries.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace instactions;

const std::string kRegistryRoot = "Software\\LumoraTests\\TypeLib";
const std::string kFiles = "C:\\lumora-tests\\exd\\";

class TypeLibrariesTest : public testing::Test {
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override
    {
        RemoveKey(HKEY_LOCAL_MACHINE, "Software\\LumoraTests");
        RemoveTree(kFiles);
    }

    // A registration as Windows writes it: the file path is the default value of a platform key.
    static void Register(const std::string& library, const std::string& file)
    {
        const std::string version = kRegistryRoot + "\\" + library + "\\1.0";
        SetStringValue(HKEY_LOCAL_MACHINE, version, nullptr, "Test type library");
        CreateKey(HKEY_LOCAL_MACHINE, version + "\\FLAGS");
        SetStringValue(HKEY_LOCAL_MACHINE, version + "\\0\\win64", nullptr, file);
    }
};

TEST_F(TypeLibrariesTest, HasExdNeedsTheExactFileNameAndDeletesThatFile)
{
    struct Case {
        std::string value;
        bool found;
    };
    const Case cases[] = {
        {kFiles + "a\\LUMRALib.exd", true},
        {kFiles + "b\\lumralib.exd", false},
        {"LUMRALib.exd", false},
        {kFiles + "c\\LUMRALib.exd.bak", false},
    };
    for (const Case& c : cases) {
        WriteFile(c.value.find('\\') == std::string::npos ? kFiles + c.value : c.value);
        SetStringValue(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\key", nullptr, c.value);
        EXPECT_EQ(hasExd(kRegistryRoot + "\\key"), c.found) << c.value;
        if (c.value.find('\\') != std::string::npos) {
            EXPECT_EQ(Exists(c.value), !c.found) << c.value;
        }
    }
    CreateKey(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\novalue");
    EXPECT_FALSE(hasExd(kRegistryRoot + "\\novalue"));
    EXPECT_FALSE(hasExd(kRegistryRoot + "\\missing"));
}

TEST_F(TypeLibrariesTest, ScanRemovesEachRegistrationThatLeadsToTheExdFile)
{
    // {A1} and {A2} are neighbours: the second is examined after the first is removed.
    Register("{A1}", kFiles + "a1\\LUMRALib.exd");
    Register("{A2}", kFiles + "a2\\LUMRALib.exd");
    Register("{B}", kFiles + "b\\lumralib.exd");
    Register("{C}", kFiles + "c\\other.tlb");
    for (const char* file : {"a1\\LUMRALib.exd", "a2\\LUMRALib.exd", "b\\lumralib.exd"})
        WriteFile(kFiles + file);

    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryRoot.c_str(), 0, KEY_ALL_ACCESS, &root), 0);
    TracerProcess tracer;
    ScanTypeLibraries(root, kRegistryRoot);
    RegCloseKey(root);

    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kRegistryRoot), (std::vector<std::string>{"{B}", "{C}"}));
    EXPECT_FALSE(Exists(kFiles + "a1\\LUMRALib.exd"));
    EXPECT_FALSE(Exists(kFiles + "a2\\LUMRALib.exd"));
    EXPECT_TRUE(Exists(kFiles + "b\\lumralib.exd"));
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "Cleanup: hasExd found a key: " + kRegistryRoot + "\\{A1}\\1.0\\0\\win64\n",
                                  "Cleanup: hasExd found a key: " + kRegistryRoot + "\\{A2}\\1.0\\0\\win64\n",
                              }));
}

TEST_F(TypeLibrariesTest, FindExdBelowSearchesTheWholeSubtree)
{
    Register("{C}", kFiles + "c\\other.tlb");
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryRoot.c_str(), 0, KEY_ALL_ACCESS, &root), 0);
    EXPECT_FALSE(FindExdBelow(root, kRegistryRoot));
    SetStringValue(HKEY_LOCAL_MACHINE, kRegistryRoot + "\\{C}\\1.0\\0\\win32\\deep", nullptr,
                   kFiles + "LUMRALib.exd");
    EXPECT_TRUE(FindExdBelow(root, kRegistryRoot));
    RegCloseKey(root);
}

}  // namespace
