// The custom actions that the viewer's installation package calls.
#include "BoundedText.h"
#include "Folders.h"
#include "JavaEscape.h"
#include "Names.h"
#include "RegistryKeys.h"
#include "Trace.h"
#include "TypeLibraries.h"

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <cwchar>
#include <string>
#include <vector>

using namespace instactions;

namespace {

constexpr UINT kFunctionFailed = 1627;
// Far beyond any real folder; a larger answer is not allocated.
constexpr DWORD kMaxFolderChars = 32767;

const char* const kSettingsKeys[] = {
    "Software\\Korvath\\Lumora", "Software\\Korvath\\Quillon", "Software\\Korvath\\Brantel",
    "Software\\Korvath\\Osmira", "Software\\Korvath\\Kelvane", "Software\\Korvath\\Halvorn",
};

std::u16string ToU16(const std::wstring& text) {
    std::u16string units(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) units[i] = static_cast<char16_t>(text[i]);
    return units;
}

std::wstring ToWide(const std::u16string& units) {
    std::wstring text(units.size(), L'\0');
    for (std::size_t i = 0; i < units.size(); ++i) text[i] = static_cast<wchar_t>(units[i]);
    return text;
}

// The text in the buffer up to its first zero (or its end).
std::wstring BufferText(const std::vector<wchar_t>& buffer) {
    return std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
}

}  // namespace

extern "C" UINT __stdcall PreSetup(MSIHANDLE) {
    TraceMessage("PreSetup: Inside PreSetup...\n");
    cleanupRegistryKeys();
    for (const char* key : kSettingsKeys) deleteRegistryKey(HKEY_CURRENT_USER, key);

    std::optional<std::string> folder = GetApplicationFolder();
    if (!folder) return 0;
    std::optional<std::string> log = JoinPath({*folder, "lumra.log"});
    if (log && PathExists(*log)) DeleteFileA(log->c_str());
    for (const char* name : {"codebase", "installer"}) {
        std::optional<std::string> path = JoinPath({*folder, name});
        std::optional<std::string> subfolder = JoinPath({*folder, name, "\\"});
        if (path && subfolder && PathExists(*path)) {
            TraceMessage("Cleanup: deleteDirectory %s\n", subfolder->c_str());
            deleteDirectory(*subfolder);
        }
    }
    return 0;
}

extern "C" UINT __stdcall Cleanup(MSIHANDLE) {
    TraceMessage("Cleanup: Inside Cleanup...\n");
    HKEY typeLibraries = nullptr;
    if (OpenKeyWithoutLinks(HKEY_LOCAL_MACHINE, kTypeLibRoot, KEY_ALL_ACCESS, &typeLibraries) == ERROR_SUCCESS) {
        if (!IsLinkKey(typeLibraries)) ScanTypeLibraries(typeLibraries, kTypeLibRoot);
        RegCloseKey(typeLibraries);
    }
    return 0;
}

extern "C" UINT __stdcall GetAppFolderJava(MSIHANDLE installation) {
    std::vector<wchar_t> buffer(260, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    TraceMessage("GetAppFolderJava: Starting the GetAppFolderJava routine\n");
    UINT ret = MsiGetPropertyW(installation, L"APPLICATIONFOLDER", buffer.data(), &size);
    if (ret == ERROR_MORE_DATA) {
        if (size >= kMaxFolderChars) {
            TraceMessage("GetAppFolderJava: Oops! That did not quite work. ret: %d\n", static_cast<int>(ret));
            return kFunctionFailed;
        }
        size += 1;
        buffer.assign(size, L'\0');
        ret = MsiGetPropertyW(installation, L"APPLICATIONFOLDER", buffer.data(), &size);
        TraceMessage("GetAppFolderJava: More data - Got ret: %d, size: %d and APP_FOLDER: %s\n", static_cast<int>(ret),
                     static_cast<int>(size), WideForTrace(BufferText(buffer)).c_str());
    }
    std::wstring folder = BufferText(buffer);
    TraceMessage("GetAppFolderJava: Got ret: %d, size: %d and APP_FOLDER: %s\n", static_cast<int>(ret),
                 static_cast<int>(size), WideForTrace(folder).c_str());
    if (ret != ERROR_SUCCESS || size == 0) {
        TraceMessage("GetAppFolderJava: Oops! That did not quite work. ret: %d\n", static_cast<int>(ret));
        return kFunctionFailed;
    }
    std::wstring escaped = ToWide(EscapeForJava(ToU16(folder)));
    TraceMessage("GetAppFolderJava: Got path: %s\n", WideForTrace(escaped).c_str());
    return MsiSetPropertyW(installation, L"APPLICATIONFOLDER_JAVA", escaped.c_str());
}
