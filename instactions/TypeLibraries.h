#pragma once

#include <windows.h>

#include <string>

namespace instactions {

// Removes each type-library registration below the open key (at path below
// HKEY_LOCAL_MACHINE) whose subtree leads to the viewer's .exd file. A
// registry link is neither searched nor followed.
void ScanTypeLibraries(HKEY key, const std::string& path);

// Depth-first search of the open key's subtree (at path below
// HKEY_LOCAL_MACHINE) for a key that hasExd accepts.
bool FindExdBelow(HKEY key, const std::string& path);

// Whether the default value of HKEY_LOCAL_MACHINE\path names the viewer's
// .exd file; that file is deleted when it does.
bool hasExd(const std::string& path);

}  // namespace instactions
