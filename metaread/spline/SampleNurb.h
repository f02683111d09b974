#pragma once
// Turning a B-spline curve into the polyline a sheet draws.

#include "lm2d/PointList.h"
#include "spline/Nurb.h"

// Appends the curve's points from parameter start to end in 100 equal steps,
// with the curve's corner parameters inserted between the samples they fall
// between, each point's x and y multiplied by scale. Parameters that cannot be
// evaluated add nothing; start > end adds nothing.
void SampleNurbCurve(const nurbCurve* curve, float start, float end, double scale, lm2d::dvPoint2DList& list);
