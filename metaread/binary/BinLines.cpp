#include "binary/CGMBinParser.h"

#include "core/PolygonSetFill.h"

#include <memory>

namespace {

using PointList = std::unique_ptr<lm2d::dvPoint2DList>;

// Points of POLYMARKER scratch space kept from one element to the next.
constexpr size_t kKeptMarkerPoints = 1u << 16;

// POLYGON SET edge-out flags.
enum EdgeOutFlag : int { kInvisibleEdge = 0, kVisibleEdge = 1, kCloseInvisible = 2, kCloseVisible = 3 };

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
    ReadPoints(sheet->AddPolylinePoints(n, disjoint), n);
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
    lm2d::DrawingSheetData* sheet = CurrentSheetData();
    if (!sheet) {
        SkipRemaining();
        return;
    }
    size_t n = PointsRemaining();
    MarkerPoints.resize(n);
    ReadPoints(MarkerPoints.data(), n);
    cgm::AddMarkers(sheet, MarkerPoints.data(), n, Marker.Type, Marker.SizeInVdc());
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
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddPolygon(*list);
}

void CGMBinParser::ReadRectangle() {
    dg::DPoint2D a, b;
    ReadPoint(a);
    ReadPoint(b);
    const dg::DPoint2D corners[4] = {a, dg::DPoint2D(a.x, b.y), b, dg::DPoint2D(b.x, a.y)};
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Fill);
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddPolygon(4, corners);
}

// Each vertex carries an edge-out flag: 0 invisible edge, 1 visible edge,
// 2 close with an invisible closing edge, 3 close with a visible one. Closed
// contours are filled together (odd winding, so inner contours make holes);
// runs of visible edges are drawn as open polylines as they end.
void CGMBinParser::ReadPolygonSet() {
    if (Params.AtEnd()) return;

    PolygonSet.reset(new PolygonSetFill());
    PolygonSet->StartPolygon();

    PointList contour(new lm2d::dvPoint2DList());
    PointList run;
    bool haveFirst = false;
    dg::DPoint2D first;
    long long count = 0;

    auto drawRun = [this, &run]() {
        lm2d::dvPoint2DList* edges = run.release();
        AddPolyline(false, &edges);
    };
    auto closeContour = [this, &contour, &haveFirst]() {
        lm2d::dvPoint2DList* outline = contour.release();
        PolygonSet->AddContour(&outline);
        delete outline;  // null unless the accumulator refused it
        PolygonSet->StartPolygon();
        contour.reset(new lm2d::dvPoint2DList());
        haveFirst = false;
    };

    dg::DPoint2D p;
    while (!Params.AtEnd()) {
        ReadPoint(p);
        contour->Add(p);
        ++count;
        int flag = ReadInt(16, true);
        switch (flag) {
            case kInvisibleEdge:
            case kVisibleEdge:
                if (!haveFirst) {
                    first = p;
                    haveFirst = true;
                }
                if (flag == kVisibleEdge) {
                    if (!run) run.reset(new lm2d::dvPoint2DList());
                    run->Add(p);
                } else if (run) {
                    run->Add(p);
                    drawRun();
                }
                break;
            case kCloseInvisible:
                if (run) {
                    run->Add(p);
                    drawRun();
                }
                closeContour();
                break;
            case kCloseVisible:
                if (!run) run.reset(new lm2d::dvPoint2DList());
                run->Add(p);
                if (haveFirst) run->Add(first);
                drawRun();
                closeContour();
                break;
            default:
                break;
        }
    }

    // Points after the last closing flag and a run still open are dropped.
    FillPolygonSet(count);
}
