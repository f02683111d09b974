// Markers of POLYMARKER (clear text: MARKER), made of the drawing model's
// own primitives: each point becomes a marker of the current type centred on
// it, drawn with the marker pen.
//
// Plots hold many markers, so the strokes of one element go out together:
// the plus, asterisk and cross markers of an element share one disjoint
// polyline, circles are one closed polyline each, dots one small filled
// square each.
#pragma once

#include "dg/Geometry.h"
#include "lm2d/DrawingSheetData.h"

#include <cstddef>

namespace cgm {

// MARKER TYPE values the model draws; any other value draws an asterisk.
enum class MarkerType : int { Dot = 1, Plus = 2, Asterisk = 3, Circle = 4, Cross = 5 };
MarkerType MarkerTypeOf(int value);

// The marker attributes a reader keeps, and the size they give in VDC.
struct MarkerAttributes {
    int Type = 3;             // MARKER TYPE as read
    double Size = 1.0;        // MARKER SIZE as read: a factor (scaled) or VDC units (absolute)
    bool Scaled = true;       // MARKER SIZE SPECIFICATION MODE: scaled (the default) or absolute
    double ExtentSide = 1.0;  // the larger side of the picture's VDC extent, in the units points are in

    // The picture's VDC extent (two corners, in the units points are in).
    void SetExtent(double x1, double y1, double x2, double y2);
    // Scaled: Size times the nominal size, 1 % of the larger side of the
    // extent; absolute: Size itself.
    double SizeInVdc() const;
};

// Points of the sheet's pool one marker of that type takes.
size_t MarkerPoints(MarkerType type);

// Adds a marker of `type` and `size` (overall width in VDC) centred on each
// of points[0, n) to the sheet: CurrentPen 4, solid strokes, a dot filled in
// the marker pen's colour without an edge; every drawing member it changes is
// put back afterwards. A point or size that is not finite, or a marker that
// would reach beyond the finite range, gives no marker. Null sheet: nothing.
// Returns the number of markers added.
size_t AddMarkers(lm2d::DrawingSheetData* sheet, const dg::DPoint2D* points, size_t n, int type, double size);

}  // namespace cgm
