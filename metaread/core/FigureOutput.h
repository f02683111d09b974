#pragma once
// Closed figures: the pieces between BEGIN FIGURE and END FIGURE bound one
// area. While a figure is open the readers draw its pieces onto a scratch
// sheet (CGMParser::CurrentSheetData gives it); at END FIGURE the pieces
// become closed contours here, and the contours one region of the picture.

#include "dg/Geometry.h"
#include "lm2d/DrawingSheetData.h"

#include <cstdint>
#include <vector>

namespace cgm {

// Steps a whole turn of an arc is sampled in.
constexpr int kFigureTurnSteps = 256;

// The closed contours of the pieces recorded on `pieces`, in their order,
// appended to `points` with the size of each in `sizes`:
//  - open pieces (polylines, disjoint segments, open arcs, curves) join one
//    contour, each from where the one before ended (a gap is a straight
//    edge); an arc runs from whichever end lies nearer;
//  - a closed piece (polygon, rectangle, circle, ellipse, chord or pie)
//    closes the contour before it and is a contour of its own;
//  - the last contour closes with its last point.
// Contours of fewer than three points are left out. `arcPoints` is what is
// left of the load's budget of sampled arc points (spent here); without it
// an arc is its end and middle points.
void FigureContours(const lm2d::DrawingSheetData& pieces, std::vector<dg::DPoint2D>& points,
                    std::vector<uint32_t>& sizes, long long& arcPoints);

}  // namespace cgm
