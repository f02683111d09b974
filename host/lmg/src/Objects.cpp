#include "lm2d/Objects.h"

#include "lm2d/DrawingSheetData.h"

#include <cmath>

namespace lm2d {

namespace {

void ExtendFinite(dg::DBox2D& box, const dg::DPoint2D& p) {
    if (std::isfinite(p.x) && std::isfinite(p.y)) box.Extend(p);
}

void ExtendEllipse(dg::DBox2D& box, const dg::DPoint2D& c, const dg::DVec2& a, const dg::DVec2& b) {
    const double hx = std::sqrt(a.x * a.x + b.x * b.x), hy = std::sqrt(a.y * a.y + b.y * b.y);
    ExtendFinite(box, {c.x - hx, c.y - hy});
    ExtendFinite(box, {c.x + hx, c.y + hy});
}

void ExtendPoints(dg::DBox2D& box, const PointPool& pool, uint64_t first, uint64_t count) {
    if (first > pool.size()) return;
    const uint64_t end = count > pool.size() - first ? pool.size() : first + count;
    for (uint64_t i = first; i < end; ++i) ExtendFinite(box, pool[i]);
}

}  // namespace

dg::DBox2D RegionBounds(const DrawingObject& object) {
    dg::DBox2D box;
    for (const ObjectRegion& r : object.Regions) {
        if (r.Type == ObjectRegion::Ellipse && r.Points.size() == 3) {
            const dg::DPoint2D& c = r.Points[0];
            ExtendEllipse(box, c, dg::DVec2(r.Points[1].x - c.x, r.Points[1].y - c.y),
                          dg::DVec2(r.Points[2].x - c.x, r.Points[2].y - c.y));
            continue;
        }
        // A Bezier curve lies inside the hull of its control points.
        for (const dg::DPoint2D& p : r.Points) ExtendFinite(box, p);
    }
    return box;
}

dg::DBox2D ObjectBounds(const DrawingSheetData& sheet, const DrawingObject& object) {
    dg::DBox2D box = RegionBounds(object);
    if (!box.Empty) return box;
    const std::vector<Primitive>& primitives = sheet.GetPrimitives();
    const PointPool& pool = sheet.GetPoints();
    const size_t end = object.PrimitiveEnd < primitives.size() ? object.PrimitiveEnd : primitives.size();
    for (size_t i = object.PrimitiveFirst; i < end; ++i) {
        const Primitive& p = primitives[i];
        switch (p.Kind) {
            case PrimitiveKind::Polyline:
            case PrimitiveKind::DisjointPolyline:
            case PrimitiveKind::Polygon: ExtendPoints(box, pool, p.First, p.Count); break;
            case PrimitiveKind::Region:
                if (p.First < sheet.GetRegions().size())
                    ExtendPoints(box, pool, sheet.GetRegions()[p.First].PointFirst, p.Count);
                break;
            case PrimitiveKind::DerivedArcs:
                if (p.First < sheet.GetDerivedArcs().size())
                    ExtendPoints(box, pool, sheet.GetDerivedArcs()[p.First].PointFirst, p.Count);
                break;
            case PrimitiveKind::Circle:
                if (p.First < sheet.GetCircles().size()) {
                    const dg::DCircle2D& c = sheet.GetCircles()[p.First];
                    ExtendEllipse(box, c.Center, dg::DVec2(c.Radius, 0), dg::DVec2(0, c.Radius));
                }
                break;
            case PrimitiveKind::CircularArc:
                if (p.First < sheet.GetCircularArcs().size()) {
                    const dg::DCircularArc2D& a = sheet.GetCircularArcs()[p.First];
                    ExtendEllipse(box, a.Center, dg::DVec2(a.Radius, 0), dg::DVec2(0, a.Radius));
                }
                break;
            case PrimitiveKind::EllipticalArc:
                if (p.First < sheet.GetEllipticalArcs().size()) {
                    const dg::DEllipticalArc2D& e = sheet.GetEllipticalArcs()[p.First];
                    ExtendEllipse(box, e.Center, e.Axis1, e.Axis2);
                }
                break;
            case PrimitiveKind::Label:
            case PrimitiveKind::FontLabel:
                if (p.First < sheet.GetLabels().size()) ExtendFinite(box, sheet.GetLabels()[p.First].Position);
                break;
            case PrimitiveKind::Bitmap:
                if (p.First < sheet.GetBitmaps().size()) {
                    const BitmapRecord& b = sheet.GetBitmaps()[p.First];
                    ExtendFinite(box, {b.Left, b.Top});
                    ExtendFinite(box, {b.Right, b.Bottom});
                }
                break;
        }
    }
    return box;
}

}  // namespace lm2d
