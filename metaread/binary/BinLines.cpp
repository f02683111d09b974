#include "binary/CGMBinParser.h"

#include "core/PolygonSetFill.h"
#include "core/SheetOutput.h"

#include <memory>
#include <vector>

namespace {

using PointList = std::unique_ptr<lm2d::dvPoint2DList>;

// Points of POLYMARKER scratch space kept from one element to the next.
constexpr size_t kKeptMarkerPoints = 1u << 16;

}  // namespace

// Bytes of one point in the current VDC precision.
int CGMBinParser::PointBytes() const { return 2 * VdcBytes(); }

// The points up to the end of the element's data. The count comes from the
// data length, which the file bounds, so the list is sized once.
lm2d::dvPoint2DList* CGMBinParser::ReadPointList() {
    auto* list = new lm2d::dvPoint2DList();
    list->Points.resize(PointsRemaining());
    ReadPoints(list->Points.data(), list->Points.size());
    return list;
}

// A polyline without arc fitting is read straight into the sheet's point pool.
void CGMBinParser::ReadPolylineInPlace(bool disjoint) {
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Line);
    lm2d::DrawingSheetData* sheet = CurrentSheetData();
    if (!sheet) {
        SkipRemaining();
        return;
    }
    size_t n = PointsRemaining();
    dg::DPoint2D* points = sheet->AddPolylinePoints(n, disjoint);
    ReadPoints(points, n);
    // Integer coordinates are always finite.
    if (VdcType == 1) cgm::FinishPolylinePoints(*sheet, points, n, disjoint);
}

void CGMBinParser::ReadPolyline() {
    if (Params.AtEnd()) {
        Trace("Error in graphics element!\n");
        return;
    }
    if (!FitArcs) {
        ReadPolylineInPlace(false);
        return;
    }
    lm2d::dvPoint2DList* list = ReadPointList();
    AddPolyline(FitArcs, &list);
}

void CGMBinParser::ReadDisjointPolyline() {
    if (Params.AtEnd()) {
        Trace("Error in graphics element!\n");
        return;
    }
    ReadPolylineInPlace(true);
}

// Every point becomes a marker of the current type and size, in the marker pen.
void CGMBinParser::ReadPolymarker() {
    if (Params.AtEnd()) {
        Trace("Error in graphics element!\n");
        return;
    }
    lm2d::DrawingSheetData* sheet = PictureSheetData();
    if (!sheet) {
        SkipRemaining();
        return;
    }
    size_t n = PointsRemaining();
    MarkerPoints.resize(n);
    ReadPoints(MarkerPoints.data(), n);
    cgm::AddMarkers(sheet, MarkerPoints.data(), n, Attributes.Marker.Type, Attributes.Marker.SizeInVdc());
    // Plots write many small elements: the buffer stays, unless one element made it large.
    if (MarkerPoints.capacity() > kKeptMarkerPoints) std::vector<dg::DPoint2D>().swap(MarkerPoints);
}

void CGMBinParser::ReadPolygon() {
    if (Params.AtEnd()) {
        Trace("Error in graphics element!\n");
        return;
    }
    PointList list(ReadPointList());
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Fill);
    cgm::AddFinitePolygon(CurrentSheetData(), *list);
}

void CGMBinParser::ReadRectangle() {
    dg::DPoint2D a, b;
    ReadPoint(a);
    ReadPoint(b);
    dg::DPoint2D corners[4] = {a, dg::DPoint2D(a.x, b.y), b, dg::DPoint2D(b.x, a.y)};
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Fill);
    cgm::AddFinitePolygon(CurrentSheetData(), 4, corners);
}

// Each vertex carries an edge-out flag (CGMParser::AddPolygonSet draws them).
// A value cut short by the end of the data is completed with zeros.
void CGMBinParser::ReadPolygonSet() {
    if (Params.AtEnd()) return;
    std::vector<dg::DPoint2D> points;
    std::vector<int> flags;
    // Each vertex takes at least a point and a flag: the count is bounded by the data.
    const size_t most = Params.Remaining() / static_cast<size_t>(PointBytes() + 2) + 1;
    points.reserve(most);
    flags.reserve(most);
    while (!Params.AtEnd()) {
        dg::DPoint2D p;
        ReadPoint(p);
        points.push_back(p);
        flags.push_back(ReadInt(16, true));
    }
    AddPolygonSet(points.data(), flags.data(), points.size());
}
