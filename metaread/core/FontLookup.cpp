// The face name under which the system lists an installed TrueType font:
// the fonts key pairs display names ("Arial Bold (TrueType)") with file
// names ("arialbd.ttf"); the display name of the matching file, without its
// type in parentheses, a second face after "&" and trailing blanks, is the
// face name.

#include "core/CGMParser.h"
#include "core/FontRegistry.h"
#include "core/Limits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char kNtBaseKey[] = "Software\\Microsoft\\Windows nt\\CurrentVersion\\";
const char kBaseKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\";
const char kFontsKey[] = "Fonts\\";
constexpr uint32_t kNtPlatformBit = 2;
constexpr uint32_t kInitialBuffer = 512;
// Value names hold at most 16383 characters and font file names are short:
// sizes reported beyond cgm::limits::kMaxFontValueName and kMaxFontValueData
// are not believed, nor is a key with more than kMaxFontValues values.
using cgm::limits::kMaxFontValueData;
using cgm::limits::kMaxFontValueName;
using cgm::limits::kMaxFontValues;

#ifdef _WIN32

class SystemFontRegistry final : public FontRegistry {
public:
    bool GetPlatformId(uint32_t* platformId) override {
        OSVERSIONINFOA info;
        std::memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof info;  // 148
        if (!GetVersionExA(&info)) return false;
        *platformId = info.dwPlatformId;
        return true;
    }
    bool OpenKey(const std::string& path, Key* key) override {
        HKEY handle = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
        *key = handle;
        return true;
    }
    long EnumValue(Key key, uint32_t index, char* name, uint32_t* nameSize, unsigned char* data,
                   uint32_t* dataSize) override {
        DWORD n = *nameSize, d = *dataSize;
        LONG rc = RegEnumValueA(static_cast<HKEY>(key), index, name, &n, nullptr, nullptr, data, &d);
        *nameSize = n;
        *dataSize = d;
        return rc;
    }
    void CloseKey(Key key) override { RegCloseKey(static_cast<HKEY>(key)); }
};

#else

// No registry on this system: there is no fonts key to open.
class SystemFontRegistry final : public FontRegistry {
public:
    bool GetPlatformId(uint32_t*) override { return false; }
    bool OpenKey(const std::string&, Key*) override { return false; }
    long EnumValue(Key, uint32_t, char*, uint32_t*, unsigned char*, uint32_t*) override { return kNoMoreItems; }
    void CloseKey(Key) override {}
};

#endif

FontRegistry* g_registry = nullptr;

// Case-insensitive comparison of two zero-terminated strings, as the C
// locale sees letters.
bool EqualIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

// A display name without its type in parentheses, a second face after "&"
// and trailing blanks. A mark at the very start is part of the name.
void TrimFaceName(std::string& name) {
    size_t at = name.find('(');
    if (at != std::string::npos && at > 0) name.erase(at);
    at = name.find('&');
    if (at != std::string::npos && at > 0) name.erase(at);
    while (!name.empty() && name.back() == ' ') name.pop_back();
}

}  // namespace

FontRegistry& CurrentFontRegistry() {
    static SystemFontRegistry system;
    return g_registry ? *g_registry : system;
}

void SetFontRegistry(FontRegistry* registry) { g_registry = registry; }

bool CGMParser::FindFontNameFromRegistry(std::string fontFile, std::string& faceName) {
    faceName.clear();
    FontRegistry& registry = CurrentFontRegistry();
    uint32_t platform = 0;
    if (!registry.GetPlatformId(&platform)) platform = 0;
    std::string keyPath = (platform & kNtPlatformBit) ? kNtBaseKey : kBaseKey;
    keyPath += kFontsKey;
    FontRegistry::Key key = nullptr;
    if (!registry.OpenKey(keyPath, &key)) return false;

    // One byte beyond each buffer's size keeps a terminating zero in reach
    // whatever the registry wrote.
    uint32_t nameCapacity = kInitialBuffer, dataCapacity = kInitialBuffer;
    std::vector<char> name(nameCapacity + 1);
    std::vector<unsigned char> data(dataCapacity + 1);
    uint32_t index = 0;
    while (index < kMaxFontValues) {
        uint32_t nameSize = nameCapacity, dataSize = dataCapacity;
        long rc = registry.EnumValue(key, index, name.data(), &nameSize, data.data(), &dataSize);
        if (rc == FontRegistry::kNoMoreItems) break;
        if (rc == FontRegistry::kMoreData) {
            uint64_t wantName = std::max<uint64_t>(uint64_t(nameSize) + kInitialBuffer, nameCapacity);
            uint64_t wantData = std::max<uint64_t>(dataSize, dataCapacity);
            if (wantName > kMaxFontValueName || wantData > kMaxFontValueData ||
                (wantName == nameCapacity && wantData == dataCapacity)) {
                ++index;  // this value cannot be read: the next one may
                continue;
            }
            nameCapacity = static_cast<uint32_t>(wantName);
            dataCapacity = static_cast<uint32_t>(wantData);
            name.assign(nameCapacity + 1, 0);
            data.assign(dataCapacity + 1, 0);
            continue;  // the same index again, with room
        }
        if (rc != FontRegistry::kSuccess) break;  // any other error ends the search
        data[std::min(dataSize, dataCapacity)] = 0;
        if (EqualIgnoringCase(reinterpret_cast<const char*>(data.data()), fontFile.c_str())) {
            const size_t length = std::min(nameSize, nameCapacity);
            faceName.assign(name.data(), strnlen(name.data(), length));
            TrimFaceName(faceName);
            break;
        }
        ++index;
    }
    registry.CloseKey(key);
    return !faceName.empty();
}
