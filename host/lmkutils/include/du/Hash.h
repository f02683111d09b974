#pragma once
// FNV-1a, 64 bits: a hash of bytes that is stable across machines, runs and
// versions: hashes that users rely on (shares of a batch, cache keys) use it.

#include <cstddef>
#include <cstdint>

namespace du {

constexpr uint64_t kFnv64Basis = 14695981039346656037ull;
constexpr uint64_t kFnv64Prime = 1099511628211ull;

// FNV-1a of `size` bytes at `data`, continuing from `hash` (the offset basis
// for a fresh hash).
inline uint64_t Fnv1a64(const void* data, size_t size, uint64_t hash = kFnv64Basis) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * kFnv64Prime;
    return hash;
}

}  // namespace du
