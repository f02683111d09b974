#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace instactions {

// Whether a file-search entry is a link: a junction (mount point) or a
// symbolic link. Other reparse points are ordinary files and folders.
bool IsLink(const WIN32_FIND_DATAA& entry);

// Removes the folder's files, its subfolders and the folder (path ends with
// a backslash). A link to a folder is removed itself, never what it points to.
void deleteDirectory(const std::string& folder);

// True when a file search for the path finds an entry.
bool PathExists(const std::string& path);

// The viewer's application folder from its App Paths entry, ending with a backslash.
std::optional<std::string> GetApplicationFolder();

}  // namespace instactions
