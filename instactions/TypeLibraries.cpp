#include "TypeLibraries.h"

#include "BoundedText.h"
#include "Names.h"
#include "RegistryKeys.h"
#include "Trace.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace instactions {

namespace {

constexpr DWORD kKeyNameBytes = 255;  // 254 characters and the zero
constexpr LONG kDefaultValueBytes = 16383;

DWORD SubkeyCount(HKEY key) {
    DWORD count = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        return 0;
    return count;
}

// The name of the subkey at index; none past the end, an empty name when it
// does not fit the name buffer (such a subkey is skipped).
std::optional<std::string> SubkeyName(HKEY key, DWORD index) {
    char name[kKeyNameBytes];
    DWORD length = sizeof name;
    LSTATUS status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return std::nullopt;
    if (status != ERROR_SUCCESS) return std::string();
    return std::string(name, strnlen(name, sizeof name - 1));
}

}  // namespace

void ScanTypeLibraries(HKEY key, const std::string& path) {
    DWORD count = SubkeyCount(key);
    if (count == 0) return;
    std::printf("\nNumber of subkeys: %d\n", static_cast<int>(count));
    // Each subkey is examined once: a removed one leaves its index to the next.
    DWORD index = 0;
    for (DWORD position = 1; position <= count; ++position) {
        std::optional<std::string> name = SubkeyName(key, index);
        if (!name) break;
        if (name->empty()) {
            ++index;
            continue;
        }
        std::printf("(%d) %s\n", static_cast<int>(position), name->c_str());
        std::optional<std::string> child = JoinPath({path, "\\", *name});
        bool found = false;
        HKEY library = nullptr;
        if (child && OpenKeyWithoutLinks(HKEY_LOCAL_MACHINE, *child, KEY_ALL_ACCESS, &library) == ERROR_SUCCESS) {
            found = !IsLinkKey(library) && FindExdBelow(library, *child);
            RegCloseKey(library);
        }
        if (found && deleteRegistryKey(HKEY_LOCAL_MACHINE, *child)) continue;
        ++index;
    }
}

bool FindExdBelow(HKEY key, const std::string& path) {
    DWORD count = SubkeyCount(key);
    for (DWORD index = 0; index < count; ++index) {
        std::optional<std::string> name = SubkeyName(key, index);
        if (!name) break;
        if (name->empty()) continue;
        std::printf("(%d) %s\n", static_cast<int>(index + 1), name->c_str());
        // Each level lengthens the path, so the path bound also bounds the depth.
        std::optional<std::string> child = JoinPath({path, "\\", *name});
        if (!child) continue;
        if (hasExd(*child)) {
            TraceMessage("Cleanup: hasExd found a key: %s\n", child->c_str());
            return true;
        }
        HKEY subkey = nullptr;
        if (OpenKeyWithoutLinks(HKEY_LOCAL_MACHINE, *child, KEY_ALL_ACCESS, &subkey) == ERROR_SUCCESS) {
            // A link leads out of the registration: it is not searched.
            bool found = !IsLinkKey(subkey) && FindExdBelow(subkey, *child);
            RegCloseKey(subkey);
            if (found) return true;
        }
    }
    return false;
}

bool hasExd(const std::string& path) {
    HKEY key = nullptr;
    if (OpenKeyWithoutLinks(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    std::vector<char> value(kDefaultValueBytes + 1, '\0');
    LONG size = kDefaultValueBytes;
    LSTATUS status = RegQueryValueA(key, nullptr, value.data(), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    std::string text(value.data(), strnlen(value.data(), kDefaultValueBytes));
    if (!NamesExdFile(text)) return false;
    DeleteFileA(text.c_str());
    return true;
}

}  // namespace instactions
