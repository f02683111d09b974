#include "serve/ServePaths.h"

#include "du/Hash.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace lumora {

namespace {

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

}  // namespace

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
    uint64_t h = du::Fnv1a64(data.data(), data.size());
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
    if (limit == 0) return found;
    WalkCgmFiles(root, [&](const WalkedFile& w) {
        struct stat st = w.Status;
        if (S_ISLNK(st.st_mode)) {
            std::string target;
            if (!Canonical(w.Path, target) || !Inside(root, target) || stat(target.c_str(), &st) != 0) return true;
        }
        if (!S_ISREG(st.st_mode)) return true;
        FoundFile f;
        f.Relative = w.Relative;
        f.Size = static_cast<uint64_t>(st.st_size);
        f.MtimeMs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        found.push_back(f);
        return found.size() < limit;
    });
    return found;
}

}  // namespace lumora
