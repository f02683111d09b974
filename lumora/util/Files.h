#pragma once
// Files and folders: the CGM files under a folder, folders made on the way,
// whole writes to a descriptor.

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace lumora {

// Whether `name` ends in .cgm or .cgm.gz, any case.
bool IsCgmName(const std::string& name);

// One CGM file met by WalkCgmFiles.
struct WalkedFile {
    std::string Path;      // the folder walked, '/' and Relative
    std::string Relative;  // below the folder walked, '/' separated ("a/b/x.cgm")
    std::string Folder;    // Relative's folder part ("" or "a/b/")
    struct stat Status;    // of the entry itself (lstat): a file or a symbolic link
};

// The deepest folder WalkCgmFiles reads, below the one it starts from.
constexpr int kMaxWalkDepth = 64;

// Calls `visit` for every file or symbolic link under `folder` whose name
// IsCgmName, in name order, each folder's files and sub-folders as they
// sort; `visit` returns false to end the walk. Names that start with '.'
// (hidden files and folders) are passed over, symbolic links to folders are
// not followed (no cycles) and the depth is bounded. A folder that cannot be
// read adds "<folder>: <reason>" to `errors` when it is given.
void WalkCgmFiles(const std::string& folder, const std::function<bool(const WalkedFile&)>& visit,
                  std::vector<std::string>* errors = nullptr);

// Makes `path` and the folders above it (mode `mode` before the umask).
// False with `reason` when one cannot be made or `path` is no folder.
bool MakeFolders(const std::string& path, std::string& reason, mode_t mode = 0777);

// Writes all of `data`, again after an interrupted or short write. False
// with errno on an error (EIO for a write of nothing).
bool WriteAll(int fd, const void* data, size_t size);

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
// no file opened later takes one (a message would land in an output). Called
// first thing in main, before anything opens a file.
void OpenClosedStandardDescriptors();

}  // namespace lumora
