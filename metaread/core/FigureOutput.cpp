#include "core/FigureOutput.h"

#include <algorithm>
#include <cmath>

namespace cgm {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Counter-clockwise sweep from `start` to `end` in (0, 2*pi]: equal angles
// are the whole turn, as the model's arcs mean them.
double CcwSweep(double start, double end) {
    double s = std::fmod(end - start, kTwoPi);
    if (s < 0) s += kTwoPi;
    if (!(s > 0.0) || s >= kTwoPi) s = kTwoPi;
    return s;
}

bool Finite(const dg::DPoint2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

double Distance(const dg::DPoint2D& a, const dg::DPoint2D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Builds the contours into the caller's arrays.
class Contours {
public:
    Contours(std::vector<dg::DPoint2D>& points, std::vector<uint32_t>& sizes)
        : Points(points), Sizes(sizes), Start(points.size()) {}

    // An open piece of n points joins the open contour. A reversible piece
    // (an arc) may run either way; so may the contour while an arc is all it holds.
    void Open(const dg::DPoint2D* p, size_t n, bool reversible) {
        n = Finites(p, n);
        if (n == 0) return;
        if (Pieces > 0) {
            const dg::DPoint2D first = Points[Start], last = Points.back();
            const dg::DPoint2D& head = p[0];
            const dg::DPoint2D& tail = p[n - 1];
            if (Pieces == 1 && FirstReversible) {
                double toFirst = Distance(head, first), toLast = Distance(head, last);
                if (reversible) {
                    toFirst = std::min(toFirst, Distance(tail, first));
                    toLast = std::min(toLast, Distance(tail, last));
                }
                if (toFirst < toLast) std::reverse(Points.begin() + static_cast<long>(Start), Points.end());
            }
            const dg::DPoint2D end = Points.back();
            const bool backwards = reversible && Distance(tail, end) < Distance(head, end);
            for (size_t i = 0; i < n; ++i) Add(p[backwards ? n - 1 - i : i]);
        } else {
            FirstReversible = reversible;
            for (size_t i = 0; i < n; ++i) Add(p[i]);
        }
        ++Pieces;
    }

    // A closed piece: a contour of its own.
    void Closed(const dg::DPoint2D* p, size_t n) {
        Finish();
        n = Finites(p, n);
        for (size_t i = 0; i < n; ++i) Add(p[i]);
        Finish();
    }

    // Ends the open contour.
    void Finish() {
        size_t n = Points.size() - Start;
        if (n > 1 && Points.back().x == Points[Start].x && Points.back().y == Points[Start].y) {
            Points.pop_back();
            --n;
        }
        if (n >= 3 && n <= UINT32_MAX) {
            Sizes.push_back(static_cast<uint32_t>(n));
        } else {
            Points.resize(Start);
        }
        Start = Points.size();
        Pieces = 0;
    }

private:
    // The points of p[0..n) before the first one that is not finite.
    static size_t Finites(const dg::DPoint2D* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!Finite(p[i])) return i;
        return n;
    }
    // A point repeating the one before adds nothing.
    void Add(const dg::DPoint2D& q) {
        if (Points.size() > Start && Points.back().x == q.x && Points.back().y == q.y) return;
        Points.push_back(q);
    }

    std::vector<dg::DPoint2D>& Points;
    std::vector<uint32_t>& Sizes;
    size_t Start;  // first point of the open contour
    int Pieces = 0;
    bool FirstReversible = false;
};

// Samples of an arc, counter-clockwise in its parameter from `start` over
// `sweep`; `at` gives the point of a parameter value.
template <class PointAt>
void SampleArc(std::vector<dg::DPoint2D>& out, double start, double sweep, long long& budget, PointAt at) {
    out.clear();
    long long steps = static_cast<long long>(std::ceil(sweep / kTwoPi * kFigureTurnSteps));
    steps = std::max(2LL, std::min<long long>(steps, kFigureTurnSteps));
    if (budget < steps + 1) steps = 2;  // the budget is spent: ends and middle
    budget -= std::min(budget, steps + 1);
    for (long long i = 0; i <= steps; ++i) out.push_back(at(start + sweep * static_cast<double>(i) / steps));
}

}  // namespace

void FigureContours(const lm2d::DrawingSheetData& pieces, std::vector<dg::DPoint2D>& points,
                    std::vector<uint32_t>& sizes, long long& arcPoints) {
    Contours contours(points, sizes);
    const lm2d::PointPool& pool = pieces.GetPoints();
    std::vector<dg::DPoint2D> arc;
    auto span = [&pool](uint64_t first, uint64_t count) -> const dg::DPoint2D* {
        return first <= pool.size() && count <= pool.size() - first ? pool.data() + first : nullptr;
    };
    // An arc by its model style: open, closed by its chord, or a pie through the centre.
    auto addArc = [&contours, &arc](int style, bool whole, const dg::DPoint2D& centre) {
        if (whole || style == lm2d::ARC_CHORD) {
            contours.Closed(arc.data(), arc.size());
        } else if (style == lm2d::ARC_PIE) {
            arc.insert(arc.begin(), centre);
            contours.Closed(arc.data(), arc.size());
        } else {
            contours.Open(arc.data(), arc.size(), true);
        }
    };

    for (const lm2d::Primitive& p : pieces.GetPrimitives()) {
        switch (p.Kind) {
            case lm2d::PrimitiveKind::Polyline:
                if (const dg::DPoint2D* q = span(p.First, p.Count)) contours.Open(q, p.Count, false);
                break;
            case lm2d::PrimitiveKind::DisjointPolyline:
                if (const dg::DPoint2D* q = span(p.First, p.Count))
                    for (size_t i = 0; i + 1 < p.Count; i += 2) contours.Open(q + i, 2, false);
                break;
            case lm2d::PrimitiveKind::Polygon:
                if (const dg::DPoint2D* q = span(p.First, p.Count)) contours.Closed(q, p.Count);
                break;
            case lm2d::PrimitiveKind::Region:
                if (p.First < pieces.GetRegions().size()) {
                    const lm2d::RegionRecord& r = pieces.GetRegions()[p.First];
                    uint64_t first = r.PointFirst;
                    for (uint32_t n : r.Contours) {
                        if (const dg::DPoint2D* q = span(first, n)) contours.Closed(q, n);
                        first += n;
                    }
                }
                break;
            case lm2d::PrimitiveKind::DerivedArcs:
                if (p.First < pieces.GetDerivedArcs().size())
                    if (const dg::DPoint2D* q = span(pieces.GetDerivedArcs()[p.First].PointFirst, p.Count))
                        contours.Open(q, p.Count, false);
                break;
            case lm2d::PrimitiveKind::Circle:
                if (p.First < pieces.GetCircles().size()) {
                    const dg::DCircle2D& c = pieces.GetCircles()[p.First];
                    SampleArc(arc, 0.0, kTwoPi, arcPoints, [&c](double t) {
                        return dg::DPoint2D(c.Center.x + c.Radius * std::cos(t), c.Center.y + c.Radius * std::sin(t));
                    });
                    contours.Closed(arc.data(), arc.size());
                }
                break;
            case lm2d::PrimitiveKind::CircularArc:
                if (p.First < pieces.GetCircularArcs().size()) {
                    const dg::DCircularArc2D& a = pieces.GetCircularArcs()[p.First];
                    if (a.Degenerate) {
                        const dg::DPoint2D way[] = {a.Start, a.Middle, a.End};
                        contours.Open(way, 3, false);
                        break;
                    }
                    const double sweep = CcwSweep(a.StartAngle, a.EndAngle);
                    SampleArc(arc, a.StartAngle, sweep, arcPoints, [&a](double t) {
                        return dg::DPoint2D(a.Center.x + a.Radius * std::cos(t), a.Center.y + a.Radius * std::sin(t));
                    });
                    // A three-point arc runs from its first point.
                    if (a.ThreePoint && Distance(a.Start, arc.back()) < Distance(a.Start, arc.front()))
                        std::reverse(arc.begin(), arc.end());
                    addArc(p.Style, sweep >= kTwoPi, a.Center);
                }
                break;
            case lm2d::PrimitiveKind::EllipticalArc:
                if (p.First < pieces.GetEllipticalArcs().size()) {
                    const dg::DEllipticalArc2D& a = pieces.GetEllipticalArcs()[p.First];
                    const double sweep = CcwSweep(a.StartAngle, a.EndAngle);
                    SampleArc(arc, a.StartAngle, sweep, arcPoints, [&a](double t) { return a.PointAt(t); });
                    addArc(p.Style, sweep >= kTwoPi, a.Center);
                }
                break;
            case lm2d::PrimitiveKind::Label:
            case lm2d::PrimitiveKind::FontLabel:
            case lm2d::PrimitiveKind::Bitmap: break;  // drawn on the picture's sheet, not here
        }
    }
    contours.Finish();
}

}  // namespace cgm
