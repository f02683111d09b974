#include "lmrender/PageLayout.h"

#include "lm2d/DrawingData.h"

#include "ArcGeometry.h"
#include "LabelPainter.h"
#include "SheetAccess.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lmrender {

namespace {

void ExtendPoints(dg::DBox2D& box, PointSpan span) {
    for (size_t i = 0; i < span.Count; ++i)
        if (Finite(span.Data[i])) box.Extend(span.Data[i]);
}

double InchesPerUnit(unsigned char unit) {
    switch (unit) {
        case dg::LengthUnit::MILLIMETER: return 1.0 / 25.4;
        case dg::LengthUnit::CENTIMETER: return 1.0 / 2.54;
        case dg::LengthUnit::METER: return 1000.0 / 25.4;
        case dg::LengthUnit::INCH: return 1.0;
        case dg::LengthUnit::FOOT: return 12.0;
        case dg::LengthUnit::MICROMETER: return 1.0 / 25400.0;
        default: return 0.0;
    }
}

// What primitive p of the sheet covers, added to `box`; labels by their ink,
// which takes their faces (`fonts`, made on the first).
void ExtendByPrimitive(dg::DBox2D& box, const lm2d::DrawingSheetData& sheet, const lm2d::Primitive& p,
                       std::unique_ptr<FontResolver>& fonts) {
    switch (p.Kind) {
        case lm2d::PrimitiveKind::Polyline:
        case lm2d::PrimitiveKind::DisjointPolyline:
        case lm2d::PrimitiveKind::Polygon: ExtendPoints(box, PointsOf(sheet, p)); break;
        case lm2d::PrimitiveKind::Region:
            if (auto* r = ItemOf(sheet.GetRegions(), p))
                ExtendPoints(box, PoolSpan(sheet.GetPoints(), r->PointFirst, p.Count));
            break;
        case lm2d::PrimitiveKind::DerivedArcs:
            if (auto* d = ItemOf(sheet.GetDerivedArcs(), p)) {
                ExtendPoints(box, PoolSpan(sheet.GetPoints(), d->PointFirst, p.Count));
                for (const auto& piece : d->Pieces)
                    if (piece.IsArc)
                        ExtendByCircularArc(box, piece.Center, piece.Radius, piece.StartAngle, piece.SweepAngle);
            }
            break;
        case lm2d::PrimitiveKind::Circle:
            if (auto* c = ItemOf(sheet.GetCircles(), p)) ExtendByCircularArc(box, c->Center, c->Radius, 0.0, kTwoPi);
            break;
        case lm2d::PrimitiveKind::CircularArc:
            if (auto* a = ItemOf(sheet.GetCircularArcs(), p)) {
                if (a->Degenerate) {
                    for (const auto& q : {a->Start, a->Middle, a->End})
                        if (Finite(q)) box.Extend(q);
                } else {
                    ExtendByCircularArc(box, a->Center, a->Radius, a->StartAngle, CcwSweep(a->StartAngle, a->EndAngle));
                    if (p.Style == lm2d::ARC_PIE && Finite(a->Center)) box.Extend(a->Center);
                }
            }
            break;
        case lm2d::PrimitiveKind::EllipticalArc:
            if (auto* a = ItemOf(sheet.GetEllipticalArcs(), p)) {
                ExtendByEllipticalArc(box, a->Center, a->Axis1, a->Axis2, a->StartAngle,
                                      CcwSweep(a->StartAngle, a->EndAngle));
                if (p.Style == lm2d::ARC_PIE && Finite(a->Center)) box.Extend(a->Center);
            }
            break;
        case lm2d::PrimitiveKind::Label:
        case lm2d::PrimitiveKind::FontLabel:
            if (auto* l = ItemOf(sheet.GetLabels(), p)) {
                if (!fonts) fonts = std::make_unique<FontResolver>();
                LabelLayout(*l, LabelHeight(*l, p.Kind), *fonts).ExtendBox(box);
            }
            break;
        case lm2d::PrimitiveKind::Bitmap:
            if (auto* b = ItemOf(sheet.GetBitmaps(), p)) {
                dg::DPoint2D a(b->Left, b->Top), c(b->Right, b->Bottom);
                if (Finite(a) && Finite(c)) {
                    box.Extend(a);
                    box.Extend(c);
                }
            }
            break;
    }
}

// The part of `own` inside the state's clip rectangle, added to `box`.
void ExtendClipped(dg::DBox2D& box, const dg::DBox2D& own, const double* clip) {
    if (own.Empty) return;
    double x0 = std::max(own.Min.x, std::min(clip[0], clip[2])), x1 = std::min(own.Max.x, std::max(clip[0], clip[2]));
    double y0 = std::max(own.Min.y, std::min(clip[1], clip[3])), y1 = std::min(own.Max.y, std::max(clip[1], clip[3]));
    if (!(x0 <= x1) || !(y0 <= y1)) return;  // wholly outside
    box.Extend(dg::DPoint2D(x0, y0));
    box.Extend(dg::DPoint2D(x1, y1));
}

}  // namespace

dg::DBox2D SheetExtent(const lm2d::DrawingSheetData& sheet) {
    dg::DBox2D box;
    std::unique_ptr<FontResolver> fonts;
    const lm2d::DrawingData* drawing = sheet.GetOwner();
    for (const lm2d::Primitive& p : sheet.GetPrimitives()) {
        const lm2d::DrawState* state = drawing && p.State < drawing->GetStates().size() ? &drawing->GetStates()[p.State]
                                                                                        : nullptr;
        const double* clip = state ? state->ClipRectangle : nullptr;
        // A rectangle that is no rectangle (NaN) clips nothing, as in drawing.
        if (!state || !state->Clip || std::isnan(clip[0] + clip[1] + clip[2] + clip[3])) {
            ExtendByPrimitive(box, sheet, p, fonts);
            continue;
        }
        // What the clip rectangle cuts off does not count.
        dg::DBox2D own;
        ExtendByPrimitive(own, sheet, p, fonts);
        ExtendClipped(box, own, clip);
    }
    return box;
}

PageLayout LayoutPage(dg::DBox2D extent, unsigned char unit, const SizeRequest& request) {
    PageLayout page;
    page.Transparent = request.Transparent;
    if (extent.Empty) {
        extent.Empty = false;
        extent.Min = {0, 0};
        extent.Max = {1, 1};
    }
    double w = extent.Max.x - extent.Min.x, h = extent.Max.y - extent.Min.y;
    double longer = std::max(w, h);
    if (!(longer > 0) || !std::isfinite(longer)) {
        // A single point: a unit square around it, or relative to its size.
        double m = std::max({1.0, std::fabs(extent.Min.x), std::fabs(extent.Min.y)}) * 1e-3;
        longer = 2 * m;
    }
    // A flat extent (one straight horizontal or vertical line) still needs
    // some room across.
    double margin = longer * kMarginFraction;
    extent.Min.x -= margin;
    extent.Min.y -= margin;
    extent.Max.x += margin;
    extent.Max.y += margin;
    double minSide = longer * 0.05;
    if (extent.Max.x - extent.Min.x < minSide) {
        double grow = (minSide - (extent.Max.x - extent.Min.x)) / 2;
        extent.Min.x -= grow;
        extent.Max.x += grow;
    }
    if (extent.Max.y - extent.Min.y < minSide) {
        double grow = (minSide - (extent.Max.y - extent.Min.y)) / 2;
        extent.Min.y -= grow;
        extent.Max.y += grow;
    }
    w = extent.Max.x - extent.Min.x;
    h = extent.Max.y - extent.Min.y;
    page.Extent = extent;

    double reqW = request.Width > 0 && std::isfinite(request.Width) ? request.Width : 0.0;
    double reqH = request.Height > 0 && std::isfinite(request.Height) ? request.Height : 0.0;
    double scale;
    if (reqW > 0 && reqH > 0 && request.Stretch) {
        // Laid out to the width, then scaled across to the height.
        scale = reqW / w;
        page.Scale = scale;
        page.Width = reqW;
        page.Height = reqH;
        page.StretchY = reqH / (h * scale);
        return page;
    }
    if (reqW > 0 && reqH > 0) {
        scale = std::min(reqW / w, reqH / h);
    } else if (reqW > 0) {
        scale = reqW / w;
    } else if (reqH > 0) {
        scale = reqH / h;
    } else {
        double perInch = request.Vector ? 72.0 : (request.Dpi > 0 && std::isfinite(request.Dpi) ? request.Dpi : 96.0);
        double inches = InchesPerUnit(unit);
        if (request.Dpi > 0 && inches > 0)
            scale = inches * perInch;  // true size
        else
            scale = (request.Vector ? kDefaultVectorLongSide : kDefaultRasterLongSide * perInch / 96.0) /
                    std::max(w, h);
        if (request.Zoom > 0 && std::isfinite(request.Zoom)) scale *= request.Zoom;
    }
    page.Scale = scale;
    page.Width = reqW > 0 && reqH > 0 ? reqW : std::max(1.0, std::ceil(w * scale - 1e-9));
    page.Height = reqW > 0 && reqH > 0 ? reqH : std::max(1.0, std::ceil(h * scale - 1e-9));
    page.OffsetX = (page.Width - w * scale) / 2;
    page.OffsetY = (page.Height - h * scale) / 2;
    return page;
}

}  // namespace lmrender
