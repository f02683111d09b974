#pragma once
// What lumora serve lets in: files under the served folders only, requests
// addressed to the server by a name it answers to, and the keys of its cache.

#include "util/Files.h"  // IsCgmName, WalkCgmFiles

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

// The canonical path of `relative` under the canonical folder `root`, when it
// names a CGM file there: no empty, "." or ".." part, no NUL, and once every
// symbolic link is resolved still inside `root`. False otherwise.
bool ResolveUnder(const std::string& root, const std::string& relative, std::string& canonical);

// The names a request's Host may give, besides the loopback names: the bound
// address, or for a wildcard bind (0.0.0.0, ::) every address of the
// machine's interfaces; and the names given (--host), lowercase.
std::vector<std::string> HostNames(const std::string& bind, const std::vector<std::string>& given);

// Whether a request's Host header names this server, with the bound port or
// none: one of `names`, or a loopback name (localhost, 127.0.0.1, [::1])
// when the request comes from this machine (`peer`, the client's address,
// is a loopback address). Any other name may be a DNS rebinding of a
// hostile page to this address; a loopback name from another machine is a
// forgery (no browser there sends it for this server).
bool HostAllowed(const std::string& host, const std::string& peer, const std::vector<std::string>& names, int port);

// Whether `address` is a loopback address (127.0.0.0/8, ::1, localhost).
bool IsLoopback(const std::string& address);

// A file's cache key: 16 hex digits from its path, size, modification time
// and what is made of it.
std::string CacheKey(const std::string& path, uint64_t size, int64_t mtimeNs, const std::string& what);

// The 16 hex digits of the FNV-1a hash (64 bits) of `data`.
std::string HashHex(const std::string& data);

// Why a request that changes the server's state (any method but GET, HEAD
// and OPTIONS) is refused, or empty when it is let in. A page of another
// origin may send a "simple" request (a form, fetch in no-cors mode) without
// asking, so the request must come from the server's own page: the browser's
// `Sec-Fetch-Site` says same-origin, or, without it, `Origin` is this server
// (`http://` and the Host the request was addressed to); with neither header
// it is refused. And it must carry `X-Lumora: 1`, a header no simple request
// can hold, so a browser that sends neither fetch header still asks first (a
// preflight this server never grants).
std::string WriteRefusal(const std::optional<std::string>& fetchSite, const std::optional<std::string>& origin,
                         const std::string& host, const std::string& marker);

// `bytes` random bytes from the kernel (getrandom, else /dev/urandom) as
// lowercase hex digits; empty when neither gives them.
std::string RandomHex(size_t bytes);

// A server path as a URL path: every byte but letters, digits, '-', '.',
// '_', '~' and '/' as %XX, so that any name (bytes that are not UTF-8, a
// newline, '#', '?', '%') reaches the server whole and the page never has to
// encode it.
std::string UrlPath(const std::string& raw);

// A name to show: every byte that is not part of valid UTF-8 becomes U+FFFD.
std::string DisplayName(const std::string& raw);

// Whether `name` is a drop's file name: 32 hex digits, then ".cgm" or
// ".cgm.gz".
bool IsDropName(const std::string& name);

// Makes room in the drop folder for one more file of `incoming` bytes:
// removes the oldest files (by modification time) until at most `maxCount`
// - 1 stay and their bytes and `incoming` together are at most `maxBytes`.
// Only drops count (IsDropName); a file being written is left alone.
void EvictOldestDrops(const std::string& folder, uint64_t incoming, uint64_t maxBytes, size_t maxCount);

// One file found under a served folder.
struct FoundFile {
    std::string Relative;  // path under the folder, '/' separated
    uint64_t Size = 0;
    int64_t MtimeMs = 0;
};

// Every CGM file under the canonical folder `root`, recursively, at most
// `limit` of them, but for hidden names (WalkCgmFiles). Symbolic links are
// followed to files that stay inside `root`, never to folders (no cycles).
std::vector<FoundFile> ListCgmFiles(const std::string& root, size_t limit);

}  // namespace lumora
