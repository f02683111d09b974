#pragma once
// The point store of one sheet: one contiguous array of points that grows
// without copying. Large pools live in their own memory mapping, which grows
// in place or is moved by the kernel (mremap): no copy and no second block are
// ever held during growth, and capacity not yet written is not resident, so a
// pool costs about the bytes of the points it holds (plus, while it is being
// filled, the unwritten rest of one huge page; see ReleaseSpare). Small pools
// use the ordinary heap.
//
// Read access mirrors a const std::vector: size(), empty(), data(),
// operator[], begin()/end() (plain pointers).

#include "dg/Geometry.h"
#include "lmg/Export.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace lm2d {

class LMG_API PointPool {
public:
    using value_type = dg::DPoint2D;
    using const_iterator = const dg::DPoint2D*;
    using iterator = const dg::DPoint2D*;
    using size_type = size_t;
    // Primitives address points with 32-bit indices: 64 GiB of points, far
    // beyond any memory a load can have. Growth past it fails like any
    // allocation that cannot be had.
    static constexpr size_t kMaxPoints = UINT32_MAX;

    PointPool() = default;
    ~PointPool();
    PointPool(const PointPool&) = delete;
    PointPool& operator=(const PointPool&) = delete;

    size_t size() const { return Size; }
    bool empty() const { return Size == 0; }
    size_t capacity() const { return Capacity; }
    const dg::DPoint2D* data() const { return Block; }
    const dg::DPoint2D* begin() const { return Block; }
    const dg::DPoint2D* end() const { return Block + Size; }
    const dg::DPoint2D& operator[](size_t i) const { return Block[i]; }
    const dg::DPoint2D& back() const { return Block[Size - 1]; }

    // Makes room for n more points at the end and returns the first of them;
    // their contents are undefined until written. Throws std::bad_alloc when
    // the memory cannot be had, as a vector would.
    dg::DPoint2D* Extend(size_t n) {
        if (n > Capacity - Size) Grow(n);
        dg::DPoint2D* at = Block + Size;
        Size += n;
        return at;
    }
    void Append(const dg::DPoint2D* points, size_t n);
    // Drops the points from index n on (n <= size()).
    void Truncate(size_t n) {
        if (n < Size) Size = n;
    }

    // Hands back memory that holds no points yet: a heap pool shrinks to its
    // points, a mapped one returns what lies past the huge page the last
    // points were written to. Points appended later still fit.
    void ReleaseSpare();

private:
    void Grow(size_t extra);
    void Release();

    dg::DPoint2D* Block = nullptr;
    size_t Size = 0;
    size_t Capacity = 0;
    size_t MappedBytes = 0;      // non-zero when Block is a mapping of its own
    size_t SpareReleasedAt = 0;  // Size when ReleaseSpare last ran
};

static_assert(std::is_trivially_copyable<dg::DPoint2D>::value, "points are moved as bytes");

}  // namespace lm2d
