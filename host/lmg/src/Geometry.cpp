#include "dg/Geometry.h"

#include <cmath>

namespace dg {

const Color Color::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color Color::WHITE(1.0f, 1.0f, 1.0f, 1.0f);

namespace {

double Normalised(double a) {
    if (!std::isfinite(a)) return 0.0;
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    if (a >= kTwoPi) a = 0.0;
    return a;
}
}  // namespace

double Angle(const DVec2& v) { return Normalised(std::atan2(v.y, v.x)); }

DCircularArc2D::DCircularArc2D(const DPoint2D& start, const DPoint2D& intermediate, const DPoint2D& end)
    : ThreePoint(true), Start(start), Middle(intermediate), End(end) {
    // Centre from the perpendicular bisectors of start-middle and middle-end.
    double ax = start.x, ay = start.y, bx = intermediate.x, by = intermediate.y, cx = end.x, cy = end.y;
    double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    double scale = std::fabs(bx - ax) + std::fabs(by - ay) + std::fabs(cx - bx) + std::fabs(cy - by);
    if (!(std::fabs(d) > 1e-12 * scale * scale) || !std::isfinite(d)) {
        Degenerate = true;
        return;
    }
    double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    Center.x = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    Center.y = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    Radius = std::hypot(ax - Center.x, ay - Center.y);
    double sa = Angle(start - Center), ma = Angle(intermediate - Center), ea = Angle(end - Center);
    // Counter-clockwise from start to end when the middle lies on that way
    // round; otherwise the arc runs clockwise, i.e. counter-clockwise from end.
    auto ccwSpan = [](double from, double to) { return Normalised(to - from); };
    if (ccwSpan(sa, ma) <= ccwSpan(sa, ea)) {
        StartAngle = sa;
        EndAngle = ea;
    } else {
        StartAngle = ea;
        EndAngle = sa;
    }
}

DCircularArc2D::DCircularArc2D(const DPoint2D& center, double radius, double startAngle, double endAngle)
    : Center(center), Radius(radius), StartAngle(startAngle), EndAngle(endAngle) {
    Start = {center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    End = {center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle)};
    double mid = startAngle + Normalised(endAngle - startAngle) / 2.0;
    Middle = {center.x + radius * std::cos(mid), center.y + radius * std::sin(mid)};
}

double DEllipse2D::CalculateAngle(const DVec2& v) const {
    // Solve v = s * (Axis1 cos t + Axis2 sin t) for (cos t, sin t) up to scale.
    double det = Axis1.x * Axis2.y - Axis2.x * Axis1.y;
    if (det == 0.0 || !std::isfinite(det)) return Angle(v);
    double c = (v.x * Axis2.y - Axis2.x * v.y) / det;
    double s = (Axis1.x * v.y - v.x * Axis1.y) / det;
    return Normalised(std::atan2(s, c));
}

unsigned char LengthUnit::GetUnitFromScale(unsigned char baseUnit, double scale) {
    static const double kMillimetres[] = {0.0, 1.0, 10.0, 1000.0, 25.4, 304.8, 0.001};
    if (baseUnit == UNKNOWN || baseUnit > MICROMETER || !(scale > 0.0) || !std::isfinite(scale)) return UNKNOWN;
    double mm = scale * kMillimetres[baseUnit];
    for (unsigned char u = MILLIMETER; u <= MICROMETER; ++u) {
        if (std::fabs(mm / kMillimetres[u] - 1.0) < 1e-6) return u;
    }
    return UNKNOWN;
}

const char* LengthUnit::Name(unsigned char unit) {
    switch (unit) {
        case MILLIMETER: return "mm";
        case CENTIMETER: return "cm";
        case METER: return "m";
        case INCH: return "in";
        case FOOT: return "ft";
        case MICROMETER: return "um";
        default: return "unknown";
    }
}

}  // namespace dg
