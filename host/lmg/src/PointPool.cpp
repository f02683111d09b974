#include "lm2d/PointPool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#define LMG_POOL_MAPPING 1
#endif

namespace lm2d {

namespace {

constexpr size_t kFirstCapacity = 64;
#if LMG_POOL_MAPPING
// From this size on a pool gets a mapping of its own.
constexpr size_t kMappedBytes = size_t(1) << 20;

// Huge pages come only to whole, aligned 2 MiB stretches of a mapping: every
// mapping starts on such a boundary and spans whole ones, and growth moves
// the pages to a new aligned mapping rather than wherever mremap would put
// them. Unaligned, a pool is filled with 4 KiB page faults, each of which
// costs as much as writing several thousand points on a virtual machine.
constexpr size_t kHugeBytes = size_t(2) << 20;

size_t RoundToHuge(size_t bytes) { return (bytes + kHugeBytes - 1) / kHugeBytes * kHugeBytes; }

size_t RoundToPages(size_t bytes) {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    return (bytes + page - 1) / page * page;
}

// A fresh mapping of `bytes` (a multiple of kHugeBytes) starting on a
// kHugeBytes boundary, advised for huge pages; nullptr when none can be had.
void* MapAligned(size_t bytes) {
    if (bytes > SIZE_MAX - kHugeBytes) return nullptr;
    void* raw = mmap(nullptr, bytes + kHugeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(raw);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kHugeBytes - 1) & ~(kHugeBytes - 1));
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    char* end = start + bytes + kHugeBytes;
    if (aligned + bytes < end) munmap(aligned + bytes, static_cast<size_t>(end - (aligned + bytes)));
#ifdef MADV_HUGEPAGE
    // Large pools are written front to back once: huge pages cut the page
    // faults of filling them by a factor of 512 where the kernel offers them.
    madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
    return aligned;
}
#endif

}  // namespace

PointPool::~PointPool() { Release(); }

void PointPool::Release() {
#if LMG_POOL_MAPPING
    if (MappedBytes) {
        munmap(Block, MappedBytes);
    } else
#endif
    {
        std::free(Block);
    }
    Block = nullptr;
    Size = Capacity = MappedBytes = SpareReleasedAt = 0;
}

void PointPool::ReleaseSpare() {
#if LMG_POOL_MAPPING
    if (MappedBytes) {
        if (SpareReleasedAt == Size) return;
        SpareReleasedAt = Size;
        size_t used = RoundToPages(Size * sizeof(dg::DPoint2D));
        if (used < MappedBytes) madvise(reinterpret_cast<char*>(Block) + used, MappedBytes - used, MADV_DONTNEED);
        return;
    }
#endif
    // Sheets of a few hundred points each are common (one per picture); the
    // doubling would otherwise leave up to half of every pool unused.
    if (Size == Capacity) return;
    if (Size == 0) {
        Release();
        return;
    }
    if (void* block = std::realloc(static_cast<void*>(Block), Size * sizeof(dg::DPoint2D))) {
        Block = static_cast<dg::DPoint2D*>(block);
        Capacity = Size;
    }
}

void PointPool::Append(const dg::DPoint2D* points, size_t n) {
    if (!n) return;
    dg::DPoint2D* at = Extend(n);
    std::memcpy(static_cast<void*>(at), points, n * sizeof(dg::DPoint2D));
}

void PointPool::Grow(size_t extra) {
    if (extra > kMaxPoints - Size) throw std::bad_alloc();
    size_t want = Size + extra;
    size_t capacity = Capacity < kFirstCapacity ? kFirstCapacity : Capacity;
    while (capacity < want) capacity *= 2;
    size_t bytes = capacity * sizeof(dg::DPoint2D);
#if LMG_POOL_MAPPING
    if (bytes >= kMappedBytes) {
        bytes = RoundToHuge(bytes);
        void* block = MapAligned(bytes);
        if (!block) throw std::bad_alloc();
        if (MappedBytes) {
            // The pages move (no copy) into the head of the new mapping.
            if (mremap(Block, MappedBytes, MappedBytes, MREMAP_MAYMOVE | MREMAP_FIXED, block) == MAP_FAILED) {
                munmap(block, bytes);
                throw std::bad_alloc();
            }
        } else {
            if (Size) std::memcpy(block, static_cast<const void*>(Block), Size * sizeof(dg::DPoint2D));
            std::free(Block);
        }
        Block = static_cast<dg::DPoint2D*>(block);
        MappedBytes = bytes;
        Capacity = bytes / sizeof(dg::DPoint2D);
        return;
    }
#endif
    void* block = std::realloc(static_cast<void*>(Block), bytes);
    if (!block) throw std::bad_alloc();
    Block = static_cast<dg::DPoint2D*>(block);
    Capacity = capacity;
}

}  // namespace lm2d
