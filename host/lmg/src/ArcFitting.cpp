// Arc fitting: a polyline that a producer flattened from circular arcs is
// split into arcs and polyline pieces.
//
// Guarantees (every one is checked on the actual input points, never assumed
// from the fit):
//  - each input point of an arc piece lies within `tolerance` of the arc's
//    circle (|distance to centre - radius| plus a bound on the rounding error
//    of that test stays <= tolerance);
//  - between two consecutive points of an arc piece the arc turns by at most
//    15 degrees, or, for a coarser step, bulges from their chord by at most
//    `tolerance`; all steps turn in one direction. So the points of a square
//    or a hexagon (which lie on one circle) stay a polyline, while a producer's
//    flattening with 24 or more segments per turn is recognised even when
//    its chords miss the true arc by more than the tolerance;
//  - the total sweep is at most one full turn; SweepAngle is signed,
//    positive counter-clockwise, StartAngle is the angle of the first point;
//  - an arc piece has at least 4 points: any three points lie on some
//    circle, so a three-point "arc" carries no evidence of a curve;
//  - runs that are straight within the tolerance stay polyline, as do runs
//    with duplicates only, exactly collinear runs (the fit is singular) and
//    runs that hold a non-finite coordinate (every test is written so that
//    NaN fails it); centre, radius and angles are finite;
//  - pieces cover the input in order and consecutive pieces share their end
//    point; a tolerance that is not a positive finite number, or fewer than
//    4 points, gives one polyline piece.
//
// Search: greedy from a start point s. A run [s, e] is accepted when it fits
// an arc or is straight within the tolerance (a densely sampled curve looks
// straight over a few points and shows its curvature only over a longer
// run). The window of 4 points at s is tested; if it is refused, s advances
// by one (O(1) per point). Otherwise the run is extended by doubling its
// length until a test refuses it or the input ends, then a binary search
// between the longest accepted and the shortest refused length finds the run
// that is kept: an arc piece when it fits an arc and is not straight, else
// its points join the pending polyline piece. A test of a run of L points
// costs O(L): an algebraic least-squares circle (Kasa) on coordinates taken
// relative to the run's first point and centred on their mean, refined by a
// few Gauss-Newton steps of the geometric fit when only the residuals
// failed, then one checking pass. All probes for a run are at most twice as
// long as the run that is consumed, and there are O(log L) of them, so the
// whole input costs O(n log n) whatever its shape. The next run starts at
// the last point of the previous one, so consecutive arcs share their end
// point.

#include "lm2d/Primitives.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace lm2d {

namespace {

constexpr uint64_t kMinArcPoints = 4;
// A radius beyond this many times the run's extent is a straight line for
// every practical purpose, and its residuals cannot be computed reliably.
constexpr double kMaxRadiusPerExtent = 1e6;
constexpr int kRefineSteps = 3;
// Cosine of the largest turn between two points that is accepted whatever
// the arc's bulge over their chord (15 degrees).
constexpr double kCosFreeStep = 0.96592582628906828675;
constexpr double kTwoPi = 6.283185307179586476925286766559;

struct Circle {
    double Cx = 0.0, Cy = 0.0, R = 0.0;  // centre relative to the run's first point
};

enum class Check { Fits, Residual, Shape };

// Monotone stand-in for the angle of (x, y): [0, 4) for [0, 2 pi), one unit
// per quarter turn. Cheap, and exact for deciding whether a run turns more
// than once around.
inline double PseudoAngle(double x, double y) {
    double p = x / (std::fabs(x) + std::fabs(y));
    return y < 0.0 ? 3.0 + p : 1.0 - p;
}

class RunFitter {
public:
    RunFitter(const dg::DPoint2D* pts, double tolerance) : Pts(pts), Tol(tolerance) {}

    // Whether points [s, e] lie on one arc; the circle (relative to pts[s]) in *out.
    bool Fit(uint64_t s, uint64_t e, Circle* out) const {
        const double ox = Pts[s].x, oy = Pts[s].y;
        if (!std::isfinite(ox) || !std::isfinite(oy)) return false;
        const double count = static_cast<double>(e - s + 1);
        double su = 0.0, sv = 0.0, extent = 0.0;
        for (uint64_t i = s; i <= e; ++i) {
            double u = Pts[i].x - ox, v = Pts[i].y - oy;
            su += u;
            sv += v;
            extent = std::max(extent, std::max(std::fabs(u), std::fabs(v)));
        }
        if (!std::isfinite(su) || !std::isfinite(sv) || !std::isfinite(extent) || !(extent > 0.0)) return false;
        const double mu = su / count, mv = sv / count;
        double saa = 0, sbb = 0, sab = 0, saaa = 0, sbbb = 0, saab = 0, sabb = 0;
        for (uint64_t i = s; i <= e; ++i) {
            double a = Pts[i].x - ox - mu, b = Pts[i].y - oy - mv;
            double aa = a * a, bb = b * b;
            saa += aa;
            sbb += bb;
            sab += a * b;
            saaa += aa * a;
            sbbb += bb * b;
            saab += aa * b;
            sabb += a * bb;
        }
        const double det = saa * sbb - sab * sab;
        const double scale = saa + sbb;
        if (!(det > 1e-12 * scale * scale)) return false;  // collinear or degenerate
        const double ra = 0.5 * (saaa + sabb), rb = 0.5 * (sbbb + saab);
        const double ca = (ra * sbb - rb * sab) / det;
        const double cb = (saa * rb - sab * ra) / det;
        Circle c;
        c.Cx = mu + ca;
        c.Cy = mv + cb;
        c.R = std::sqrt(ca * ca + cb * cb + scale / count);
        if (!Plausible(c, extent)) return false;
        Check first = Verify(s, e, c, extent);
        if (first == Check::Fits) {
            *out = c;
            return true;
        }
        if (first == Check::Shape) return false;
        if (!Refine(s, e, c) || !Plausible(c, extent)) return false;
        if (Verify(s, e, c, extent) != Check::Fits) return false;
        *out = c;
        return true;
    }

    // Whether every point of [s, e] lies within the tolerance of the segment
    // from pts[s] to pts[e] (a straight run is better kept as a polyline).
    bool Straight(uint64_t s, uint64_t e) const {
        const double ox = Pts[s].x, oy = Pts[s].y;
        const double dx = Pts[e].x - ox, dy = Pts[e].y - oy;
        const double len2 = dx * dx + dy * dy;
        for (uint64_t i = s; i <= e; ++i) {
            double u = Pts[i].x - ox, v = Pts[i].y - oy;
            double t = len2 > 0.0 ? (u * dx + v * dy) / len2 : 0.0;
            t = std::min(1.0, std::max(0.0, t));
            double px = u - t * dx, py = v - t * dy;
            if (!(px * px + py * py <= Tol * Tol)) return false;
        }
        return true;
    }

    // The arc piece of a run that fits.
    ArcFitPiece MakeArc(uint64_t s, uint64_t e, const Circle& c) const {
        const double ox = Pts[s].x, oy = Pts[s].y;
        ArcFitPiece piece;
        piece.IsArc = true;
        piece.First = s;
        piece.Count = e - s + 1;
        piece.Center = dg::DPoint2D(ox + c.Cx, oy + c.Cy);
        piece.Radius = c.R;
        double px = -c.Cx, py = -c.Cy;
        piece.StartAngle = std::atan2(py, px);
        double sweep = 0.0;
        for (uint64_t i = s + 1; i <= e; ++i) {
            double wx = Pts[i].x - ox - c.Cx, wy = Pts[i].y - oy - c.Cy;
            sweep += std::atan2(px * wy - py * wx, px * wx + py * wy);
            px = wx;
            py = wy;
        }
        piece.SweepAngle = std::max(-kTwoPi, std::min(kTwoPi, sweep));
        return piece;
    }

    // Whether the piece is finite (a final guard; Fit already implies it).
    static bool Finite(const ArcFitPiece& p) {
        return std::isfinite(p.Center.x) && std::isfinite(p.Center.y) && std::isfinite(p.Radius) &&
               std::isfinite(p.StartAngle) && std::isfinite(p.SweepAngle);
    }

private:
    bool Plausible(const Circle& c, double extent) const {
        return std::isfinite(c.Cx) && std::isfinite(c.Cy) && std::isfinite(c.R) && c.R > Tol &&
               c.R <= kMaxRadiusPerExtent * extent;
    }

    Check Verify(uint64_t s, uint64_t e, const Circle& c, double extent) const {
        const double ox = Pts[s].x, oy = Pts[s].y;
        // Rounding of the distance test and of the centre once it is moved
        // back to absolute coordinates, so that a point is never accepted
        // further from the stored arc than the tolerance.
        const double slack = 16.0 * DBL_EPSILON *
                             (c.R + extent + std::fabs(c.Cx) + std::fabs(c.Cy) + std::fabs(ox) + std::fabs(oy));
        const double r2 = c.R * c.R;
        int direction = 0;
        double turn = 0.0;  // in PseudoAngle units
        double prevU = 0.0, prevV = 0.0;
        double px = -c.Cx, py = -c.Cy;
        double prevAngle = PseudoAngle(px, py);
        for (uint64_t i = s; i <= e; ++i) {
            const double u = Pts[i].x - ox, v = Pts[i].y - oy;
            const double wx = u - c.Cx, wy = v - c.Cy;
            const double d = std::sqrt(wx * wx + wy * wy);
            if (!(std::fabs(d - c.R) + slack <= Tol)) return Check::Residual;
            if (i == s) {
                prevU = u;
                prevV = v;
                continue;
            }
            const double cu = u - prevU, cv = v - prevV;
            const double chord2 = cu * cu + cv * cv;
            if (chord2 == 0.0) continue;  // duplicate point
            const double dot = px * wx + py * wy;
            if (!(dot > 0.0)) return Check::Shape;  // a quarter turn or more in one step
            const double cross = px * wy - py * wx;
            const double plen = std::sqrt(px * px + py * py);
            if (std::fabs(cross) > 1e-14 * plen * d) {
                int sign = cross > 0.0 ? 1 : -1;
                if (direction == 0)
                    direction = sign;
                else if (sign != direction)
                    return Check::Shape;
            }
            if (!(dot >= kCosFreeStep * plen * d)) {
                // Bulge of the arc over this chord: h^2 / (r + sqrt(r^2 - h^2)), h = chord / 2.
                const double h2 = 0.25 * chord2;
                if (h2 >= r2) return Check::Shape;
                const double sagitta = h2 / (c.R + std::sqrt(r2 - h2));
                if (!(sagitta <= Tol)) return Check::Shape;
            }
            const double angle = PseudoAngle(wx, wy);
            double step = angle - prevAngle;
            if (step > 2.0) step -= 4.0;
            if (step <= -2.0) step += 4.0;
            turn += step;
            if (!(std::fabs(turn) <= 4.0 + 1e-9)) return Check::Shape;  // more than one full turn
            prevAngle = angle;
            px = wx;
            py = wy;
            prevU = u;
            prevV = v;
        }
        return direction != 0 ? Check::Fits : Check::Shape;
    }

    // Gauss-Newton steps on the geometric distances; false when the fit
    // degenerates.
    bool Refine(uint64_t s, uint64_t e, Circle& c) const {
        const double ox = Pts[s].x, oy = Pts[s].y;
        for (int k = 0; k < kRefineSteps; ++k) {
            double m[3][3] = {}, g[3] = {};
            for (uint64_t i = s; i <= e; ++i) {
                double wx = Pts[i].x - ox - c.Cx, wy = Pts[i].y - oy - c.Cy;
                double d = std::sqrt(wx * wx + wy * wy);
                if (!(d > 0.0)) continue;
                double j[3] = {-wx / d, -wy / d, -1.0};
                double f = d - c.R;
                for (int a = 0; a < 3; ++a) {
                    g[a] -= j[a] * f;
                    for (int b = 0; b < 3; ++b) m[a][b] += j[a] * j[b];
                }
            }
            double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
            double delta[3];
            for (int col = 0; col < 3; ++col) {
                double t[3][3];
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) t[a][b] = b == col ? g[a] : m[a][b];
                delta[col] = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
                              t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                              t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
                             det;
            }
            c.Cx += delta[0];
            c.Cy += delta[1];
            c.R += delta[2];
            if (!std::isfinite(c.Cx) || !std::isfinite(c.Cy) || !std::isfinite(c.R)) return false;
        }
        return true;
    }

    const dg::DPoint2D* Pts;
    double Tol;
};

ArcFitPiece PolylinePiece(uint64_t first, uint64_t last) {
    ArcFitPiece piece;
    piece.First = first;
    piece.Count = last - first + 1;
    return piece;
}

}  // namespace

std::vector<ArcFitPiece> FitArcs(const dg::DPoint2D* pts, uint64_t n, double tolerance) {
    std::vector<ArcFitPiece> pieces;
    if (n == 0 || !pts) return pieces;
    if (!(tolerance > 0.0) || !std::isfinite(tolerance) || n < kMinArcPoints) {
        pieces.push_back(PolylinePiece(0, n - 1));
        return pieces;
    }
    RunFitter fitter(pts, tolerance);
    // A run is accepted when it fits an arc or is straight within the
    // tolerance: densely sampled curves look straight over a few points, and
    // show their curvature only once the run is long enough.
    auto accept = [&](uint64_t from, uint64_t to, Circle* c, bool* isArc) {
        *isArc = fitter.Fit(from, to, c);
        return *isArc || fitter.Straight(from, to);
    };
    uint64_t polylineStart = 0;  // first point not yet in a piece
    uint64_t s = 0;
    while (n - s >= kMinArcPoints) {
        uint64_t good = s + kMinArcPoints - 1;
        Circle circle, probe;
        bool goodIsArc = false, probeIsArc = false;
        if (!accept(s, good, &circle, &goodIsArc)) {
            ++s;
            continue;
        }
        // Double the run while it is accepted, then bisect between the
        // longest accepted run and the shortest refused one (`bad` is n when
        // none was refused).
        uint64_t bad = n;
        for (;;) {
            uint64_t length = good - s + 1;
            uint64_t next = std::min(n - 1, s + 2 * length - 1);
            if (next <= good) break;
            if (!accept(s, next, &probe, &probeIsArc)) {
                bad = next;
                break;
            }
            good = next;
            circle = probe;
            goodIsArc = probeIsArc;
        }
        while (bad - good > 1) {
            uint64_t mid = good + (bad - good) / 2;
            if (accept(s, mid, &probe, &probeIsArc)) {
                good = mid;
                circle = probe;
                goodIsArc = probeIsArc;
            } else {
                bad = mid;
            }
        }
        if (!goodIsArc || fitter.Straight(s, good)) {
            s = good;  // stays in the pending polyline
            continue;
        }
        ArcFitPiece arc = fitter.MakeArc(s, good, circle);
        if (!RunFitter::Finite(arc)) {
            s = good;
            continue;
        }
        if (s > polylineStart) pieces.push_back(PolylinePiece(polylineStart, s));
        pieces.push_back(arc);
        polylineStart = good;
        s = good;
    }
    if (pieces.empty() || polylineStart < n - 1) pieces.push_back(PolylinePiece(polylineStart, n - 1));
    return pieces;
}

}  // namespace lm2d
