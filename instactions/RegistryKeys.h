#pragma once

#include <windows.h>

#include <string>

namespace instactions {

// Removes root\subkey and everything below it; true when the key is gone.
// Failures are traced, never raised.
bool deleteRegistryKey(HKEY root, const std::string& subkey);

// Removes "AutoLoadTools" and every "lmtb-" subkey of the product key.
void cleanupRegistryKeys();

// The REG_SZ value of root\subkey (at most 259 characters), else empty.
std::string ReadRegistryString(HKEY root, const char* subkey, const char* valueName);

}  // namespace instactions
