#include "Folders.h"

#include "AppPathsText.h"
#include "BoundedText.h"
#include "Names.h"
#include "RegistryKeys.h"
#include "Trace.h"

#include <windows.h>

#include <cstring>

namespace instactions {

namespace {

// The entry of a path as its folder lists it, so a link shows as a link
// rather than as the folder it leads to.
bool FindEntry(const std::string& path, WIN32_FIND_DATAA& entry) {
    HANDLE search = FindFirstFileA(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

void removeFolderContents(const std::string& folder) {
    std::optional<std::string> pattern = JoinPath({folder, "*"});
    if (!pattern) return;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern->c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string entryName(entry.cFileName, strnlen(entry.cFileName, sizeof entry.cFileName - 1));
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (entryName == "." || entryName == "..") continue;
            // A junction or directory link is traced like any folder; deleteDirectory
            // then removes the link, not the folder behind it.
            if (std::optional<std::string> subfolder = JoinPath({folder, entryName, "\\"})) {
                TraceMessage("deleteDirectory: deleteDirectory %s\n", subfolder->c_str());
                deleteDirectory(*subfolder);
            }
        } else if (std::optional<std::string> file = JoinPath({folder, entryName})) {
            TraceMessage("deleteDirectory: DeleteFile %s\n", file->c_str());
            DeleteFileA(file->c_str());
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

}  // namespace

bool IsLink(const WIN32_FIND_DATAA& entry) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // For a reparse point the search gives the tag in dwReserved0. Other tags
    // (cloud placeholders, deduplicated files) mark ordinary files and folders;
    // a missing tag (Wine gives none for its symbolic links) is taken as a link.
    DWORD tag = entry.dwReserved0;
    return tag == IO_REPARSE_TAG_MOUNT_POINT || tag == IO_REPARSE_TAG_SYMLINK || tag == 0;
}

void deleteDirectory(const std::string& folder) {
    TraceMessage("deleteDirectory: About to remove directory: %s\n", folder.c_str());
    std::string self = folder;
    while (self.size() > 1 && self.back() == '\\') self.pop_back();
    WIN32_FIND_DATAA entry;
    if (FindEntry(self, entry) && IsLink(entry)) {
        RemoveDirectoryA(self.c_str());
        return;
    }
    removeFolderContents(folder);
    RemoveDirectoryA(folder.c_str());
}

bool PathExists(const std::string& path) {
    if (path.size() > kMaxPathChars) return false;
    WIN32_FIND_DATAA entry;
    return FindEntry(path, entry);
}

std::optional<std::string> GetApplicationFolder() {
    return ApplicationFolderFromPathValue(ReadRegistryString(HKEY_LOCAL_MACHINE, kAppPathsKey, kAppPathsValue));
}

}  // namespace instactions
