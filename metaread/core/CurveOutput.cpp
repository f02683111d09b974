#include "core/CurveOutput.h"

#include <cmath>

#include "core/SheetOutput.h"
#include "core/Vocabulary.h"

namespace cgm {

namespace {

// One cubic Bezier coordinate in power form.
struct CubicCoefficients {
    double a, b, c, d;
    CubicCoefficients(double p0, double p1, double p2, double p3)
        : a(3.0 * (p1 - p2) + p3 - p0), b(3.0 * (p0 - 2.0 * p1 + p2)), c(3.0 * (p1 - p0)), d(p0) {}
    double At(double t) const {
        if (t < 0.0) t = 0.0;
        if (t > 1.0) t = 1.0;
        return ((a * t + b) * t + c) * t + d;
    }
};

bool AddSegment(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const dg::DPoint2D* p) {
    for (int i = 0; i < 4; ++i)
        if (!IsFinite(p[i])) return false;
    const CubicCoefficients x(p[0].x, p[1].x, p[2].x, p[3].x);
    const CubicCoefficients y(p[0].y, p[1].y, p[2].y, p[3].y);
    const double step = 0.05f;  // single-precision 0.05, summed in double
    lm2d::dvPoint2DList list(22);
    list.Add(p[0]);
    int k = 0;
    for (double t = 0.0; t < 1.0 && k < 20; t += step, ++k) list.Add(x.At(t), y.At(t));
    list.Add(p[3]);
    drawing.CurrentPen = PenIndex(Pen::Line);
    // Finite control points can still overflow on the way.
    return AddFinitePolyline(sheet, list, false);
}

}  // namespace

dg::DCircularArc2D CentreArc(const dg::DPoint2D& centre, double radius, const dg::DVec2& start, const dg::DVec2& end,
                             bool reversed) {
    const double a = dg::Angle(start), b = dg::Angle(end);
    return reversed ? dg::DCircularArc2D(centre, radius, b, a) : dg::DCircularArc2D(centre, radius, a, b);
}

void AddEllipse(lm2d::DrawingSheetData* sheet, const lm2d::DrawingData& drawing, const dg::DEllipse2D& ellipse,
                int lastArcStyle) {
    if (!sheet) return;
    const dg::DEllipticalArc2D arc(ellipse, 0.0, dg::kTwoPi);
    if (drawing.FillStyle == FillStyleCode(FillStyle::Hollow))
        sheet->AddEllipticalArc(arc, lastArcStyle ? lm2d::ArcStyle(lastArcStyle) : lm2d::ARC_OPEN, false);
    else
        sheet->AddEllipticalArc(arc, lm2d::ARC_PIE, true);
}

size_t BezierSegmentCount(int continuity, size_t n) {
    if (n < 4) return 0;
    if (continuity == kDiscontinuousBezier) return n / 4;
    if (continuity == kContinuousBezier) return (n - 1) / 3;
    return 0;
}

size_t AddPolyBezier(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const dg::DPoint2D* points, size_t n,
                     int continuity) {
    const size_t segments = BezierSegmentCount(continuity, n);
    // Each continuous segment starts at the last point of the one before.
    const size_t step = continuity == kDiscontinuousBezier ? 4 : 3;
    size_t drawn = 0;
    for (size_t i = 0; i < segments; ++i)
        if (AddSegment(sheet, drawing, points + i * step)) ++drawn;
    return drawn;
}

bool AddParabolicArc(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const dg::DPoint2D& tangent,
                     const dg::DPoint2D& start, const dg::DPoint2D& end) {
    // The cubic's inner control points lie two thirds of the way from each
    // end to the tangents' meeting point.
    const dg::DPoint2D points[4] = {
        start,
        {start.x + 2.0 / 3.0 * (tangent.x - start.x), start.y + 2.0 / 3.0 * (tangent.y - start.y)},
        {end.x + 2.0 / 3.0 * (tangent.x - end.x), end.y + 2.0 / 3.0 * (tangent.y - end.y)},
        end};
    for (const dg::DPoint2D& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return AddPolyBezier(sheet, drawing, points, 4, kDiscontinuousBezier) == 1;
}

}  // namespace cgm
