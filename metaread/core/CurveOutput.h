#pragma once
// Curves shared by both encodings: the centre arc in either sweep and the
// sampled cubic Bezier segments of POLYBEZIER.

#include "dg/Geometry.h"
#include "lm2d/DrawingData.h"
#include "lm2d/DrawingSheetData.h"

#include <cstddef>

namespace cgm {

// The arc about `centre` from the start vector to the end vector, swept
// counter-clockwise, or clockwise when `reversed` (ARC CENTRE REVERSED). The
// model's arcs run counter-clockwise, so a reversed arc is the one from the
// end angle to the start angle.
dg::DCircularArc2D CentreArc(const dg::DPoint2D& centre, double radius, const dg::DVec2& start, const dg::DVec2& end,
                             bool reversed);

// ELLIPSE: a full turn, filled as a pie unless the fill style is hollow; a
// hollow ellipse takes the closure of the last arc of the picture body
// (`lastArcStyle`; 0 or open before the first arc: the outline alone).
void AddEllipse(lm2d::DrawingSheetData* sheet, const lm2d::DrawingData& drawing, const dg::DEllipse2D& ellipse,
                int lastArcStyle);

// POLYBEZIER continuity indicators.
enum BezierContinuity : int { kDiscontinuousBezier = 1, kContinuousBezier = 2 };

// Whole segments n points make with that continuity: 0 for fewer than four
// points or another continuity. A POLYBEZIER of no segment draws nothing and
// must not make a sheet.
size_t BezierSegmentCount(int continuity, size_t n);

// Samples the cubic Bezier segments of points[0, n) into open polylines with
// the line pen: discontinuous segments take four points each, continuous ones
// four for the first and three for each next (starting where the last one
// ended). Points that make no whole segment are dropped, as is a segment with
// a non-finite control point. Any other continuity draws nothing. The number
// of segments drawn.
size_t AddPolyBezier(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const dg::DPoint2D* points, size_t n,
                     int continuity);

// PARABOLIC ARC: the parabola from `start` to `end` whose tangents there meet
// at `tangent`, which is the quadratic Bezier curve of those three points,
// drawn as the one cubic segment that traces it exactly. False when a point
// is not finite (nothing drawn).
bool AddParabolicArc(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const dg::DPoint2D& tangent,
                     const dg::DPoint2D& start, const dg::DPoint2D& end);

}  // namespace cgm
