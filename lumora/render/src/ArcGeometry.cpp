#include "ArcGeometry.h"

namespace lmrender {

namespace {

// True when angle a lies on the way from `start` over `sweep` (signed).
bool OnSweep(double a, double start, double sweep) {
    if (std::fabs(sweep) >= kTwoPi) return true;
    double from = sweep >= 0 ? start : start + sweep;
    double d = std::fmod(a - from, kTwoPi);
    if (d < 0) d += kTwoPi;
    return d <= std::fabs(sweep);
}

void ExtendFinite(dg::DBox2D& box, const dg::DPoint2D& p) {
    if (Finite(p)) box.Extend(p);
}

}  // namespace

void ExtendByCircularArc(dg::DBox2D& box, const dg::DPoint2D& c, double r, double start, double sweep) {
    if (!Finite(c) || !std::isfinite(r) || !std::isfinite(start) || !std::isfinite(sweep)) return;
    ExtendFinite(box, {c.x + r * std::cos(start), c.y + r * std::sin(start)});
    ExtendFinite(box, {c.x + r * std::cos(start + sweep), c.y + r * std::sin(start + sweep)});
    for (int k = 0; k < 4; ++k) {
        double a = k * kTwoPi / 4;
        if (OnSweep(a, start, sweep)) ExtendFinite(box, {c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
}

void ExtendByEllipticalArc(dg::DBox2D& box, const dg::DPoint2D& c, const dg::DVec2& a1, const dg::DVec2& a2,
                           double start, double sweep) {
    if (!Finite(c) || !std::isfinite(start) || !std::isfinite(sweep)) return;
    dg::DEllipse2D e(c, a1, a2);
    ExtendFinite(box, e.PointAt(start));
    ExtendFinite(box, e.PointAt(start + sweep));
    // x(t) and y(t) are extreme where their derivatives vanish:
    // -a1.x sin t + a2.x cos t = 0, i.e. t = atan2(a2.x, a1.x) (+ pi).
    double tx = std::atan2(a2.x, a1.x), ty = std::atan2(a2.y, a1.y);
    const double candidates[] = {tx, tx + kTwoPi / 2, ty, ty + kTwoPi / 2};
    for (double t : candidates)
        if (OnSweep(t, start, sweep)) ExtendFinite(box, e.PointAt(t));
}

}  // namespace lmrender
