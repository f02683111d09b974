#include "RegistryKeys.h"

#include "BoundedText.h"
#include "Names.h"
#include "Trace.h"

#include <winternl.h>

#include <cstring>

extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE key);

namespace instactions {

namespace {

// Deeper than the registry allows real keys to nest.
constexpr int kMaxKeyDepth = 512;

// RegDeleteKey opens the key by name and so follows a link to the key it
// leads to; the key opened as itself is deleted through its handle instead.
// Like RegDeleteKey, this leaves a key that has subkeys (access denied).
LSTATUS deleteKeyItself(HKEY root, const std::string& subkey) {
    HKEY key = nullptr;
    LSTATUS status = OpenKeyWithoutLinks(root, subkey, DELETE, &key);
    if (status != ERROR_SUCCESS) return status;
    NTSTATUS deleted = NtDeleteKey(key);
    RegCloseKey(key);
    return static_cast<LSTATUS>(RtlNtStatusToDosError(deleted));
}

bool deleteKeyTree(HKEY root, const std::string& subkey, int depth) {
    // An empty name would remove the root itself.
    if (subkey.empty() || depth > kMaxKeyDepth) return false;
    HKEY key = nullptr;
    LSTATUS status = OpenKeyWithoutLinks(root, subkey, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS) {
        TraceMessage("deleteRegistryKey: RegOpenKeyEx failed: %s\n", SystemErrorText(status).c_str());
    } else if (IsLinkKey(key)) {
        // A link has nothing of its own below it: only the link itself goes.
        RegCloseKey(key);
    } else {
        // A removed subkey makes room at its index for the next one; a subkey
        // that cannot be removed is passed over so the loop always ends.
        DWORD index = 0;
        for (;;) {
            char name[260];
            DWORD length = sizeof name;
            status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                if (status != ERROR_NO_MORE_ITEMS)
                    TraceMessage("deleteRegistryKey: RegEnumKeyEx failed: %s\n", SystemErrorText(status).c_str());
                break;
            }
            if (!deleteKeyTree(key, std::string(name, strnlen(name, sizeof name - 1)), depth + 1)) ++index;
        }
        RegCloseKey(key);
    }
    status = deleteKeyItself(root, subkey);
    if (status != ERROR_SUCCESS)
        TraceMessage("deleteRegistryKey: RegDeleteKey failed: %s\n", SystemErrorText(status).c_str());
    return status == ERROR_SUCCESS;
}

}  // namespace

bool deleteRegistryKey(HKEY root, const std::string& subkey) { return deleteKeyTree(root, subkey, 0); }

void cleanupRegistryKeys() {
    TraceMessage("cleanupRegistryKeys: Inside cleanupRegistryKeys\n");
    HKEY product = nullptr;
    if (OpenKeyWithoutLinks(HKEY_CURRENT_USER, kProductKey, KEY_ALL_ACCESS, &product) != ERROR_SUCCESS) return;
    // Names opened below a link would lead into the key it points to; the
    // product key's own removal takes the link away.
    if (IsLinkKey(product)) {
        RegCloseKey(product);
        return;
    }

    LSTATUS status = deleteKeyItself(product, kAutoLoadToolsKey);
    if (status == ERROR_SUCCESS)
        TraceMessage("cleanupRegistryKeys: Deleted AutoLoadTools registry key\n");
    else
        TraceMessage("cleanupRegistryKeys: Error deleting AutoLoadTools registry key: %s\n",
                     SystemErrorText(status).c_str());

    DWORD index = 0;
    for (;;) {
        char name[1024];
        DWORD length = sizeof name;
        status = RegEnumKeyExA(product, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) break;
        name[sizeof name - 1] = '\0';
        if (HasToolKeyPrefix(name)) {
            LSTATUS deleted = deleteKeyItself(product, name);
            if (deleted == ERROR_SUCCESS) {
                TraceMessage("cleanupRegistryKeys: Deleted %s registry key\n", name);
                continue;  // the next subkey now has this index
            }
            TraceMessage("cleanupRegistryKeys: Error deleting %s registry key: %s\n", name,
                         SystemErrorText(deleted).c_str());
        } else {
            TraceMessage("cleanupRegistryKeys: Keeping key: %s\n", name);
        }
        ++index;
    }
    TraceMessage("cleanupRegistryKeys: RegEnumKeyEx failed: %s\n", SystemErrorText(status).c_str());
    RegCloseKey(product);
}

std::string ReadRegistryString(HKEY root, const char* subkey, const char* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
    char value[260] = {};
    DWORD size = sizeof value;
    DWORD type = 0;
    LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::string();
    return TerminatedText(value, size, sizeof value).value_or(std::string());
}

LSTATUS OpenKeyWithoutLinks(HKEY root, const std::string& path, REGSAM access, HKEY* key) {
    *key = nullptr;
    HKEY parent = root;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find('\\', start);
        bool last = end == std::string::npos;
        std::string name = path.substr(start, last ? std::string::npos : end - start);
        HKEY next = nullptr;
        // An empty name would open the parent once more.
        LSTATUS status = name.empty() ? ERROR_INVALID_PARAMETER
                                      : RegOpenKeyExA(parent, name.c_str(), REG_OPTION_OPEN_LINK,
                                                      last ? access : KEY_QUERY_VALUE, &next);
        if (parent != root) RegCloseKey(parent);
        if (status != ERROR_SUCCESS) return status;
        if (last) {
            *key = next;
            return ERROR_SUCCESS;
        }
        // A name opened below a link would be looked up in the key it leads to.
        if (IsLinkKey(next)) {
            RegCloseKey(next);
            return ERROR_FILE_NOT_FOUND;
        }
        parent = next;
        start = end + 1;
    }
}

bool IsLinkKey(HKEY key) {
    DWORD type = REG_NONE;
    return RegQueryValueExA(key, "SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

}  // namespace instactions
