#include "serve/ServePaths.h"

#include "du/Hash.h"
#include "util/Quoting.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::vector<std::string> HostNames(const std::string& bind, const std::vector<std::string>& given) {
    std::vector<std::string> names;
    auto add = [&names](std::string name) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.find(':') != std::string::npos && name.front() != '[') name = "[" + name + "]";
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    if (bind == "0.0.0.0" || bind == "::") {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            for (ifaddrs* i = list; i; i = i->ifa_next) {
                if (!i->ifa_addr) continue;
                int family = i->ifa_addr->sa_family;
                if (family != AF_INET && (family != AF_INET6 || bind != "::")) continue;
                char text[INET6_ADDRSTRLEN] = {0};
                const void* at = family == AF_INET
                                     ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr)
                                     : static_cast<const void*>(
                                           &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr);
                if (inet_ntop(family, at, text, sizeof text) && !IsLoopback(text)) add(text);
            }
            freeifaddrs(list);
        }
    } else if (!IsLoopback(bind)) {
        add(bind);
    }
    for (const auto& name : given) add(name);
    return names;
}

bool HostAllowed(const std::string& host, const std::string& peer, const std::vector<std::string>& names, int port) {
    std::string name, given;
    SplitHost(host, name, given);
    if (name.empty() || (!given.empty() && given != std::to_string(port))) return false;
    if (name == "localhost" || name == "127.0.0.1" || name == "[::1]") {
        std::string from = peer.compare(0, 7, "::ffff:") == 0 ? peer.substr(7) : peer;
        return IsLoopback(from);
    }
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string WriteRefusal(const std::optional<std::string>& fetchSite, const std::optional<std::string>& origin,
                         const std::string& host, const std::string& marker) {
    if (fetchSite) {
        if (*fetchSite != "same-origin") return "a request from another site changes nothing here";
    } else if (origin) {
        std::string own = "http://" + host;
        std::string given = *origin;
        for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : given) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (given != own) return "a request from another origin changes nothing here";
    } else {
        return "a request that does not say where it comes from changes nothing here";
    }
    if (marker != "1") return "a request without X-Lumora: 1 changes nothing here";
    return std::string();
}

std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(&raw[got], bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < bytes) {
        int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::string();
        got = 0;
        while (got < bytes) {
            ssize_t n = read(fd, &raw[got], bytes - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        close(fd);
        if (got < bytes) return std::string();
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : raw) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string UrlPath(const std::string& raw) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : raw) {
        if (std::isalnum(c) && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string DisplayName(const std::string& raw) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    size_t at = 0;
    while (at < raw.size()) {
        size_t n = Utf8Length(p + at, raw.size() - at);
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++at;
        } else {
            out.append(raw, at, n);
            at += n;
        }
    }
    return out;
}

bool IsDropName(const std::string& name) {
    if (name.size() < 36 || name.find_first_not_of("0123456789abcdef") != 32) return false;
    std::string tail = name.substr(32);
    return tail == ".cgm" || tail == ".cgm.gz";
}

void EvictOldestDrops(const std::string& folder, uint64_t incoming, uint64_t maxBytes, size_t maxCount) {
    struct Drop {
        std::string Path;
        uint64_t Size;
        int64_t MtimeNs;
    };
    std::vector<Drop> drops;
    uint64_t total = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (!IsDropName(e->d_name)) continue;
            std::string path = folder + "/" + e->d_name;
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            drops.push_back({path, static_cast<uint64_t>(st.st_size),
                             static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
            total += static_cast<uint64_t>(st.st_size);
        }
        closedir(dir);
    }
    std::sort(drops.begin(), drops.end(), [](const Drop& a, const Drop& b) {
        return a.MtimeNs != b.MtimeNs ? a.MtimeNs < b.MtimeNs : a.Path < b.Path;
    });
    size_t count = drops.size();
    for (const Drop& d : drops) {
        if (count < maxCount && total + incoming <= maxBytes) break;
        if (unlink(d.Path.c_str()) == 0 || errno == ENOENT) {
            unlink((d.Path + ".name").c_str());  // the name it was dropped under
            --count;
            total -= d.Size;
        }
    }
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
