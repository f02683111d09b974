#pragma once
// What lumora serve lets in: files under the served folders only, requests
// addressed to the server by a name it answers to, and the keys of its cache.

#include "util/Files.h"  // IsCgmName, WalkCgmFiles

#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

// The canonical path of `relative` under the canonical folder `root`, when it
// names a CGM file there: no empty, "." or ".." part, no NUL, and once every
// symbolic link is resolved still inside `root`. False otherwise.
bool ResolveUnder(const std::string& root, const std::string& relative, std::string& canonical);

// Whether a request's Host header names this server: localhost, a loopback
// address or the bound address, with the bound port or none. Any other name
// may be a DNS rebinding of a hostile page to this address.
bool HostAllowed(const std::string& host, const std::string& bind, int port);

// Whether `address` is a loopback address (127.0.0.0/8, ::1, localhost).
bool IsLoopback(const std::string& address);

// A file's cache key: 16 hex digits from its path, size, modification time
// and what is made of it.
std::string CacheKey(const std::string& path, uint64_t size, int64_t mtimeNs, const std::string& what);

// The 16 hex digits of the FNV-1a hash (64 bits) of `data`.
std::string HashHex(const std::string& data);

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
