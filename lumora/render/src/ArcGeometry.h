#pragma once
// Angles and bounds of the curved shapes, shared by the extent and the
// drawing code.

#include "dg/Geometry.h"

#include <cmath>

namespace lmrender {

constexpr double kTwoPi = 6.283185307179586;

// Counter-clockwise sweep from `start` to `end`, in (0, 2*pi]: equal angles
// mean the whole turn, as for an arc whose start and end rays coincide.
inline double CcwSweep(double start, double end) {
    double s = std::fmod(end - start, kTwoPi);
    if (s < 0) s += kTwoPi;
    if (!(s > 0.0) || s >= kTwoPi) s = kTwoPi;
    return s;
}

// Coordinates beyond this are dropped: the page could not hold them together
// with ordinary ones, and their differences would overflow.
constexpr double kMaxCoordinate = 1e150;

inline bool Usable(double v) { return std::fabs(v) <= kMaxCoordinate; }  // false for NaN
inline bool Finite(const dg::DPoint2D& p) { return Usable(p.x) && Usable(p.y); }

// Extends `box` by the circular arc of centre c and radius r from `start`
// sweeping `sweep` radians (signed).
void ExtendByCircularArc(dg::DBox2D& box, const dg::DPoint2D& c, double r, double start, double sweep);

// Extends `box` by the elliptical arc P(t) = c + a1 cos t + a2 sin t for t
// from `start` to start + sweep (sweep >= 0).
void ExtendByEllipticalArc(dg::DBox2D& box, const dg::DPoint2D& c, const dg::DVec2& a1, const dg::DVec2& a2,
                           double start, double sweep);

}  // namespace lmrender
