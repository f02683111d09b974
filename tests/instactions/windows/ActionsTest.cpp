// The three exports of the DLL, loaded as the installer loads them.
#include "TracerProcess.h"
#include "WinTestSupport.h"

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Action = UINT(__stdcall*)(MSIHANDLE);

// The order matters: it is the order in which PreSetup removes the keys, and the tests pick single
// keys by index. Index 0 is the one whose subkeys are also sorted into deleted and kept ones
// first.
const char* const kSettingsKeys[] = {
    "Software\\Korvath\\Lumora", "Software\\Korvath\\Quillon", "Software\\Korvath\\Brantel",
    "Software\\Korvath\\Osmira", "Software\\Korvath\\Kelvane", "Software\\Korvath\\Halvorn",
};
// Ends with a backslash so that file names can be appended directly, and so that it equals the
// folder the DLL derives from the path value.
const std::string kApp = "C:\\lumora-tests\\app\\";
const std::string kTypeLib = "Software\\Classes\\TypeLib\\{5A3C1E0B-7D44-4C1A-9E21-0B6F2D8A9C17}";
const std::string kExdFile = "C:\\lumora-tests\\cache\\LUMRALib.exd";
// Where the registry links of the tests lead: a key with subkeys and values that must survive.
const std::string kUnrelated = "Software\\LumoraTests\\Unrelated";

// Loads the DLL once for all tests of the suite and gives each test a clean registry and file
// system. The keys are the very ones the DLL works on, so a run removes whatever they held before,
// and writing below HKEY_LOCAL_MACHINE needs the rights to do so.
class ActionsTest : public testing::Test {
protected:
    static Action Export(const char* name) {
        // Through void* as the type of an export is only known by agreement.
        return reinterpret_cast<Action>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
    }
    static void SetUpTestSuite() {
        dll_ = LoadLibraryA((ProgramFolder() + "instactions.dll").c_str());
        // Without the DLL the three pointers stay null, and the check in SetUp reports that for
        // each test instead of a call through a null pointer.
        if (!dll_) return;
        preSetup_ = Export("PreSetup");
        cleanup_ = Export("Cleanup");
        getAppFolderJava_ = Export("GetAppFolderJava");
    }
    static void TearDownTestSuite() {
        if (dll_) FreeLibrary(dll_);
    }
    void SetUp() override {
        ASSERT_TRUE(preSetup_ && cleanup_ && getAppFolderJava_);
        // Clears what an interrupted run may have left behind. The call is virtual, so in a
        // derived fixture it reaches that fixture's TearDown before its own SetUp has gone on.
        TearDown();
    }
    void TearDown() override {
        for (const char* key : kSettingsKeys) RemoveKey(HKEY_CURRENT_USER, key);
        RemoveKey(HKEY_CURRENT_USER, kUnrelated);
        RemoveKey(HKEY_LOCAL_MACHINE, kViewerAppPaths);
        RemoveKey(HKEY_LOCAL_MACHINE, kTypeLib);
        RemoveTree("C:\\lumora-tests\\app");
        RemoveTree("C:\\lumora-tests\\cache");
    }

    // Gives all six products a nested settings key, and the first one also a subkey for each
    // outcome of the key cleanup: a prefixed name, AutoLoadTools and one to keep. Of the files,
    // keep.txt is the one that PreSetup must leave.
    static void MakeSettingsAndFolder() {
        for (const char* key : kSettingsKeys)
            SetStringValue(HKEY_CURRENT_USER, std::string(key) + "\\Settings\\Window", "Left", "10");
        for (const char* name : {"lmtb-a", "AutoLoadTools", "other"})
            CreateKey(HKEY_CURRENT_USER, std::string(kSettingsKeys[0]) + "\\" + name);
        for (const char* file :
             {"lumra.log", "keep.txt", "codebase\\lib\\viewer.jar", "codebase\\a.txt", "installer\\setup.ini"})
            WriteFile(kApp + file);
    }
    static void ExpectSettingsGone() {
        for (const char* key : kSettingsKeys) EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key)) << key;
    }

    static HMODULE dll_;
    static Action preSetup_;
    static Action cleanup_;
    static Action getAppFolderJava_;
};

HMODULE ActionsTest::dll_ = nullptr;
Action ActionsTest::preSetup_ = nullptr;
Action ActionsTest::cleanup_ = nullptr;
Action ActionsTest::getAppFolderJava_ = nullptr;

// Gives the number of lines when the line is not found, so callers compare the result with
// lines.size() before they use it as an index.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST_F(ActionsTest, PreSetupRemovesTheSettingsTheLogAndTwoFolders) {
    // The work must be the same whether or not anything is there to receive the trace lines.
    for (bool withTracer : {true, false}) {
        SCOPED_TRACE(withTracer ? "with tracer" : "without tracer");
        MakeSettingsAndFolder();
        // Only the part before the semicolon counts; the DLL adds the closing backslash, which
        // gives kApp.
        SetStringValue(HKEY_LOCAL_MACHINE, kViewerAppPaths, "Path", "C:\\lumora-tests\\app;C:\\Other");
        std::optional<TracerProcess> tracer;
        if (withTracer) tracer.emplace();

        EXPECT_EQ(preSetup_(0), 0u);
        ExpectSettingsGone();
        EXPECT_TRUE(Exists(kApp + "keep.txt"));
        for (const char* gone : {"lumra.log", "codebase", "installer"}) EXPECT_FALSE(Exists(kApp + gone)) << gone;
        if (!tracer) continue;
        std::vector<std::string> lines = tracer->Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "PreSetup: Inside PreSetup...\n");
        EXPECT_EQ(lines[1], "cleanupRegistryKeys: Inside cleanupRegistryKeys\n");
        std::size_t codebase = IndexOf(lines, "Cleanup: deleteDirectory " + kApp + "codebase\\\n");
        std::size_t installer = IndexOf(lines, "Cleanup: deleteDirectory " + kApp + "installer\\\n");
        // These two checks guard the indexing below. If the installer line were missing, its index
        // would be lines.size() and the first check would fail; a missing codebase line would then
        // fail the second, as its index could not be below the other.
        ASSERT_LT(installer + 1, lines.size());
        ASSERT_LT(codebase, installer);
        EXPECT_EQ(lines[codebase + 1], "deleteDirectory: About to remove directory: " + kApp + "codebase\\\n");
        EXPECT_EQ(lines[installer + 1], "deleteDirectory: About to remove directory: " + kApp + "installer\\\n");
    }
}

// Each of the six keys is left in a state of its own so that the failure
// lines it traces show when it was handled: a successful removal is silent.
TEST_F(ActionsTest, PreSetupCleansUpThenRemovesTheSixKeysInOrderThenTheFolders) {
    const std::string product = kSettingsKeys[0];
    for (const char* name : {"lmtb-a", "AutoLoadTools", "other"}) CreateKey(HKEY_CURRENT_USER, product + "\\" + name);
    // A subkey whose name the ANSI code page shows as "?" cannot be opened or
    // removed by its ANSI name, so its parent stays as well.
    CreateWideKey(HKEY_CURRENT_USER, L"Software\\Korvath\\Brantel\\\u4e2d");
    CreateKey(HKEY_CURRENT_USER, std::string(kSettingsKeys[3]) + "\\Settings");
    CreateWideKey(HKEY_CURRENT_USER, L"Software\\Korvath\\Halvorn\\\u4e2d");
    CreateWideKey(HKEY_CURRENT_USER, L"Software\\Korvath\\Halvorn\\\u4e2e");
    WriteFile(kApp + "codebase\\a.txt");
    WriteFile(kApp + "installer\\setup.ini");
    SetStringValue(HKEY_LOCAL_MACHINE, kViewerAppPaths, "Path", "C:\\lumora-tests\\app");

    // Removing a missing key leaves two lines, one for the failed open and one for the failed
    // delete. The same pair appears for a subkey that cannot be reached by its ANSI name.
    const std::string openMissing = "deleteRegistryKey: RegOpenKeyEx failed: " + ErrorText(ERROR_FILE_NOT_FOUND) + "\n";
    const std::string deleteMissing = "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_FILE_NOT_FOUND) +
                                      "\n";
    // RegDeleteKey refuses a key that still has subkeys, so this line follows the pairs of the
    // subkeys that stayed.
    const std::string deleteRefused = "deleteRegistryKey: RegDeleteKey failed: " + ErrorText(ERROR_ACCESS_DENIED) +
                                      "\n";
    // The whole trace is compared, line by line and in order. A missing key gives two lines, a key
    // with one unreachable subkey 2 + 1 = 3, and one with two of them 2 + 2 + 1 = 5; a removed key
    // gives none. The RegEnumKeyEx line is no fault: running out of items is how the enumeration
    // ends.
    const std::vector<std::string> expected = {
        "PreSetup: Inside PreSetup...\n",
        "cleanupRegistryKeys: Inside cleanupRegistryKeys\n",
        "cleanupRegistryKeys: Deleted AutoLoadTools registry key\n",
        "cleanupRegistryKeys: Deleted lmtb-a registry key\n",
        "cleanupRegistryKeys: Keeping key: other\n",
        "cleanupRegistryKeys: RegEnumKeyEx failed: " + ErrorText(ERROR_NO_MORE_ITEMS) + "\n",
        // Lumora: removed; Quillon: missing.
        openMissing,
        deleteMissing,
        // Brantel: one subkey it cannot remove.
        openMissing,
        deleteMissing,
        deleteRefused,
        // Osmira: removed; Kelvane: missing.
        openMissing,
        deleteMissing,
        // Halvorn: two subkeys it cannot remove.
        openMissing,
        deleteMissing,
        openMissing,
        deleteMissing,
        deleteRefused,
        "Cleanup: deleteDirectory " + kApp + "codebase\\\n",
        "deleteDirectory: About to remove directory: " + kApp + "codebase\\\n",
        "deleteDirectory: DeleteFile " + kApp + "codebase\\a.txt\n",
        "Cleanup: deleteDirectory " + kApp + "installer\\\n",
        "deleteDirectory: About to remove directory: " + kApp + "installer\\\n",
        "deleteDirectory: DeleteFile " + kApp + "installer\\setup.ini\n",
    };

    // The tracer has to be running before the action starts, or the first lines would be lost to
    // the comparison.
    TracerProcess tracer;
    ASSERT_TRUE(tracer.Running());
    EXPECT_EQ(preSetup_(0), 0u);
    EXPECT_EQ(tracer.Lines(), expected);
    // Comparing the pointers is enough here, as key is taken from the same array. Only the two
    // keys with unreachable subkeys may be left.
    for (const char* key : kSettingsKeys)
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, key), key == kSettingsKeys[2] || key == kSettingsKeys[5]) << key;
}

TEST_F(ActionsTest, PreSetupRemovesRegistryLinksNeverWhatTheyLeadTo) {
    // The target gets a value of its own, a nested value and an empty subkey, so that a removal
    // that followed a link would show at whichever level it began.
    SetStringValue(HKEY_CURRENT_USER, kUnrelated, "v", "keep");
    SetStringValue(HKEY_CURRENT_USER, kUnrelated + "\\a\\b", "v", "keep");
    CreateKey(HKEY_CURRENT_USER, kUnrelated + "\\c");
    MakeSettingsAndFolder();
    const std::string product = kSettingsKeys[0];
    // Under the product key: one that the key cleanup removes, one that it keeps.
    CreateLinkKey(HKEY_CURRENT_USER, product + "\\lmtb-x", HKEY_CURRENT_USER, kUnrelated);
    CreateLinkKey(HKEY_CURRENT_USER, product + "\\profile", HKEY_CURRENT_USER, kUnrelated);
    // Under a sibling product's key, deeper down, and a sibling key that is a link.
    CreateLinkKey(HKEY_CURRENT_USER, std::string(kSettingsKeys[1]) + "\\Settings\\recent", HKEY_CURRENT_USER,
                  kUnrelated);
    // MakeSettingsAndFolder has already made an ordinary key of this name, which must go before a
    // link can take its place.
    RemoveKey(HKEY_CURRENT_USER, kSettingsKeys[5]);
    CreateLinkKey(HKEY_CURRENT_USER, kSettingsKeys[5], HKEY_CURRENT_USER, kUnrelated);

    TracerProcess tracer;
    EXPECT_EQ(preSetup_(0), 0u);
    // Even the link named profile is gone by now: the key cleanup keeps it, but the removal of the
    // whole product key that follows does not.
    ExpectSettingsGone();
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, kUnrelated, "v"), "keep");
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, kUnrelated + "\\a\\b", "v"), "keep");
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, kUnrelated), (std::vector<std::string>{"a", "c"}));
    std::vector<std::string> lines = tracer.Lines();
    // Any index other than lines.size() means that the line was traced.
    EXPECT_NE(IndexOf(lines, "cleanupRegistryKeys: Deleted lmtb-x registry key\n"), lines.size());
    EXPECT_NE(IndexOf(lines, "cleanupRegistryKeys: Keeping key: profile\n"), lines.size());
    // Removals that succeed are silent, so no line with this prefix may appear: each link went at
    // the first try.
    for (const std::string& line : lines) EXPECT_EQ(line.find("deleteRegistryKey:"), std::string::npos) << line;
}

// SetUp has removed the App Paths entry, so the DLL has no folder to work in. The settings keys do
// not depend on it and are removed all the same.
TEST_F(ActionsTest, PreSetupWithoutAnAppPathsEntryTouchesNoFile) {
    MakeSettingsAndFolder();
    EXPECT_EQ(preSetup_(0), 0u);
    ExpectSettingsGone();
    for (const char* kept : {"lumra.log", "keep.txt", "codebase\\lib\\viewer.jar", "installer\\setup.ini"})
        EXPECT_TRUE(Exists(kApp + kept)) << kept;
}

TEST_F(ActionsTest, CleanupRemovesARegistrationOfTheExdFileAndTheFile) {
    // The null name sets the key's default value, which is where a type library registration keeps
    // the path of its file.
    SetStringValue(HKEY_LOCAL_MACHINE, kTypeLib + "\\1.0\\0\\win64", nullptr, kExdFile);
    WriteFile(kExdFile);
    TracerProcess tracer;
    EXPECT_EQ(cleanup_(0), 0u);
    // The path was found three levels further down, but the whole key of the library goes, and the
    // TypeLib key above it stays for the others.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kTypeLib));
    EXPECT_FALSE(Exists(kExdFile));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\TypeLib"));
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "Cleanup: Inside Cleanup...\n",
                                  "Cleanup: hasExd found a key: " + kTypeLib + "\\1.0\\0\\win64\n",
                              }));
}

// A package handle as the installer gives it to an action.
class PackageTest : public ActionsTest {
protected:
    void SetUp() override {
        // This must come first: the base SetUp calls the virtual TearDown, which lands in the one
        // below. At that point package_ is still 0, so no handle is closed; a package opened
        // earlier would be lost again here.
        ActionsTest::SetUp();
        // Keeps the installer from showing any window while the package is opened and used.
        MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
        std::wstring path;
        for (char c : ProgramFolder() + "ActionsTest.msi") path += static_cast<wchar_t>(c);
        ASSERT_EQ(MsiOpenPackageW(path.c_str(), &package_), 0u);
    }
    void TearDown() override {
        if (package_) MsiCloseHandle(package_);
        ActionsTest::TearDown();
    }
    std::wstring Property(const wchar_t* name) const {
        // The size goes in as the capacity of the buffer in characters. Values longer than this
        // are read by the test that sets them, with a buffer of its own.
        wchar_t value[4096] = {};
        DWORD size = 4096;
        EXPECT_EQ(MsiGetPropertyW(package_, name, value, &size), 0u);
        return value;
    }
    MSIHANDLE package_ = 0;
};

TEST_F(PackageTest, GetAppFolderJavaStoresTheEscapedFolder) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Program Files\\Viewer\\", L"/C:\\/Program /Files\\/Viewer\\"},
        {L"c:\\caf\u00e9\\", L"c:\\caf/u00e9\\"},
        {L"c:\\\u4e2d\\", L"c:\\/u4e2d\\"},
        {L"c:/apps/v2\\", L"c://apps//v2\\"},
    };
    for (const auto& [folder, escaped] : cases) {
        ASSERT_EQ(MsiSetPropertyW(package_, L"APPLICATIONFOLDER", folder.c_str()), 0u);
        // The package handle stands in for the session handle of a running installation: the
        // action reads one property through it and stores the other.
        EXPECT_EQ(getAppFolderJava_(package_), 0u);
        EXPECT_EQ(Property(L"APPLICATIONFOLDER_JAVA"), escaped);
    }
}

TEST_F(PackageTest, GetAppFolderJavaReadsALongFolderInASecondTry) {
    // 3 + 297 = 300 characters, too many for the first read, as the "More data" line of the trace
    // shows. The name has no capitals, slashes or characters beyond ASCII, so escaping leaves it
    // unchanged and the result can be compared with the input.
    const std::string folder = "c:\\" + std::string(297, 'a');
    ASSERT_EQ(MsiSetPropertyW(package_, L"APPLICATIONFOLDER", std::wstring(folder.begin(), folder.end()).c_str()), 0u);
    TracerProcess tracer;
    EXPECT_EQ(getAppFolderJava_(package_), 0u);
    EXPECT_EQ(Property(L"APPLICATIONFOLDER_JAVA"), std::wstring(folder.begin(), folder.end()));
    EXPECT_EQ(tracer.Lines(),
              (std::vector<std::string>{
                  "GetAppFolderJava: Starting the GetAppFolderJava routine\n",
                  "GetAppFolderJava: More data - Got ret: 0, size: 300 and APP_FOLDER: " + folder + "\n",
                  "GetAppFolderJava: Got ret: 0, size: 300 and APP_FOLDER: " + folder + "\n",
                  "GetAppFolderJava: Got path: " + folder + "\n",
              }));
}

TEST_F(PackageTest, GetAppFolderJavaFailsOnAnEmptyFolderAndLeavesThePropertyAlone) {
    ASSERT_EQ(MsiSetPropertyW(package_, L"APPLICATIONFOLDER", L""), 0u);
    // A known value put there first shows whether the action wrote to the property at all.
    ASSERT_EQ(MsiSetPropertyW(package_, L"APPLICATIONFOLDER_JAVA", L"untouched"), 0u);
    TracerProcess tracer;
    // 1627 is ERROR_FUNCTION_FAILED. The read itself succeeds with 0, as the trace shows; it is
    // the length of 0 that makes the action fail.
    EXPECT_EQ(getAppFolderJava_(package_), 1627u);
    EXPECT_EQ(Property(L"APPLICATIONFOLDER_JAVA"), L"untouched");
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "GetAppFolderJava: Starting the GetAppFolderJava routine\n",
                                  "GetAppFolderJava: Got ret: 0, size: 0 and APP_FOLDER: \n",
                                  "GetAppFolderJava: Oops! That did not quite work. ret: 0\n",
                              }));
}

TEST_F(PackageTest, GetAppFolderJavaRefusesAFolderOf32767Characters) {
    ASSERT_EQ(MsiSetPropertyW(package_, L"APPLICATIONFOLDER_JAVA", L"untouched"), 0u);
    // One character past the longest folder accepted. The second read still ends with 234,
    // ERROR_MORE_DATA, and the action gives up without a further try.
    const std::wstring refused(32767, L'a');
    ASSERT_EQ(MsiSetPropertyW(package_, L"APPLICATIONFOLDER", refused.c_str()), 0u);
    {
        TracerProcess tracer;
        EXPECT_EQ(getAppFolderJava_(package_), 1627u);
        EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                      "GetAppFolderJava: Starting the GetAppFolderJava routine\n",
                                      "GetAppFolderJava: Oops! That did not quite work. ret: 234\n",
                                  }));
    }
    EXPECT_EQ(Property(L"APPLICATIONFOLDER_JAVA"), L"untouched");

    // The longest folder that is accepted, again made of characters that need no escaping, so that
    // the result has the same length.
    const std::wstring longest(32766, L'a');
    ASSERT_EQ(MsiSetPropertyW(package_, L"APPLICATIONFOLDER", longest.c_str()), 0u);
    EXPECT_EQ(getAppFolderJava_(package_), 0u);
    wchar_t value[32768] = {};
    DWORD size = 32768;
    EXPECT_EQ(MsiGetPropertyW(package_, L"APPLICATIONFOLDER_JAVA", value, &size), 0u);
    // After the call size holds the length without the closing zero, so both the length and the
    // text are compared.
    EXPECT_EQ(std::wstring(value, size), longest);
}

TEST_F(PackageTest, GetAppFolderJavaFailsOnAHandleThatIsNoInstallation) {
    // A record is a valid installer handle, but it has no properties to read.
    MSIHANDLE record = MsiCreateRecord(1);
    // What the installer answers on this handle, as the action sees it.
    wchar_t value[260] = {};
    // Makes the same call as the action so that the expected trace can be built from the real
    // answer. The numbers for ret and size are the installer's own and are not fixed in the test.
    DWORD size = 260;
    int ret = static_cast<int>(MsiGetPropertyW(record, L"APPLICATIONFOLDER", value, &size));
    // If this read succeeded, the handle would not bring about the failure that the rest of the
    // test is about.
    ASSERT_NE(ret, 0);
    TracerProcess tracer;
    EXPECT_EQ(getAppFolderJava_(record), 1627u);
    EXPECT_EQ(tracer.Lines(), (std::vector<std::string>{
                                  "GetAppFolderJava: Starting the GetAppFolderJava routine\n",
                                  "GetAppFolderJava: Got ret: " + std::to_string(ret) +
                                      ", size: " + std::to_string(size) + " and APP_FOLDER: \n",
                                  "GetAppFolderJava: Oops! That did not quite work. ret: " + std::to_string(ret) + "\n",
                              }));
    MsiCloseHandle(record);
}

}  // namespace
