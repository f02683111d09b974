// Sets up and checks the machine state around the end-to-end install:
//   msi_state prepare | check | clean
// "check" prints each difference from what the three actions leave and fails if there is one.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The first entry also serves as the base of the extra subkeys that Prepare creates.
const char* const kSettingsKeys[] = {
    "Software\\Korvath\\Lumora", "Software\\Korvath\\Quillon", "Software\\Korvath\\Brantel",
    "Software\\Korvath\\Osmira", "Software\\Korvath\\Kelvane", "Software\\Korvath\\Halvorn",
};
const char* const kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\lumora.exe";
const std::string kRoot = "C:\\lumora-e2e\\";
const std::string kApp = kRoot + "app\\";
// Two registrations whose ids differ only in the last digit: this one must be gone after the
// install, the next one must remain.
const std::string kStale = "Software\\Classes\\TypeLib\\{0E9D47A2-3B1C-4F6E-8D5A-71C2B9E4F038}";
const std::string kOther = "Software\\Classes\\TypeLib\\{0E9D47A2-3B1C-4F6E-8D5A-71C2B9E4F039}";

// Counted by Expect and turned into the exit code by main.
int failures = 0;

bool SetValue(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) != 0) return false;
    // A null name sets the key's default value, which is how the type library paths are stored.
    bool ok = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)) == 0;
    RegCloseKey(handle);
    return ok;
}

bool KeyExists(HKEY root, const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != 0) return false;
    RegCloseKey(handle);
    return true;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WriteFile(const std::string& path) {
    // Creates each folder on the way, starting after "C:\"; errors for folders that exist are
    // ignored.
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// The folder must end in a backslash, because the entry names are appended to it directly; the
// recursive call adds one.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + "\\");
            else
                DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(search, &entry));
        // The search has to be closed before the folder can be removed.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// A mismatch is printed and counted but does not stop the run, so one check shows all differences.
void Expect(bool condition, const std::string& what) {
    if (!condition) {
        std::printf("not as expected: %s\n", what.c_str());
        ++failures;
    }
}

void Clean() {
    // Results are ignored, since on a fresh machine or after the install the keys may be missing.
    // Only the listed keys go; their common parent key stays.
    for (const char* key : kSettingsKeys) RegDeleteTreeA(HKEY_CURRENT_USER, key), RegDeleteKeyA(HKEY_CURRENT_USER, key);
    for (const std::string& key : {std::string(kAppPaths), kStale, kOther})
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str()), RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    RemoveTree(kRoot);
}

void Prepare() {
    // Starting from a clean state keeps leftovers of an earlier run from affecting the check.
    Clean();
    // The &= below still makes each call after one has failed, so a single failure does not cut
    // the set-up short.
    bool ok = true;
    // The value sits in a subkey, so the settings key can only disappear if its subtree is removed
    // with it.
    for (const char* key : kSettingsKeys)
        ok &= SetValue(HKEY_CURRENT_USER, std::string(key) + "\\Settings", "Left", "10");
    for (const char* sub : {"\\lmtb-a", "\\AutoLoadTools", "\\other"})
        ok &= SetValue(HKEY_CURRENT_USER, std::string(kSettingsKeys[0]) + sub, "v", "1");
    // The value lists two folders separated by a semicolon; the first is kApp without its final
    // backslash.
    ok &= SetValue(HKEY_LOCAL_MACHINE, kAppPaths, "Path", "C:\\lumora-e2e\\app;C:\\Other");
    // All but keep.txt are expected to be gone after the install. The nested paths also create the
    // codebase and installer folders.
    for (const char* file : {"lumra.log", "keep.txt", "codebase\\lib\\viewer.jar", "installer\\setup.ini"})
        ok &= WriteFile(kApp + file);
    // Only this registration names LUMRALib.exd; the one after it names another file and serves as
    // the counterexample.
    ok &= SetValue(HKEY_LOCAL_MACHINE, kStale + "\\1.0\\0\\win64", nullptr, kRoot + "cache\\LUMRALib.exd");
    ok &= SetValue(HKEY_LOCAL_MACHINE, kOther + "\\1.0\\0\\win64", nullptr, kRoot + "cache\\other.tlb");
    ok &= WriteFile(kRoot + "cache\\LUMRALib.exd");
    // A failed set-up counts as a failure, so "prepare" then exits with 1.
    Expect(ok, "the state was prepared");
}

void Check() {
    for (const char* key : kSettingsKeys)
        Expect(!KeyExists(HKEY_CURRENT_USER, key), std::string("removed HKCU\\") + key);
    Expect(Exists(kApp + "keep.txt"), "kept " + kApp + "keep.txt");
    // Two of these names are folders. Exists is true for folders as well, so an emptied folder
    // left behind is reported too.
    for (const char* gone : {"lumra.log", "codebase", "installer"})
        Expect(!Exists(kApp + gone), "removed " + kApp + gone);
    Expect(!KeyExists(HKEY_LOCAL_MACHINE, kStale), "removed HKLM\\" + kStale);
    Expect(!Exists(kRoot + "cache\\LUMRALib.exd"), "removed " + kRoot + "cache\\LUMRALib.exd");
    // Shows that the clean-up was selective and did not simply remove each type library it met.
    Expect(KeyExists(HKEY_LOCAL_MACHINE, kOther), "kept HKLM\\" + kOther);
}

}  // namespace

int main(int argc, char** argv) {
    // A missing argument or a surplus one leaves the mode empty, which leads to the usage text and
    // exit code 2.
    std::string mode = argc == 2 ? argv[1] : "";
    if (mode == "prepare")
        Prepare();
    else if (mode == "check")
        Check();
    else if (mode == "clean")
        Clean();
    else {
        std::printf("usage: msi_state prepare|check|clean\n");
        return 2;
    }
    // 0 means no difference was found and 1 that at least one was printed.
    return failures == 0 ? 0 : 1;
}
