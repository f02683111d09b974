#include "serve/ServeCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

bool CacheWritable(const std::vector<std::string>& folders, std::string& folder, std::string& reason) {
    for (const auto& f : folders) {
        std::string probe = f + "/.probe-XXXXXX";
        int fd = mkstemp(&probe[0]);
        if (fd < 0 || write(fd, "x", 1) != 1) {
            reason = std::strerror(errno);
            if (fd >= 0) {
                close(fd);
                unlink(probe.c_str());
            }
            folder = f;
            return false;
        }
        close(fd);
        if (unlink(probe.c_str()) != 0) {
            reason = std::strerror(errno);
            folder = f;
            return false;
        }
    }
    return true;
}

CacheBudget::CacheBudget(std::vector<std::string> folders, uint64_t maxBytes)
    : Folders(std::move(folders)), Max(maxBytes) {}

namespace {

struct Entry {
    std::string Path;
    uint64_t Size;
    int64_t UsedNs;
};

// Every regular file of the folders, partial writes but for their names
// (".part", ".probe") included: they are the cache's too once renamed.
std::vector<Entry> Entries(const std::vector<std::string>& folders) {
    std::vector<Entry> all;
    for (const auto& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        while (dirent* e = readdir(dir)) {
            // Hidden names and ".part" files are being written: not yet the cache's.
            if (e->d_name[0] == '.' || std::strstr(e->d_name, ".part")) continue;
            std::string path = folder + "/" + e->d_name;
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            all.push_back({path, static_cast<uint64_t>(st.st_size),
                           static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
        }
        closedir(dir);
    }
    return all;
}

}  // namespace

void CacheBudget::Start() {
    uint64_t total = 0;
    for (const auto& e : Entries(Folders)) total += e.Size;
    Bytes = total;
    if (total > Max) Evict(std::string());
}

void CacheBudget::Used(const std::string& path) { utimensat(AT_FDCWD, path.c_str(), nullptr, 0); }

void CacheBudget::Added(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) Bytes += static_cast<uint64_t>(st.st_size);
    if (Bytes.load() > Max) Evict(path);
}

void CacheBudget::Evict(const std::string& keep) {
    std::lock_guard<std::mutex> hold(Evicting);
    std::vector<Entry> all = Entries(Folders);
    uint64_t total = 0;
    for (const auto& e : all) total += e.Size;
    uint64_t goal = Max / 10 * 9;
    if (total > goal) {
        std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
            return a.UsedNs != b.UsedNs ? a.UsedNs < b.UsedNs : a.Path < b.Path;
        });
        for (const auto& e : all) {
            if (total <= goal) break;
            if (e.Path == keep) continue;
            if (unlink(e.Path.c_str()) == 0 || errno == ENOENT) total -= e.Size;
        }
    }
    Bytes = total;
}

bool RememberedFailure(const std::string& path, double seconds, std::string& reason) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool fresh = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 20) &&
                 std::difftime(std::time(nullptr), st.st_mtim.tv_sec) < seconds;
    std::string text;
    if (fresh) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            ssize_t n = read(fd, &text[got], text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
    }
    close(fd);
    if (!fresh) {
        unlink(path.c_str());
        return false;
    }
    reason = text;
    return true;
}

}  // namespace lumora
