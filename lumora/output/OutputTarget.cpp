#include "output/OutputTarget.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

// Follows symbolic links to the name that is finally written.
bool ResolveLinks(const std::string& path, std::string& resolved, std::string& reason) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = p;
            return true;
        }
        char buffer[PATH_MAX];
        ssize_t n = readlink(p.c_str(), buffer, sizeof buffer);
        if (n < 0 || n == static_cast<ssize_t>(sizeof buffer)) {
            reason = std::strerror(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        std::string link(buffer, static_cast<size_t>(n));
        size_t slash = p.rfind('/');
        p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
    }
    reason = std::strerror(ELOOP);
    return false;
}

}  // namespace

bool OutputTarget::Prepare(const std::string& path, std::string& reason) {
    Abandon();
    Kind = Replace;
    Truncate = false;
    Display = path == "-" ? "standard output" : path;
    if (path.empty()) {
        reason = std::strerror(ENOENT);
        return false;
    }
    if (path == "-") {
        Kind = StandardOutput;
        Fd = 1;
        return true;
    }
    // What the name finally reaches, links followed by the system (which
    // also knows the /proc links of /dev/stdout that name no path).
    struct stat st {};
    bool exists = stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        reason = std::strerror(errno);
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (exists && S_ISBLK(st.st_mode)) {
        reason = "is a block device; lumora does not write to one";
        return false;
    }
    Target = path;
    if (exists && !S_ISREG(st.st_mode)) {
        // A character device, FIFO or socket: written in place, opened by
        // Open().
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        Kind = Device;
        return true;
    }
    // A file, or a new name: the links are followed to the name replaced. A
    // link the path cannot be read from (/dev/stdout redirected to a file)
    // is written in place, as a shell's redirection would be.
    if (!ResolveLinks(path, Target, reason)) return false;
    struct stat resolved {};
    if (exists &&
        (stat(Target.c_str(), &resolved) != 0 || resolved.st_dev != st.st_dev || resolved.st_ino != st.st_ino)) {
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        Target = path;
        Kind = Device;
        Truncate = true;
        return true;
    }
    Kind = Replace;
    if (exists) {
        // Refused as the file itself would refuse the user.
        if (faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        Mode = st.st_mode & 0777;
        KeepOwner = geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0);
        Owner = st.st_uid;
        Group = st.st_gid;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        Mode = 0666 & ~mask;
    }
    size_t slash = Target.rfind('/');
    Folder = slash == std::string::npos ? std::string() : Target.substr(0, slash + 1);
    if (slash + 1 == Target.size()) {
        reason = std::strerror(EISDIR);
        return false;
    }
    // The new file is renamed over the old one: the folder must allow that,
    // which a file's own write permission does not tell. Refused now, not
    // after the conversion.
    struct stat folder {};
    if (exists && stat(Folder.empty() ? "." : Folder.c_str(), &folder) == 0) {
        if (faccessat(AT_FDCWD, Folder.empty() ? "." : Folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            reason = std::strerror(errno) + std::string(" (the folder; the file is replaced by a new one)");
            return false;
        }
        if ((folder.st_mode & S_ISVTX) && geteuid() != 0 && st.st_uid != geteuid() && folder.st_uid != geteuid()) {
            reason = std::string(std::strerror(EPERM)) + " (another user's file in a sticky folder)";
            return false;
        }
    }
    return MakeTemporary(reason);
}

bool OutputTarget::Open(std::string& reason) {
    if (Kind != Device || Fd >= 0) return true;
    int fd;
    // A file reached through a link with no path (/dev/stdout redirected to
    // a file) is rewritten from its start, as the shell's `>` would.
    do fd = open(Target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (Truncate ? O_TRUNC : 0));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    Fd = fd;
    return true;
}

bool OutputTarget::MakeTemporary(std::string& reason) {
    std::string folder = Folder.empty() ? "." : Folder;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    Unnamed = fd >= 0;
    // Without O_TMPFILE support (EISDIR, EOPNOTSUPP and kin), a named file.
    if (fd < 0 && errno != ENOENT && errno != EACCES && errno != EROFS && errno != ENOTDIR && errno != ENOSPC &&
        errno != EDQUOT && errno != EPERM) {
        for (int tries = 0; tries < 100 && fd < 0; ++tries) {
            std::string name = Folder + NewTempName();
            SignalsHeld held;
            fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                Temp.Hold(name);
            else if (errno != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    Fd = fd;
    if (KeepOwner && fchown(Fd, Owner, Group) != 0) {
        // Kept where it can be; the content matters more than its owner.
    }
    fchmod(Fd, Mode);
    return true;
}

bool OutputTarget::Commit(std::string& reason) {
    if (Kind == Replace && !Parked && !Park(reason)) return false;
    if (Kind == Replace) {
        Parked = false;
        if (rename(Temp.Path().c_str(), Target.c_str()) != 0) {
            reason = std::strerror(errno);
            Temp.Remove();
            return false;
        }
        Temp.Release();
        return true;
    }
    if (Fd < 0) {
        reason = std::strerror(EBADF);
        return false;
    }
    if (Kind == StandardOutput) {
        Fd = -1;
        return true;
    }
    if (Kind == Device) {
        int rc = close(Fd);
        Fd = -1;
        if (rc != 0 && errno != EINTR) {
            reason = std::strerror(errno);
            return false;
        }
        return true;
    }
    return false;
}

bool OutputTarget::Park(std::string& reason) {
    if (Kind != Replace || Parked) return true;
    if (Fd < 0) {
        reason = std::strerror(EBADF);
        return false;
    }
    bool ok = true;
    if (fsync(Fd) != 0 && errno != EINVAL && errno != EROFS) ok = false;
    if (ok && Unnamed) {
        // Linked in under a temporary name, then renamed over the target: a
        // link cannot replace an existing name.
        std::string self = "/proc/self/fd/" + std::to_string(Fd);
        ok = false;
        for (int tries = 0; tries < 100; ++tries) {
            std::string name = Folder + NewTempName();
            SignalsHeld held;
            int rc = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            if (rc != 0 && errno == ENOENT) rc = linkat(Fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
            if (rc == 0) {
                Temp.Hold(name);
                ok = true;
                break;
            }
            if (errno != EEXIST) break;
        }
    }
    int saved = errno;
    if (close(Fd) != 0 && ok && errno != EINTR) {
        saved = errno;
        ok = false;
    }
    Fd = -1;
    if (!ok) {
        reason = std::strerror(saved);
        Temp.Remove();
        return false;
    }
    Parked = true;
    return true;
}

void OutputTarget::Abandon() {
    if (Fd >= 0 && Kind != StandardOutput) close(Fd);
    Fd = -1;
    Parked = false;
    Temp.Remove();
}

bool IsSameFile(const std::string& path, unsigned long long device, unsigned long long inode) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

}  // namespace lumora
