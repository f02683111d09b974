/*
 * Gives a writer a temporary file to fill and then delivers it whole. Prepare picks and creates
 * that file, the caller writes to WritePath and closes it, and Commit renames it to the target or
 * copies it to standard output. Commit must follow only a complete write, since it does not check
 * the content.
 */
#include "OutputTarget.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

bool OutputTarget::Prepare(const std::string& path, std::string& reason) {
    Target = path;
    ToStandardOutput = path == "-";
    Display = ToStandardOutput ? "standard output" : path;
    std::string pattern;
    if (ToStandardOutput) {
        const char* env = std::getenv("TMPDIR");
        pattern = std::string(env && *env ? env : "/tmp") + "/lumora-output-XXXXXX";
    } else {
        // For "out/a.json" the pattern is "out/.a.json.XXXXXX". Staying in the same folder lets
        // the later rename work within one file system.
        size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        if (base.empty()) {
            reason = std::strerror(EISDIR);
            return false;
        }
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            reason = std::strerror(EISDIR);
            return false;
        }
        pattern = folder + "." + base + ".XXXXXX";
    }
    if (!Temp.Create(pattern)) {
        reason = std::strerror(errno);
        return false;
    }
    if (!ToStandardOutput) {
        // mkstemp makes the file private; the output gets the usual mode.
        mode_t mask = umask(0);
        // umask can be read only by setting it, so the old value is put back at once. With a mask
        // of 022 the file gets mode 0644.
        umask(mask);
        fchmod(Temp.Descriptor(), 0666 & ~mask);
    }
    // Only the name is needed from here on; the writer opens the file again by path.
    Temp.Close();
    return true;
}

bool OutputTarget::Commit(std::string& reason) {
    if (!ToStandardOutput) {
        if (!Temp.RenameTo(Target)) {
            // Taken before Remove, whose system calls may change errno.
            reason = std::strerror(errno);
            Temp.Remove();
            return false;
        }
        return true;
    }
    int fd = open(Temp.Path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    static char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(1, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                reason = std::strerror(w < 0 ? errno : EIO);
                ok = false;
                break;
            }
            done += w;
        }
        // The break above leaves only the inner loop; this one ends the copying after a failed
        // write.
        if (!ok) break;
    }
    close(fd);
    Temp.Remove();
    return ok;
}

// stat follows symbolic links, so a link to the input counts as the same file. A path that does
// not exist gives false.
bool IsSameFile(const std::string& path, unsigned long long device, unsigned long long inode) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

}  // namespace lumora
