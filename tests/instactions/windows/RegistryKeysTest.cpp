/*
 * Runs the registry cleaning and reading functions on real keys of the current user and checks
 * which keys survive and which lines reach the tracer. The link tests build a separate tree with
 * MakeUnrelated and lead links into it, so that anything removed through a link would show there.
 * Keys are set up before the TracerProcess starts, and the traced call comes after it. The fixture
 * removes the shared trees around every test, since registry keys outlive the process.
 */
#include "Names.h"
#include "RegistryKeys.h"
#include "TracerProcess.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace instactions;

// cleanupRegistryKeys takes no path, so its tests must build their keys where it looks. The
// fixture deletes this tree, along with whatever the current user had stored in it.
const std::string kProduct = "Software\\Korvath\\Lumora";
const std::string kScratch = "Software\\LumoraTests\\Registry";
// Where the links of the tests lead: a key with subkeys and values that must survive.
const std::string kUnrelated = "Software\\LumoraTests\\Unrelated";
// Lies outside kScratch because a test hands this link to deleteRegistryKey as the starting key,
// not as a subkey met on the way.
const std::string kTopLink = "Software\\LumoraTests\\TopLink";

class RegistryKeysTest : public testing::Test {
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override {
        RemoveKey(HKEY_CURRENT_USER, kProduct);
        RemoveKey(HKEY_CURRENT_USER, kScratch);
        RemoveKey(HKEY_CURRENT_USER, kUnrelated);
        RemoveKey(HKEY_CURRENT_USER, kTopLink);
    }

    // The key c has no subkeys, so RegDeleteKey would accept it at once if a link were followed; a
    // and the top key would first have to be emptied.
    static void MakeUnrelated() {
        SetStringValue(HKEY_CURRENT_USER, kUnrelated, "v", "keep");
        SetStringValue(HKEY_CURRENT_USER, kUnrelated + "\\a\\b", "v", "keep");
        CreateKey(HKEY_CURRENT_USER, kUnrelated + "\\c");
    }
    static void ExpectUnrelatedIntact() {
        EXPECT_EQ(StringValue(HKEY_CURRENT_USER, kUnrelated, "v"), "keep");
        EXPECT_EQ(StringValue(HKEY_CURRENT_USER, kUnrelated + "\\a\\b", "v"), "keep");
        EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, kUnrelated), (std::vector<std::string>{"a", "c"}));
    }
};

TEST_F(RegistryKeysTest, CleanupRemovesAutoLoadToolsAndLmtbKeysInEnumerationOrder) {
    for (const char* name : {"lmtb-a", "lmtb-b", "other", "AutoLoadTools", "LMTB-x", "lmtb-c\\inner"})
        CreateKey(HKEY_CURRENT_USER, kProduct + "\\" + name);
    // AutoLoadTools is deleted by name before the enumeration starts, so its line comes first
    // whatever order the registry lists the rest in.
    std::vector<std::string> expected = {
        "cleanupRegistryKeys: Inside cleanupRegistryKeys\n",
        "cleanupRegistryKeys: Deleted AutoLoadTools registry key\n",
    };
    // RegDeleteKey refuses a key that has subkeys: lmtb-c stays and is reported.
    for (const std::string& name : SubkeyNames(HKEY_CURRENT_USER, kProduct)) {
        // The prefix is compared with case: lmtb-a goes, LMTB-x is kept.
        if (name == "lmtb-a" || name == "lmtb-b")
            expected.push_back("cleanupRegistryKeys: Deleted " + name + " registry key\n");
        else if (name == "lmtb-c")
            expected.push_back(
                "cleanupRegistryKeys: Error deleting lmtb-c registry key: " + ErrorText(ERROR_ACCESS_DENIED) + "\n");
        else if (name != "AutoLoadTools")
            expected.push_back("cleanupRegistryKeys: Keeping key: " + name + "\n");
    }
    // The normal end of the enumeration is traced too, worded as a failure, so this line closes a
    // run that got through the product key.
    expected.push_back("cleanupRegistryKeys: RegEnumKeyEx failed: " + ErrorText(ERROR_NO_MORE_ITEMS) + "\n");

    TracerProcess tracer;
    ASSERT_TRUE(tracer.Running());
    cleanupRegistryKeys();

    EXPECT_EQ(tracer.Lines(), expected);
    std::vector<std::string> left = SubkeyNames(HKEY_CURRENT_USER, kProduct);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"LMTB-x", "lmtb-c", "other"}));
}

TEST_F(RegistryKeysTest, CleanupReportsAMissingAutoLoadToolsKeyAndStopsWithoutAProductKey) {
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
    // Without the product key the function returns right after its first line: no attempt on
    // AutoLoadTools, no enumeration and no trace of the failed open.
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{"cleanupRegistryKeys: Inside cleanupRegistryKeys\n"}));
}

TEST_F(RegistryKeysTest, DeleteRegistryKeyRemovesTheWholeTreeSilently) {
    for (const char* path : {"\\a\\b\\c", "\\a\\d", "\\e"}) CreateKey(HKEY_CURRENT_USER, kScratch + path);
    SetStringValue(HKEY_CURRENT_USER, kScratch + "\\a\\b", "v", "w");
    // A neighbour under the same parent shows that the deletion stops at the given key. It lies
    // outside the trees the fixture clears, so the test removes it itself.
    CreateKey(HKEY_CURRENT_USER, "Software\\LumoraTests\\Sibling");

    TracerProcess tracer;
    EXPECT_TRUE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch));
    EXPECT_EQ(tracer.Lines(), std::vector<std::string>{});
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kScratch));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\LumoraTests\\Sibling"));
    RemoveKey(HKEY_CURRENT_USER, "Software\\LumoraTests\\Sibling");
}

TEST_F(RegistryKeysTest, DeleteRegistryKeyOnAMissingKeyTracesTheOpenAndTheDeleteFailure) {
    TracerProcess tracer;
    EXPECT_FALSE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch));
    // A failed open does not end the function. It still tries the delete, so one missing key gives
    // two lines.
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "deleteRegistryKey: RegOpenKeyEx failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                                  "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                              }));
}

// A name outside the ANSI code page comes back from RegEnumKeyExA as "?",
// which names no key: that subkey cannot be removed and must not be retried forever.
TEST_F(RegistryKeysTest, DeleteRegistryKeyPassesOverASubkeyItCannotRemove) {
    const std::wstring wideKey = L"Software\\LumoraTests\\Registry\\\u4e2d";
    HKEY handle = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, wideKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
        0);
    RegCloseKey(handle);
    CreateKey(HKEY_CURRENT_USER, kScratch + "\\plain\\inner");

    TracerProcess tracer;
    EXPECT_FALSE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch));
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, kScratch).size(), 1u);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kScratch + "\\plain"));
    std::vector<std::string> lines = tracer.Lines();
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared: kScratch still holds the odd subkey, so RegDeleteKey refuses
    // it with ERROR_ACCESS_DENIED.
    EXPECT_EQ(lines.back(), "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_ACCESS_DENIED) + "\n");
}

// The registry changes under the enumeration: the tracer removes the key
// while it receives the first line, so the next enumeration step fails.
TEST_F(RegistryKeysTest, DeleteRegistryKeyTracesAFailedEnumeration) {
    // A subkey that cannot be opened is needed here, since a deletion that succeeds traces nothing
    // and the tracer would never get the line that triggers it.
    CreateWideKey(HKEY_CURRENT_USER, L"Software\\LumoraTests\\Registry\\\u4e2d");
    TracerProcess tracer(kScratch);
    ASSERT_TRUE(tracer.Running());
    EXPECT_FALSE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch));
    // The first line reports the subkey that cannot be opened, and the tracer then removes
    // kScratch. Deleting that subkey and enumerating further both work below a key that is still
    // open but already deleted, hence ERROR_KEY_DELETED; the last delete finds no key of that name
    // any more.
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "deleteRegistryKey: RegOpenKeyEx failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                                  "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_KEY_DELETED) + "\n",
                                  "deleteRegistryKey: RegEnumKeyEx failed: " + ErrorText(ERROR_KEY_DELETED) + "\n",
                                  "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                              }));
}

TEST_F(RegistryKeysTest, DeleteRegistryKeyRemovesALinkItselfNeverWhatItLeadsTo) {
    MakeUnrelated();
    CreateKey(HKEY_CURRENT_USER, kScratch + "\\plain\\inner");
    CreateLinkKey(HKEY_CURRENT_USER, kScratch + "\\link", HKEY_CURRENT_USER, kUnrelated);
    CreateLinkKey(HKEY_CURRENT_USER, kScratch + "\\plain\\deeper-link", HKEY_CURRENT_USER, kUnrelated);
    CreateLinkKey(HKEY_CURRENT_USER, kTopLink, HKEY_CURRENT_USER, kUnrelated);

    TracerProcess tracer;
    EXPECT_TRUE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch));
    EXPECT_TRUE(deleteRegistryKey(HKEY_CURRENT_USER, kTopLink));
    EXPECT_EQ(tracer.Lines(), std::vector<std::string>{});
    // RegDeleteKey refuses a key with subkeys, so kScratch being gone also proves that both links
    // in it were removed.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kScratch));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTopLink));
    ExpectUnrelatedIntact();
}

TEST_F(RegistryKeysTest, DeleteRegistryKeyNeverPassesThroughALink) {
    MakeUnrelated();
    CreateLinkKey(HKEY_CURRENT_USER, kScratch + "\\link", HKEY_CURRENT_USER, kUnrelated);
    // Through the link the path names an existing key, the unrelated key's subkey c.
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, kUnrelated + "\\c"));
    HKEY opened = nullptr;
    // An ordinary open follows the link and succeeds, which shows that the path would reach c and
    // that the refusal below comes from the link rule.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (kScratch + "\\link\\c").c_str(), 0, KEY_READ, &opened), 0);
    RegCloseKey(opened);

    EXPECT_EQ(OpenKeyWithoutLinks(HKEY_CURRENT_USER, kScratch + "\\link\\c", KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    // Before the call this variable still held the value of a closed handle; null shows that a
    // failed open clears it, so a caller can test the handle alone.
    EXPECT_EQ(opened, nullptr);
    TracerProcess tracer;
    EXPECT_FALSE(deleteRegistryKey(HKEY_CURRENT_USER, kScratch + "\\link\\c"));
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "deleteRegistryKey: RegOpenKeyEx failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                                  "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n",
                              }));
    ExpectUnrelatedIntact();
}

TEST_F(RegistryKeysTest, OpenKeyWithoutLinksOpensALinkItself) {
    MakeUnrelated();
    CreateLinkKey(HKEY_CURRENT_USER, kScratch + "\\link", HKEY_CURRENT_USER, kUnrelated);
    CreateKey(HKEY_CURRENT_USER, kScratch + "\\plain");
    struct Case {
        std::string path;
        LSTATUS status;
        bool link;
    };
    // An empty path component, from a doubled or a closing backslash, is refused with
    // ERROR_INVALID_PARAMETER, which sets it apart from a key that is merely missing.
    const Case cases[] = {
        {kScratch + "\\link", ERROR_SUCCESS, true},
        {kScratch + "\\plain", ERROR_SUCCESS, false},
        {kUnrelated, ERROR_SUCCESS, false},
        {kScratch + "\\missing", ERROR_FILE_NOT_FOUND, false},
        {kScratch + "\\\\plain", ERROR_INVALID_PARAMETER, false},
        {kScratch + "\\", ERROR_INVALID_PARAMETER, false},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(OpenKeyWithoutLinks(HKEY_CURRENT_USER, c.path, KEY_READ, &key), c.status) << c.path;
        if (key) {
            EXPECT_EQ(IsLinkKey(key), c.link) << c.path;
            // The start value 99 makes a query that fills in nothing fail the check. A link itself
            // has 0 subkeys, while its target kUnrelated has 2, a and c, so 0 proves the link was
            // not followed.
            DWORD subkeys = 99;
            RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
            if (c.link) {
                EXPECT_EQ(subkeys, 0u) << c.path;
            }
            RegCloseKey(key);
        }
    }
}

TEST_F(RegistryKeysTest, CleanupRemovesLinkKeysThemselves) {
    MakeUnrelated();
    CreateLinkKey(HKEY_CURRENT_USER, kProduct + "\\lmtb-x", HKEY_CURRENT_USER, kUnrelated);
    // This link leads to c, which has no subkeys and could be deleted if the link were followed.
    // The link lmtb-x leads to a key with subkeys, where following it would end in a refusal
    // instead.
    CreateLinkKey(HKEY_CURRENT_USER, kProduct + "\\AutoLoadTools", HKEY_CURRENT_USER, kUnrelated + "\\c");
    CreateLinkKey(HKEY_CURRENT_USER, kProduct + "\\other", HKEY_CURRENT_USER, kUnrelated);

    TracerProcess tracer;
    cleanupRegistryKeys();
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "cleanupRegistryKeys: Inside cleanupRegistryKeys\n",
                                  "cleanupRegistryKeys: Deleted AutoLoadTools registry key\n",
                                  "cleanupRegistryKeys: Deleted lmtb-x registry key\n",
                                  "cleanupRegistryKeys: Keeping key: other\n",
                                  "cleanupRegistryKeys: RegEnumKeyEx failed: " + ErrorText(ERROR_NO_MORE_ITEMS) + "\n",
                              }));
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, kProduct), std::vector<std::string>{"other"});
    ExpectUnrelatedIntact();
}

// A product key that is itself a link: nothing is looked up below it.
TEST_F(RegistryKeysTest, CleanupDoesNotLookBelowALinkedProductKey) {
    MakeUnrelated();
    // The target gets the very names cleanup removes, so a cleanup that went through the link
    // would leave gaps in the list checked at the end.
    CreateKey(HKEY_CURRENT_USER, kUnrelated + "\\AutoLoadTools");
    CreateKey(HKEY_CURRENT_USER, kUnrelated + "\\lmtb-a");
    CreateLinkKey(HKEY_CURRENT_USER, kProduct, HKEY_CURRENT_USER, kUnrelated);

    TracerProcess tracer;
    cleanupRegistryKeys();
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{"cleanupRegistryKeys: Inside cleanupRegistryKeys\n"}));
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, kUnrelated),
              (std::vector<std::string>{"a", "AutoLoadTools", "c", "lmtb-a"}));
}

TEST_F(RegistryKeysTest, DeleteRegistryKeyNeverRemovesTheRootForAnEmptyName) {
    CreateKey(HKEY_CURRENT_USER, kScratch + "\\a");
    HKEY scratch = nullptr;
    // For the registry functions an empty name stands for the root handle itself. The root is
    // therefore a scratch key, not HKEY_CURRENT_USER, so a wrong deletion would hit only test
    // keys.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScratch.c_str(), 0, KEY_ALL_ACCESS, &scratch), 0);
    EXPECT_FALSE(deleteRegistryKey(scratch, ""));
    RegCloseKey(scratch);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kScratch + "\\a"));
}

TEST_F(RegistryKeysTest, ReadRegistryStringGivesOnlyStringValues) {
    SetStringValue(HKEY_CURRENT_USER, kScratch, "text", "C:\\Apps");
    SetStringValue(HKEY_CURRENT_USER, kScratch, "expand", "%TEMP%", REG_EXPAND_SZ);
    SetStringValue(HKEY_CURRENT_USER, kScratch, "long", std::string(300, 'a'));
    // 259 characters and the terminating zero make 260, the largest string that fits the buffer;
    // the one of 300 does not.
    SetStringValue(HKEY_CURRENT_USER, kScratch, "longest", std::string(259, 'b'));
    // 260 characters stored without a terminating zero fill the whole buffer.
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScratch.c_str(), 0, KEY_ALL_ACCESS, &handle), 0);
    const std::string filling(260, 'c');
    EXPECT_EQ(RegSetValueExA(handle, "filling", 0, REG_SZ, reinterpret_cast<const BYTE*>(filling.data()), 260), 0);
    RegCloseKey(handle);
    // What does not fit or has no terminator comes back as an empty string, not cut short, and an
    // expandable string is not accepted as text.
    const std::pair<const char*, std::string> cases[] = {
        {"text", "C:\\Apps"}, {"expand", ""},  {"long", ""}, {"longest", std::string(259, 'b')},
        {"filling", ""},      {"missing", ""},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kScratch.c_str(), name), value) << name;
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\LumoraTests\\Missing", "text"), "");
}

}  // namespace
