#include "util/Files.h"

#include "util/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace lumora {

namespace {

// Returns false when `visit` ended the walk.
bool WalkFolder(const std::string& folder, const std::string& relative, int depth,
                const std::function<bool(const WalkedFile&)>& visit, std::vector<std::string>* errors) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        if (errors) errors->push_back(folder + ": " + std::strerror(errno));
        return true;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name[0] != '.') names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth < kMaxWalkDepth && !WalkFolder(path, relative + name + "/", depth + 1, visit, errors))
                return false;
        } else if (IsCgmName(name) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
            WalkedFile f;
            f.Path = path;
            f.Relative = relative + name;
            f.Folder = relative;
            f.Status = st;
            if (!visit(f)) return false;
        }
    }
    return true;
}

}  // namespace

bool IsCgmName(const std::string& name) { return EndsWithNoCase(name, ".cgm") || EndsWithNoCase(name, ".cgm.gz"); }

void WalkCgmFiles(const std::string& folder, const std::function<bool(const WalkedFile&)>& visit,
                  std::vector<std::string>* errors) {
    if (!folder.empty()) WalkFolder(folder, std::string(), 0, visit, errors);
}

bool MakeFolders(const std::string& path, std::string& reason, mode_t mode) {
    for (size_t at = 0; at <= path.size();) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string built = path.substr(0, slash);
        at = slash + 1;
        if (built.empty()) continue;
        if (mkdir(built.c_str(), mode) != 0 && errno != EEXIST) {
            reason = std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened < 0) _exit(127);  // nowhere safe to write anything
            dup2(opened, fd);
            close(opened);
        }
    }
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t w = write(fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace lumora
