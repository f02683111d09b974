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

size_t RoundToPages(size_t bytes) {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    return (bytes + page - 1) / page * page;
}

// Large pools are written front to back once: huge pages cut the page faults
// of filling them by a factor of 512 where the kernel offers them. What a
// partly written huge page holds beyond the points is handed back by
// ReleaseSpare when the drawing moves on to another sheet.
void AdviseHuge(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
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
        bytes = RoundToPages(bytes);
        void* block;
        if (MappedBytes) {
            block = mremap(Block, MappedBytes, bytes, MREMAP_MAYMOVE);
            if (block == MAP_FAILED) throw std::bad_alloc();
        } else {
            block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) throw std::bad_alloc();
            if (Size) std::memcpy(block, static_cast<const void*>(Block), Size * sizeof(dg::DPoint2D));
            std::free(Block);
        }
        AdviseHuge(block, bytes);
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
