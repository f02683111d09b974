/*
 * Sets up, inspects and removes registry keys and files for the tests, and captures what a call
 * prints. Creating functions report a failure through a gtest assertion, while most lookups turn
 * it into false, an empty result or a marker text. Registry links get special care: a link is
 * created with the kernel name of its target, and removal opens each key as itself so that a
 * link's target is left alone. Folder removal likewise does not descend into reparse points.
 */
#include "WinTestSupport.h"

#include <winternl.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

// Deletes a key through its open handle. Deleting by name could not be tied to the link that was
// opened.
extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE key);
extern "C" NTSTATUS NTAPI NtQueryKey(HANDLE key, int informationClass, void* information, ULONG length,
                                     ULONG* resultLength);

namespace {

constexpr int kKeyNameInformation = 3;

// The kernel's full name of an open key, as a link's target is written.
std::wstring KernelName(HKEY key) {
    // The buffer starts with a ULONG that is read in place, hence the alignment.
    alignas(ULONG) BYTE buffer[4096];
    ULONG length = 0;
    if (NtQueryKey(key, kKeyNameInformation, buffer, sizeof buffer, &length) != 0) return std::wstring();
    // The length counts bytes and the name has no terminating zero: 40 bytes make 20 wide
    // characters.
    ULONG bytes = *reinterpret_cast<const ULONG*>(buffer);
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer + sizeof(ULONG)), bytes / sizeof(wchar_t));
}

bool IsLinkHandle(HKEY key) {
    DWORD type = REG_NONE;
    // Works only on a handle opened with REG_OPTION_OPEN_LINK; otherwise the handle belongs to the
    // target, which has no such value. Only the type is asked for, not the data.
    return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

// Removes the key opened as itself: a link goes, not what it leads to.
void RemoveOpenedTree(HKEY parent, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    // A link is not searched for children; only the link key itself is deleted below.
    if (!IsLinkHandle(key)) {
        // Removing a child moves the next one to the same index, so the index advances only when
        // the count did not drop. With a, b, c and an undeletable b: a goes at index 0, b stays
        // and the index becomes 1, c goes at index 1, and the loop ends instead of trying b
        // forever.
        for (DWORD index = 0;;) {
            wchar_t child[256];
            // Set anew in each round, because the call replaces it with the length of the name it
            // returned.
            DWORD length = 256;
            if (RegEnumKeyExW(key, index, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            DWORD before = 0;
            RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &before, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
            RemoveOpenedTree(key, std::wstring(child, length));
            DWORD after = 0;
            RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &after, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
            if (after == before) ++index;
        }
    }
    // Comes after the loop, because a key that still has subkeys cannot be deleted.
    NtDeleteKey(key);
    RegCloseKey(key);
}

}  // namespace

void CreateKey(HKEY root, const std::string& key) {
    HKEY handle = nullptr;
    // Creates missing parent keys too and simply opens a key that exists already.
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), 0) << key;
    RegCloseKey(handle);
}

void CreateWideKey(HKEY root, const std::wstring& key) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), 0);
    RegCloseKey(handle);
}

void CreateLinkKey(HKEY root, const std::string& key, HKEY targetRoot, const std::string& target) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(targetRoot, target.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), 0)
        << target;
    // A link needs the kernel's full name of its target, not a root handle and a path, so the
    // target is opened first and asked for its name.
    std::wstring targetName = KernelName(handle);
    RegCloseKey(handle);
    ASSERT_FALSE(targetName.empty()) << target;
    // Widens character by character, which is right for ASCII names only.
    std::wstring wideKey(key.begin(), key.end());
    const REGSAM access = KEY_ALL_ACCESS | KEY_CREATE_LINK;
    ASSERT_EQ(
        RegCreateKeyExW(root, wideKey.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK, access, nullptr, &handle, nullptr),
        0)
        << key;
    // The target is stored without a terminating zero.
    const BYTE* targetBytes = reinterpret_cast<const BYTE*>(targetName.data());
    // Written through the handle that created the link, since opening the key again by name would
    // try to follow it.
    EXPECT_EQ(RegSetValueExW(handle, L"SymbolicLinkValue", 0, REG_LINK, targetBytes,
                             static_cast<DWORD>(targetName.size() * sizeof(wchar_t))),
              0);
    RegCloseKey(handle);
}

void SetStringValue(HKEY root, const std::string& key, const char* name, const std::string& value, DWORD type) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), 0) << key;
    // The stored size includes the terminating zero: "a.tlb" is written as 6 bytes.
    EXPECT_EQ(RegSetValueExA(handle, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              0);
    RegCloseKey(handle);
}

bool KeyExists(HKEY root, const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

std::string StringValue(HKEY root, const std::string& key, const char* name) {
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return "<none>";
    return value;
}

std::vector<std::string> SubkeyNames(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    HKEY handle = nullptr;
    // Opened without the link option, so for a link this lists the target's subkeys. A missing key
    // gives the same empty list as a key without subkeys.
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    RegCloseKey(handle);
    return names;
}

void RemoveKey(HKEY root, const std::string& key) {
    // An empty name would open the root itself and empty it.
    if (key.empty()) {
        ADD_FAILURE() << "RemoveKey needs a subkey name";
        return;
    }
    // The wide calls also reach subkeys whose names the ANSI code page cannot show.
    RemoveOpenedTree(root, std::wstring(key.begin(), key.end()));
}

void MakeFolders(const std::string& path) {
    // The search starts after "C:\", so "C:\a\b" creates C:\a here and C:\a\b below. Folders that
    // exist make the call fail, which is ignored.
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

void WriteFile(const std::string& path, const std::string& text) {
    MakeFolders(path.substr(0, path.find_last_of('\\')));
    // Replaces a file that is already there.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// True for folders as well as files.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

void RemoveTree(const std::string& path) {
    // The path must not be empty, as its last character is read. Both spellings, with and without
    // the final backslash, work.
    std::string folder = path.back() == '\\' ? path : path + "\\";
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = folder + name;
            // DeleteFileA refuses read-only files, so the attribute is cleared first. The test
            // below uses the attributes found by the search, which this does not change.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(search, &entry));
        // An open search handle would keep the folder from being removed.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string ErrorText(DWORD code) {
    char* buffer = nullptr;
    // The system allocates the text, so it is released with LocalFree. For an unknown code the
    // length is 0, the buffer stays null and the result is empty. Inserts such as %1 stay in the
    // text, because no arguments are passed.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length ? std::string(buffer, length) : std::string();
    LocalFree(buffer);
    return text;
}

std::string CapturedStandardOutput(const std::function<void()>& call) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "lumora-stdout-" + std::to_string(GetCurrentProcessId()) + ".txt";
    // Text buffered earlier must reach the real output before descriptor 1 is redirected, or it
    // would land in the captured text.
    std::fflush(stdout);
    int saved = _dup(1);
    int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (saved < 0 || file < 0) {
        ADD_FAILURE() << "cannot redirect the standard output";
        call();
        return std::string();
    }
    _dup2(file, 1);
    // Descriptor 1 now keeps the file open by itself, so restoring it later also closes the file.
    _close(file);
    call();
    // What the call printed may still be in the buffer; it must be flushed before the old output
    // is restored.
    std::fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    DeleteFileA(path.c_str());
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    return lines;
}
