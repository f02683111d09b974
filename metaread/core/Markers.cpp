#include "core/Markers.h"

#include "core/Vocabulary.h"
#include "lm2d/DrawingData.h"

#include <algorithm>
#include <cmath>

namespace cgm {

namespace {

// Markers of one element that share a disjoint polyline; a longer element
// goes out in several, which keeps every primitive's point count far inside
// the model's 32-bit counts.
constexpr size_t kMarkersPerPrimitive = 1u << 16;
constexpr int kCircleSegments = 16;
// A dot is a filled square whose side is a fifth of the marker size.
constexpr double kDotSide = 0.2;
// Solid line style (installed at every BEGIN PICTURE by both encodings).
constexpr int kSolidLineStyle = 1;

constexpr double kPi = 3.14159265358979323846;

// True when the whole marker of half-width h around p lies in the finite range.
bool Placeable(const dg::DPoint2D& p, double h) {
    return std::isfinite(p.x - h) && std::isfinite(p.x + h) && std::isfinite(p.y - h) && std::isfinite(p.y + h);
}

// Writes the strokes of one plus, cross or asterisk; returns past the last point.
dg::DPoint2D* WriteStrokes(dg::DPoint2D* out, MarkerType type, const dg::DPoint2D& p, double h) {
    if (type == MarkerType::Plus || type == MarkerType::Asterisk) {
        *out++ = dg::DPoint2D(p.x - h, p.y);
        *out++ = dg::DPoint2D(p.x + h, p.y);
        *out++ = dg::DPoint2D(p.x, p.y - h);
        *out++ = dg::DPoint2D(p.x, p.y + h);
    }
    if (type == MarkerType::Cross || type == MarkerType::Asterisk) {
        // The asterisk's diagonal arms are as long as its straight ones.
        double d = type == MarkerType::Asterisk ? h * std::sqrt(0.5) : h;
        *out++ = dg::DPoint2D(p.x - d, p.y - d);
        *out++ = dg::DPoint2D(p.x + d, p.y + d);
        *out++ = dg::DPoint2D(p.x - d, p.y + d);
        *out++ = dg::DPoint2D(p.x + d, p.y - d);
    }
    return out;
}

void AddStrokeMarkers(lm2d::DrawingSheetData& sheet, const dg::DPoint2D* points, size_t n, MarkerType type, double h,
                      size_t& added) {
    const size_t per = MarkerPoints(type);
    size_t i = 0;
    while (i < n) {
        // The next run of points that gives at most kMarkersPerPrimitive markers.
        size_t count = 0, end = i;
        for (; end < n && count < kMarkersPerPrimitive; ++end)
            if (Placeable(points[end], h)) ++count;
        if (count != 0) {
            dg::DPoint2D* out = sheet.AddPolylinePoints(count * per, true);
            for (size_t k = i; k < end; ++k)
                if (Placeable(points[k], h)) out = WriteStrokes(out, type, points[k], h);
            added += count;
        }
        i = end;
    }
}

void AddCircleMarkers(lm2d::DrawingSheetData& sheet, const dg::DPoint2D* points, size_t n, double h, size_t& added) {
    double c[kCircleSegments], s[kCircleSegments];
    for (int k = 0; k < kCircleSegments; ++k) {
        double a = 2.0 * kPi * k / kCircleSegments;
        c[k] = std::cos(a);
        s[k] = std::sin(a);
    }
    for (size_t i = 0; i < n; ++i) {
        const dg::DPoint2D& p = points[i];
        if (!Placeable(p, h)) continue;
        dg::DPoint2D* out = sheet.AddPolylinePoints(kCircleSegments + 1, false);
        for (int k = 0; k < kCircleSegments; ++k) out[k] = dg::DPoint2D(p.x + h * c[k], p.y + h * s[k]);
        out[kCircleSegments] = out[0];  // closed
        ++added;
    }
}

void AddDotMarkers(lm2d::DrawingSheetData& sheet, const dg::DPoint2D* points, size_t n, double h, size_t& added) {
    const double d = h * kDotSide;  // half the side
    for (size_t i = 0; i < n; ++i) {
        const dg::DPoint2D& p = points[i];
        if (!Placeable(p, h)) continue;
        const dg::DPoint2D square[4] = {dg::DPoint2D(p.x - d, p.y - d), dg::DPoint2D(p.x + d, p.y - d),
                                        dg::DPoint2D(p.x + d, p.y + d), dg::DPoint2D(p.x - d, p.y + d)};
        sheet.AddPolygon(4, square);
        ++added;
    }
}

}  // namespace

MarkerType MarkerTypeOf(int value) {
    switch (value) {
        case 1: return MarkerType::Dot;
        case 2: return MarkerType::Plus;
        case 4: return MarkerType::Circle;
        case 5: return MarkerType::Cross;
        default: return MarkerType::Asterisk;
    }
}

void MarkerAttributes::SetExtent(double x1, double y1, double x2, double y2) {
    ExtentSide = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
}

double MarkerAttributes::SizeInVdc() const { return Scaled ? Size * 0.01 * ExtentSide : Size; }

size_t MarkerPoints(MarkerType type) {
    switch (type) {
        case MarkerType::Dot: return 4;
        case MarkerType::Plus:
        case MarkerType::Cross: return 4;
        case MarkerType::Asterisk: return 8;
        case MarkerType::Circle: return kCircleSegments + 1;
    }
    return 8;
}

size_t AddMarkers(lm2d::DrawingSheetData* sheet, const dg::DPoint2D* points, size_t n, int type, double size) {
    if (!sheet || !points || n == 0) return 0;
    const double h = std::fabs(size) / 2.0;
    if (!std::isfinite(h)) return 0;
    lm2d::DrawingData& drawing = *sheet->GetOwner();
    const MarkerType shape = MarkerTypeOf(type);

    // Markers are drawn solid with the marker pen whatever the line type;
    // a dot is filled in the marker colour, which areas take from the fill pen.
    const int pen = drawing.CurrentPen, lineType = drawing.LineType, fillStyle = drawing.FillStyle;
    const bool edgeVisible = drawing.EdgeVisible;
    const dg::Color fillColour = drawing.Pens.GetPen(PenIndex(Pen::Fill)).Colour;
    drawing.CurrentPen = PenIndex(Pen::Marker);
    drawing.LineType = kSolidLineStyle;
    if (shape == MarkerType::Dot) {
        drawing.Pens.SetPenIndexColor(PenIndex(Pen::Fill), drawing.Pens.GetPen(PenIndex(Pen::Marker)).Colour);
        drawing.FillStyle = FillStyleCode(FillStyle::Solid);
        drawing.EdgeVisible = false;
    }

    size_t added = 0;
    switch (shape) {
        case MarkerType::Dot: AddDotMarkers(*sheet, points, n, h, added); break;
        case MarkerType::Circle: AddCircleMarkers(*sheet, points, n, h, added); break;
        default: AddStrokeMarkers(*sheet, points, n, shape, h, added); break;
    }

    drawing.CurrentPen = pen;
    drawing.LineType = lineType;
    if (shape == MarkerType::Dot) {
        drawing.Pens.SetPenIndexColor(PenIndex(Pen::Fill), fillColour);
        drawing.FillStyle = fillStyle;
        drawing.EdgeVisible = edgeVisible;
    }
    return added;
}

}  // namespace cgm
