#pragma once
// The server's cache folder: checked at start, bounded in size (the files
// used least recently go first), and the failures it remembers for a while.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lumora {

// Whether a file can be made and removed in each of `folders`; the first
// that refuses and why, when not.
bool CacheWritable(const std::vector<std::string>& folders, std::string& folder, std::string& reason);

// The cached files of `folders` (pictures, facts, remembered failures)
// together at most `maxBytes`. A file's modification time is the time it was
// last used (Used sets it), so that eviction takes the least recently used.
class CacheBudget {
public:
    CacheBudget(std::vector<std::string> folders, uint64_t maxBytes);
    // Counts what the folders hold now, and evicts when that is too much.
    void Start();
    // A file was served from the cache: it is the newest used.
    static void Used(const std::string& path);
    // A file was made: counted, and the oldest go when the total passes the
    // bound (down to nine tenths of it, so that eviction is not run for every
    // new file), but for this one, which is about to be sent. A file open for
    // sending stays readable when it is removed.
    void Added(const std::string& path);
    uint64_t Total() const { return Bytes.load(); }

private:
    void Evict(const std::string& keep);
    std::vector<std::string> Folders;
    uint64_t Max;
    std::atomic<uint64_t> Bytes{0};
    std::mutex Evicting;
};

// The reason kept in `path` for a job that failed, when it was written less
// than `seconds` ago; false when there is none or it is older (then it is
// removed, so that the file is tried again).
bool RememberedFailure(const std::string& path, double seconds, std::string& reason);

}  // namespace lumora
