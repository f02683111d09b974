#include "RegistryKeys.h"

#include "Names.h"
#include "Trace.h"

#include <cstring>

namespace instactions {

namespace {

// Deeper than the registry allows real keys to nest: only a linked loop gets here.
constexpr int kMaxKeyDepth = 512;

bool deleteKeyTree(HKEY root, const std::string& subkey, int depth)
{
    // An empty name would make RegDeleteKey remove the root itself.
    if (subkey.empty() || depth > kMaxKeyDepth)
        return false;
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS) {
        TraceMessage("deleteRegistryKey: RegOpenKeyEx failed: %s\n", SystemErrorText(status).c_str());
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
            if (!deleteKeyTree(key, std::string(name, strnlen(name, sizeof name - 1)), depth + 1))
                ++index;
        }
        RegCloseKey(key);
    }
    status = RegDeleteKeyA(root, subkey.c_str());
    if (status != ERROR_SUCCESS)
        TraceMessage("deleteRegistryKey: RegDeleteKey failed: %s\n", SystemErrorText(status).c_str());
    return status == ERROR_SUCCESS;
}

}  // namespace

bool deleteRegistryKey(HKEY root, const std::string& subkey)
{
    return deleteKeyTree(root, subkey, 0);
}

void cleanupRegistryKeys()
{
    TraceMessage("cleanupRegistryKeys: Inside cleanupRegistryKeys\n");
    HKEY product = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_ALL_ACCESS, &product) != ERROR_SUCCESS)
        return;

    LSTATUS status = RegDeleteKeyA(product, kAutoLoadToolsKey);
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
        if (status != ERROR_SUCCESS)
            break;
        name[sizeof name - 1] = '\0';
        if (HasToolKeyPrefix(name)) {
            LSTATUS deleted = RegDeleteKeyA(product, name);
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

std::string ReadRegistryString(HKEY root, const char* subkey, const char* valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    char value[260] = {};
    DWORD size = sizeof value;
    DWORD type = 0;
    LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::string();
    // The stored text need not end with a zero.
    std::size_t length = size < sizeof value ? size : sizeof value - 1;
    return std::string(value, strnlen(value, length));
}

}  // namespace instactions
