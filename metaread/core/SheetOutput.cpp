/*
 * Filters points with NaN or infinite coordinates out of primitives, in place, and passes the rest
 * to a sheet. The polyline and polygon functions go through FinitePointCount, which scans with
 * AllFinite and compacts only when that fails. They compare the returned count with the original:
 * equal means nothing was lost, so even a short or empty primitive goes on, while zero after a
 * loss means it is not drawn. AddBitmap filters nothing and only settles who owns the block.
 */
#include "core/SheetOutput.h"

#include <cstdint>
#include <cstring>

namespace cgm {

namespace {

// Points a primitive that lost some still needs to be drawn.
size_t MinimumPoints(PointShape shape) {
    switch (shape) {
        case PointShape::Polygon: return 3;
        case PointShape::Polyline:
        case PointShape::DisjointPolyline: return 2;
    }
    return 2;
}

// True when no coordinate is infinite or NaN. A coordinate is when all its
// exponent bits are set, and only then does adding one to its exponent
// carry into the sign bit; plain integer steps without an early exit, which
// the compiler turns into vector code.
bool AllFinite(const dg::DPoint2D* points, size_t n) {
    static_assert(sizeof(dg::DPoint2D) == 2 * sizeof(double), "points are two packed doubles");
    const uint64_t exponent = 0x7FF0000000000000ULL, exponentOne = 1ULL << 52;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(points);
    uint64_t carries = 0;
    for (size_t i = 0; i < 2 * n; ++i) {
        uint64_t bits;
        std::memcpy(&bits, bytes + i * sizeof bits, sizeof bits);
        // The largest finite exponent, 0x7FE, becomes 0x7FF and leaves the top bit clear; 0x7FF
        // becomes 0x800 and sets it. The OR keeps that bit once any coordinate has set it.
        carries |= (bits & exponent) + exponentOne;
    }
    return (carries >> 63) == 0;
}

}  // namespace

size_t CompactFinitePoints(dg::DPoint2D* points, size_t n) {
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!IsFinite(points[i])) continue;
        // kept never passes i, so a move overwrites only points already examined.
        if (kept != i) points[kept] = points[i];
        ++kept;
    }
    return kept;
}

size_t CompactFiniteSegments(dg::DPoint2D* points, size_t n) {
    size_t kept = 0, i = 0;
    // Written as i + 1 < n because n - 1 would wrap around for an empty run.
    for (; i + 1 < n; i += 2) {
        if (!IsFinite(points[i]) || !IsFinite(points[i + 1])) continue;
        if (kept != i) {
            points[kept] = points[i];
            points[kept + 1] = points[i + 1];
        }
        kept += 2;
    }
    // i is still below n only when n is odd. With n = 5 and a bad first pair, points 2 and 3 move
    // to 0 and 1, and point 4 lands at 2.
    if (i < n && IsFinite(points[i])) points[kept++] = points[i];
    return kept;
}

size_t FinitePointCount(dg::DPoint2D* points, size_t n, PointShape shape) {
    if (!points) return 0;
    if (AllFinite(points, n)) return n;  // the common case: nothing to drop, nothing moved
    size_t kept = shape == PointShape::DisjointPolyline ? CompactFiniteSegments(points, n)
                                                        : CompactFinitePoints(points, n);
    // A three-point disjoint polyline reduced to its unpaired point has kept = 1, below the
    // minimum of 2, and yields 0.
    return kept < MinimumPoints(shape) ? 0 : kept;
}

bool AddFinitePolyline(lm2d::DrawingSheetData* sheet, lm2d::dvPoint2DList& list, bool disjoint) {
    if (!sheet) return false;
    size_t n = list.GetSize();
    size_t kept = FinitePointCount(list.Points.data(), n,
                                   disjoint ? PointShape::DisjointPolyline : PointShape::Polyline);
    if (kept != n) {
        list.Points.resize(kept);
        if (kept == 0) return false;
    }
    sheet->AddPolyline(list, disjoint);
    return true;
}

bool AddFinitePolygon(lm2d::DrawingSheetData* sheet, lm2d::dvPoint2DList& list) {
    if (!sheet) return false;
    size_t n = list.GetSize();
    size_t kept = FinitePointCount(list.Points.data(), n, PointShape::Polygon);
    if (kept != n) {
        list.Points.resize(kept);
        if (kept == 0) return false;
    }
    sheet->AddPolygon(list);
    return true;
}

bool AddFinitePolygon(lm2d::DrawingSheetData* sheet, int count, dg::DPoint2D* points) {
    if (!sheet) return false;
    // The sign is tested before the cast, since a negative count would turn into a huge size_t.
    size_t n = count > 0 && points ? static_cast<size_t>(count) : 0;
    size_t kept = FinitePointCount(points, n, PointShape::Polygon);
    if (kept != n && kept == 0) return false;
    sheet->AddPolygon(static_cast<int>(kept), points);
    return true;
}

bool FinishPolylinePoints(lm2d::DrawingSheetData& sheet, dg::DPoint2D* points, size_t n, bool disjoint) {
    size_t kept = FinitePointCount(points, n, disjoint ? PointShape::DisjointPolyline : PointShape::Polyline);
    if (kept == n) return true;
    // The points already sit in the sheet's pool, compacted in place, so only the primitive's
    // length needs correcting.
    sheet.TrimLastPolyline(kept);
    return kept != 0;
}

bool AddBitmap(lm2d::DrawingSheetData* sheet, float left, float top, float right, float bottom, unsigned char* block,
               unsigned long size) {
    if (!sheet) {
        delete[] block;
        return false;
    }
    sheet->AddDIB(left, top, right, bottom, block, size, false);
    return true;
}

}  // namespace cgm
