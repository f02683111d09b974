#pragma once

#include <string_view>

namespace instactions {

// Per-user settings of the viewer.
constexpr const char* kProductKey = "Software\\Korvath\\Lumora";
constexpr const char* kAutoLoadToolsKey = "AutoLoadTools";
constexpr std::string_view kToolKeyPrefix = "lmtb-";

// The viewer's App Paths entry and its value that lists the application folder.
constexpr const char* kAppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\lumora.exe";
constexpr const char* kAppPathsValue = "Path";

constexpr const char* kTypeLibRoot = "Software\\Classes\\TypeLib";
// The viewer's cached type information; a registration that leads to it is stale.
constexpr std::string_view kExdFileName = "LUMRALib.exd";

// Whether a subkey of the product key is one of the per-user keys that go (case-sensitive).
bool HasToolKeyPrefix(std::string_view name);

// Whether a registry text names a file called exactly "LUMRALib.exd" in
// some folder: longer than the name and ending with it (case-sensitive).
bool NamesExdFile(std::string_view value);

}  // namespace instactions
