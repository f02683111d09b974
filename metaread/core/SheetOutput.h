// Safe hand-over of point primitives and bitmaps to a sheet, shared by both
// encodings. A point with a non-finite coordinate is left out of every
// primitive, as circles, arcs and curves leave out a non-finite centre or
// radius: no primitive reaches the drawing with a point it cannot place. A
// primitive that lost points and no longer has the points its shape needs
// (2 for a polyline, one whole segment for a disjoint polyline, 3 for a
// polygon) is not drawn; one that lost none is drawn as the file gives it.
// Every call accepts a null sheet (no sheet past the drawing's last one) and
// then draws nothing.
#pragma once

#include "dg/Geometry.h"
#include "lm2d/DrawingSheetData.h"
#include "lm2d/PointList.h"

#include <cmath>
#include <cstddef>

namespace cgm {

inline bool IsFinite(const dg::DPoint2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool IsFinite(const dg::DVec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The shape a run of points is drawn as.
enum class PointShape { Polyline, DisjointPolyline, Polygon };

// Moves the finite points of points[0, n) to the front, in order, and returns
// how many there are.
size_t CompactFinitePoints(dg::DPoint2D* points, size_t n);
// The same for the segments of a disjoint polyline: a pair with a non-finite
// end goes as a whole, so the rest stay paired; an unpaired last point stays
// when it is finite.
size_t CompactFiniteSegments(dg::DPoint2D* points, size_t n);

// Drops the non-finite points of points[0, n) for a primitive of `shape` and
// returns how many of the front points to draw: n when every point is finite
// (nothing is moved), 0 when the primitive is not to be drawn.
size_t FinitePointCount(dg::DPoint2D* points, size_t n, PointShape shape);

// Drop the non-finite points of the list (in place) and add what is left;
// true when a primitive was added.
bool AddFinitePolyline(lm2d::DrawingSheetData* sheet, lm2d::dvPoint2DList& list, bool disjoint);
bool AddFinitePolygon(lm2d::DrawingSheetData* sheet, lm2d::dvPoint2DList& list);
bool AddFinitePolygon(lm2d::DrawingSheetData* sheet, int count, dg::DPoint2D* points);

// For a polyline read straight into the sheet's pool: `points` and `n` are
// what sheet.AddPolylinePoints(n, disjoint) gave, all written, and nothing
// was added to the sheet since. Drops the non-finite points from that
// primitive, or the primitive itself when too few are left; true when it
// stays.
bool FinishPolylinePoints(lm2d::DrawingSheetData& sheet, dg::DPoint2D* points, size_t n, bool disjoint);

// Adds a bitmap block (allocated with new unsigned char[]) to the sheet,
// which takes it over; without a sheet the block is released. True when it
// was added.
bool AddBitmap(lm2d::DrawingSheetData* sheet, float left, float top, float right, float bottom, unsigned char* block,
               unsigned long size);

}  // namespace cgm
