// Curved primitives of the picture body. Circles, arcs and ellipses go to the
// current sheet as exact shapes (a reversed centre arc as the counter-clockwise
// arc from its end to its start); Bezier curves (core/CurveOutput.h) and
// B-splines are sampled into polylines.

#include "binary/CGMBinParser.h"
#include "core/CurveOutput.h"
#include "core/SheetOutput.h"
#include "spline/Nurb.h"
#include "spline/SampleNurb.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLinePen = cgm::PenIndex(cgm::Pen::Line);

// Close type 0 closes through the centre (pie), any other value by the chord.
lm2d::ArcStyle StyleOfCloseType(int closeType) { return closeType == 0 ? lm2d::ARC_PIE : lm2d::ARC_CHORD; }

}  // namespace

void CGMBinParser::ReadCircle() {
    dg::DPoint2D centre;
    ReadPoint(centre);
    const float radius = static_cast<float>(ReadVdc());
    // Also refuses NaN; an infinite circle has nothing to draw.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !cgm::IsFinite(centre)) return;
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddCircle(dg::DCircle2D(centre, radius));
}

void CGMBinParser::ReadArc3Point(bool close) {
    dg::DPoint2D start, middle, end;
    ReadPoint(start);
    ReadPoint(middle);
    ReadPoint(end);
    const lm2d::ArcStyle style = close ? StyleOfCloseType(ReadInt(16, true)) : lm2d::ARC_OPEN;
    LastArcStyle = style;
    if (!cgm::IsFinite(start) || !cgm::IsFinite(middle) || !cgm::IsFinite(end)) return;
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData())
        sheet->AddCircularArc(dg::DCircularArc2D(start, middle, end), style);
}

void CGMBinParser::ReadArcCentre(bool close, bool reversed) {
    dg::DPoint2D centre;
    ReadPoint(centre);
    const double startX = ReadVdc(), startY = ReadVdc();
    const double endX = ReadVdc(), endY = ReadVdc();
    const double radius = ReadVdc();
    if (!(radius > 0.0) || !std::isfinite(radius)) return;
    const lm2d::ArcStyle style = close ? StyleOfCloseType(ReadInt(16, true)) : lm2d::ARC_OPEN;
    LastArcStyle = style;
    if (!cgm::IsFinite(centre)) return;
    const dg::DCircularArc2D arc = cgm::CentreArc(centre, radius, dg::DVec2(startX, startY), dg::DVec2(endX, endY),
                                                  reversed);
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddCircularArc(arc, style);
}

void CGMBinParser::ReadEllipse() {
    dg::DPoint2D centre, end1, end2;
    ReadPoint(centre);
    ReadPoint(end1);
    ReadPoint(end2);
    const dg::DEllipse2D ellipse(centre, end1 - centre, end2 - centre);
    if (!cgm::IsFinite(centre) || !cgm::IsFinite(ellipse.Axis1) || !cgm::IsFinite(ellipse.Axis2)) return;
    cgm::AddEllipse(CurrentSheetData(), *TargetDrawing, ellipse, LastArcStyle);
}

void CGMBinParser::ReadEllipticalArc(bool close) {
    dg::DPoint2D centre, end1, end2;
    ReadPoint(centre);
    ReadPoint(end1);
    ReadPoint(end2);
    dg::DVec2 startVector, endVector;
    startVector.x = ReadVdc();
    startVector.y = ReadVdc();
    endVector.x = ReadVdc();
    endVector.y = ReadVdc();
    const lm2d::ArcStyle style = close ? StyleOfCloseType(ReadInt(16, true)) : lm2d::ARC_OPEN;
    LastArcStyle = style;

    dg::DEllipse2D ellipse;
    ellipse.Center = centre;
    ellipse.Axis1 = end1 - centre;
    ellipse.Axis2 = end2 - centre;
    if (!cgm::IsFinite(centre) || !cgm::IsFinite(ellipse.Axis1) || !cgm::IsFinite(ellipse.Axis2)) return;
    const dg::DEllipticalArc2D arc(ellipse, ellipse.CalculateAngle(startVector), ellipse.CalculateAngle(endVector));
    // Never passed as filled, whatever the close type.
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddEllipticalArc(arc, style, false);
}

// The tangent intersection, the start and the end point.
void CGMBinParser::ReadParabolicArc() {
    dg::DPoint2D tangent, start, end;
    ReadPoint(tangent);
    ReadPoint(start);
    ReadPoint(end);
    cgm::AddParabolicArc(CurrentSheetData(), *TargetDrawing, tangent, start, end);
}

void CGMBinParser::ReadPolyBezier() {
    const int continuity = ReadInt(IndexPrecision, true);
    // Whole points only: a segment whose points are not all in the data is
    // dropped rather than completed with zeros.
    const size_t n = static_cast<size_t>(Remaining() / PointBytes());
    const bool known = continuity == cgm::kDiscontinuousBezier || continuity == cgm::kContinuousBezier;
    std::vector<dg::DPoint2D> points(known ? n : 0);
    ReadPoints(points.data(), points.size());
    SkipRemaining();
    if (cgm::BezierSegmentCount(continuity, points.size()) == 0) return;  // no sheet for nothing
    cgm::AddPolyBezier(CurrentSheetData(), *TargetDrawing, points.data(), points.size(), continuity);
}

void CGMBinParser::ReadBSpline(bool rational) {
    const uint32_t order = static_cast<uint32_t>(ReadInt(VdcIntegerPrecision, false));
    const uint32_t count = static_cast<uint32_t>(ReadInt(VdcIntegerPrecision, false));

    // Nothing is allocated for counts the element's data cannot hold: the
    // control points, the knots and the parameter range must all be there.
    // The weights need not: they do not move the sampled points.
    const int64_t pointValueBytes = VdcBytes();
    const int64_t realBytes = VdcRealPrecision == 64 ? 8 : 4;
    const int64_t knotCount = static_cast<int64_t>(order) + count;
    const int64_t needed = static_cast<int64_t>(count) * 2 * pointValueBytes + (knotCount + 2) * realBytes;
    if (needed > Remaining()) {
        std::printf("Cannot create nurb\n");
        SkipRemaining();
        return;
    }

    // Homogeneous control points x, y, z, w; not scaled here: the sampled
    // points are.
    std::vector<double> points(static_cast<size_t>(count) * 4);
    for (uint32_t i = 0; i < count; ++i) {
        double* point = &points[static_cast<size_t>(i) * 4];
        for (int axis = 0; axis < 2; ++axis) {
            if (VdcType == 1)
                point[axis] = ReadReal(VdcRealPrecision, VdcRealForm);
            else
                point[axis] = ReadInt(VdcIntegerPrecision, true);
        }
        point[2] = 0.0;
        point[3] = 1.0;
    }
    std::vector<double> knots(static_cast<size_t>(knotCount));
    for (double& knot : knots) knot = ReadReal(VdcRealPrecision, VdcRealForm);
    const float start = static_cast<float>(ReadReal(VdcRealPrecision, VdcRealForm));
    const float end = static_cast<float>(ReadReal(VdcRealPrecision, VdcRealForm));
    if (rational) {
        // Kept with the points, but the curve is made non-rational: the
        // weights do not move the sampled points. Those the data does not
        // hold stay 1.
        for (uint32_t i = 0; i < count && Remaining() >= realBytes; ++i)
            points[static_cast<size_t>(i) * 4 + 3] = ReadReal(VdcRealPrecision, VdcRealForm);
    }

    nurbCurve* curve = nurbCurveCreate(static_cast<int32_t>(order), static_cast<int32_t>(knotCount), knots.data(),
                                       static_cast<int32_t>(count), points.data(), 0, 0);
    if (!curve) {
        std::printf("Cannot create nurb\n");
        return;
    }
    lm2d::dvPoint2DList list;
    SampleNurbCurve(curve, start, end, Attributes.CoordinateScale, list);
    TargetDrawing->CurrentPen = kLinePen;
    cgm::AddFinitePolyline(CurrentSheetData(), list, false);
    nurbCurveDestroy(curve);
}
