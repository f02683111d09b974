#include "serve/ServePaths.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace lumora {

namespace {

bool EndsWithNoCase(const std::string& s, const char* tail) {
    size_t n = std::char_traits<char>::length(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

bool Canonical(const std::string& path, std::string& out) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return false;
    out = buffer;
    return true;
}

bool Inside(const std::string& root, const std::string& path) {
    if (root == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// Host without its port; an IPv6 literal keeps its brackets.
void SplitHost(const std::string& host, std::string& name, std::string& port) {
    size_t colon = host.rfind(':');
    size_t bracket = host.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    } else {
        name = host;
        port.clear();
    }
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

const size_t kMaxDepth = 64;

void Walk(const std::string& root, const std::string& relative, size_t depth, size_t limit,
          std::vector<FoundFile>& found) {
    if (depth > kMaxDepth || found.size() >= limit) return;
    std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (found.size() >= limit) return;
        std::string rel = relative.empty() ? name : relative + "/" + name;
        std::string full = root + "/" + rel;
        struct stat st {};
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (name[0] != '.') Walk(root, rel, depth + 1, limit, found);
            continue;
        }
        if (!IsCgmName(name)) continue;
        if (S_ISLNK(st.st_mode)) {
            std::string target;
            if (!Canonical(full, target) || !Inside(root, target) || stat(target.c_str(), &st) != 0) continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        FoundFile f;
        f.Relative = rel;
        f.Size = static_cast<uint64_t>(st.st_size);
        f.MtimeMs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        found.push_back(f);
    }
}

}  // namespace

bool IsCgmName(const std::string& name) { return EndsWithNoCase(name, ".cgm") || EndsWithNoCase(name, ".cgm.gz"); }

bool ResolveUnder(const std::string& root, const std::string& relative, std::string& canonical) {
    if (relative.empty() || relative[0] == '/' || relative.find('\0') != std::string::npos) return false;
    size_t at = 0;
    while (at <= relative.size()) {
        size_t slash = relative.find('/', at);
        if (slash == std::string::npos) slash = relative.size();
        std::string part = relative.substr(at, slash - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = slash + 1;
    }
    std::string path;
    if (!Canonical(root + "/" + relative, path) || !Inside(root, path)) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !IsCgmName(path)) return false;
    canonical = path;
    return true;
}

bool IsLoopback(const std::string& address) {
    std::string a = address;
    if (a.size() > 1 && a.front() == '[' && a.back() == ']') a = a.substr(1, a.size() - 2);
    return a == "localhost" || a == "::1" || a.compare(0, 4, "127.") == 0;
}

bool HostAllowed(const std::string& host, const std::string& bind, int port) {
    std::string name, given;
    SplitHost(host, name, given);
    if (!given.empty() && given != std::to_string(port)) return false;
    std::string bound = bind;
    if (bound.find(':') != std::string::npos && bound.front() != '[') bound = "[" + bound + "]";
    if (name == "localhost" || name == "127.0.0.1" || name == "[::1]") return true;
    // A wildcard bind answers to the machine's own addresses, which a name
    // check cannot list: loopback names only, as above.
    if (bind == "0.0.0.0" || bind == "::") return false;
    return name == bound;
}

std::string HashHex(const std::string& data) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[17];
    static const char digits[] = "0123456789abcdef";
    for (int i = 15; i >= 0; --i) {
        text[i] = digits[h & 15];
        h >>= 4;
    }
    text[16] = 0;
    return text;
}

std::string CacheKey(const std::string& path, uint64_t size, int64_t mtimeNs, const std::string& what) {
    std::string data = path;
    data += '\0';
    data += std::to_string(size) + '\0' + std::to_string(mtimeNs) + '\0' + what;
    return HashHex(data);
}

std::vector<FoundFile> ListCgmFiles(const std::string& root, size_t limit) {
    std::vector<FoundFile> found;
    Walk(root, std::string(), 0, limit, found);
    return found;
}

}  // namespace lumora
