/*
 * Gives back a run of points as one piece that covers all of it, or no piece for an empty run.
 */
#include "lm2d/Primitives.h"

namespace lm2d {

std::vector<ArcFitPiece> FitArcs(const dg::DPoint2D* pts, uint64_t n, double tolerance) {
    std::vector<ArcFitPiece> pieces;
    if (n == 0) return pieces;
    ArcFitPiece whole;
    whole.First = 0;
    whole.Count = n;
    pieces.push_back(whole);
    return pieces;
}

}  // namespace lm2d
