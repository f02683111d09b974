#include "Names.h"
#include "RegistryKeys.h"
#include "TracerProcess.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace instactions;

const std::string kProduct = "Software\\Korvath\\Lumora";
const std::string kScratch = "Software\\LumoraTests\\Registry";

class RegistryKeysTest : public testing::Test {
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override
    {
        RemoveKey(HKEY_CURRENT_USER, kProduct);
        RemoveKey(HKEY_CURRENT_USER, kScratch);
    }
};

TEST_F(RegistryKeysTest, CleanupRemovesAutoLoadToolsAndLmtbKeysInEnumerationOrder)
{
    for (const char* name : {"lmtb-a", "lmtb-b", "other", "AutoLoadTools", "LMTB-x", "lmtb-c\\inner"})
        CreateKey(HKEY_CURRENT_USER, kProduct + "\\" + name);
    std::vector<std::string> expected = {
        "cleanupRegistryKeys: Inside cleanupRegistryKeys\n",
        "cleanupRegistryKeys: Deleted AutoLoadTools registry key\n",
    };
    // RegDeleteKey refuses a key that has subkeys: lmtb-c stays and is reported.
    for (const std::string& name : SubkeyNames(HKEY_CURRENT_USER, kProduct)) {
        if (name == "lmtb-a" || name == "lmtb-b")
            expected.push_back("cleanupRegistryKeys: Deleted " + name + " registry key\n");
        else if (name == "lmtb-c")
            expected.push_back("cleanupRegistryKeys: Error deleting lmtb-c registry key: " +
                               ErrorText(ERROR_ACCESS_DENIED) + "\n");
        else if (name != "AutoLoadTools")
            expected.push_back("cleanupRegistryKeys: Keeping key: " + name + "\n");
    }
    expected.push_back("cleanupRegistryKeys: RegEnumKeyEx failed: " + ErrorText(ERROR_NO_MORE_ITEMS) + "\n");

    TracerProcess tracer;
    ASSERT_TRUE(tracer.Running());
    cleanupRegistryKeys();

    EXPECT_EQ(tracer.Lines(), expected);
    std::vector<std::string> left = SubkeyNames(HKEY_CURRENT_USER, kProduct);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"LMTB-x", "lmtb-c", "other"}));
}

TEST_F(RegistryKeysTest, CleanupReportsAMissingAutoLoadToolsKeyAndStopsWithoutAProductKey)
{
    CreateKey(HKEY_CURRENT_USER, kProduct);
    {
        TracerProcess tracer;
        cleanupRegistryKeys();
        EXPECT_EQ(tracer.Lines(),
                  (std::vector<std::string>{
                      "cleanupRegistryKeys: Inside cleanupRegistryKeys\n",
                      "cleanupRegistryKeys: Error deleting AutoLoadTools registry key: " +
                          ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                      "cleanupRegistryKeys: RegEnumKeyEx failed: " + ErrorText(ERROR_NO_MORE_ITEMS) + "\n",
                  }));
    }
    RemoveKey(HKEY_CURRENT_USER, kProduct);
    TracerProcess tracer;
    cleanupRegistryKeys();
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{"cleanupRegistryKeys: Inside cleanupRegistryKeys\n"}));
}

TEST_F(RegistryKeysTest, DeleteRegistryKeyRemovesTheWholeTreeSilently)
{
    for (const char* path : {"\\a\\b\\c", "\\a\\d", "\\e"})
        CreateKey(HKEY_CURRENT_USER, kScratch + path);
    SetStringValue(HKEY_CURRENT_USER, kScratch + "\\a\\b", "v", "w");
    CreateKey(HKEY_CURRENT_USER, "Software\\LumoraTests\\Sibling");

    TracerProcess tracer;
    EXPECT_TRUE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch));
    EXPECT_EQ(tracer.Lines(), std::vector<std::string>{});
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kScratch));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\LumoraTests\\Sibling"));
    RemoveKey(HKEY_CURRENT_USER, "Software\\LumoraTests\\Sibling");
}

TEST_F(RegistryKeysTest, DeleteRegistryKeyOnAMissingKeyTracesTheOpenAndTheDeleteFailure)
{
    TracerProcess tracer;
    EXPECT_FALSE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch));
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "deleteRegistryKey: RegOpenKeyEx failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                                  "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                              }));
}

// A name outside the ANSI code page comes back from RegEnumKeyExA as "?",
// which names no key: that subkey cannot be removed and must not be retried forever.
TEST_F(RegistryKeysTest, DeleteRegistryKeyPassesOverASubkeyItCannotRemove)
{
    const std::wstring wideKey = L"Software\\LumoraTests\\Registry\\\u4e2d";
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wideKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                              nullptr),
              0);
    RegCloseKey(handle);
    CreateKey(HKEY_CURRENT_USER, kScratch + "\\plain\\inner");

    TracerProcess tracer;
    EXPECT_FALSE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch));
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, kScratch).size(), 1u);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kScratch + "\\plain"));
    std::vector<std::string> lines = tracer.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_ACCESS_DENIED) + "\n");
}

TEST_F(RegistryKeysTest, DeleteRegistryKeyNeverRemovesTheRootForAnEmptyName)
{
    CreateKey(HKEY_CURRENT_USER, kScratch + "\\a");
    HKEY scratch = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScratch.c_str(), 0, KEY_ALL_ACCESS, &scratch), 0);
    EXPECT_FALSE(deleteRegistryKey(scratch, ""));
    RegCloseKey(scratch);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kScratch + "\\a"));
}

TEST_F(RegistryKeysTest, ReadRegistryStringGivesOnlyStringValues)
{
    SetStringValue(HKEY_CURRENT_USER, kScratch, "text", "C:\\Apps");
    SetStringValue(HKEY_CURRENT_USER, kScratch, "expand", "%TEMP%", REG_EXPAND_SZ);
    SetStringValue(HKEY_CURRENT_USER, kScratch, "long", std::string(300, 'a'));
    SetStringValue(HKEY_CURRENT_USER, kScratch, "longest", std::string(259, 'b'));
    const std::pair<const char*, std::string> cases[] = {
        {"text", "C:\\Apps"}, {"expand", ""}, {"long", ""}, {"longest", std::string(259, 'b')}, {"missing", ""},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kScratch.c_str(), name), value) << name;
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\LumoraTests\\Missing", "text"), "");
}

}  // namespace
