#pragma once

#include <windows.h>

#include <string>

namespace instactions {

// Removes root\subkey and everything below it; true when the key is gone.
// A registry link is removed itself, never the key it leads to.
// Failures are traced, never raised.
bool deleteRegistryKey(HKEY root, const std::string& subkey);

// Removes "AutoLoadTools" and every "lmtb-" subkey of the product key.
void cleanupRegistryKeys();

// The REG_SZ value of root\subkey (at most 259 characters), else empty.
std::string ReadRegistryString(HKEY root, const char* subkey, const char* valueName);

// Opens root\path one name at a time without following a registry link: a
// link as the last name is opened itself; a path that passes through a link
// fails with ERROR_FILE_NOT_FOUND, as a link has no subkeys of its own.
LSTATUS OpenKeyWithoutLinks(HKEY root, const std::string& path, REGSAM access, HKEY* key);

// Whether an open key is a registry link (it holds the link's target).
bool IsLinkKey(HKEY key);

}  // namespace instactions
