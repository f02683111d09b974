#include "core/PolygonSetFill.h"

#include "core/CGMParser.h"
#include "core/SheetOutput.h"

bool PolygonSetFill::StartPolygon() {
    if (!Polygons.empty() && Polygons.back()->Contours.empty()) Polygons.pop_back();
    Polygons.push_back(std::make_unique<FillPolygon>(Parser));
    return true;
}

bool PolygonSetFill::AddContour(lm2d::dvPoint2DList** list) {
    if (Polygons.empty()) StartPolygon();
    if (!list || !*list) return false;
    // A contour left with too few finite points is taken and dropped.
    lm2d::dvPoint2DList& points = **list;
    size_t n = points.GetSize();
    size_t kept = cgm::FinitePointCount(points.Points.data(), n, cgm::PointShape::Polygon);
    if (kept == n || kept != 0) {
        points.Points.resize(kept);
        Polygons.back()->Contours.emplace_back(*list);
    } else {
        delete *list;
    }
    *list = nullptr;
    return true;
}

bool PolygonSetFill::Close() {
    if (!Polygons.empty() && Polygons.back()->Contours.empty()) Polygons.pop_back();
    if (Polygons.empty()) return false;
    Ready = true;
    return true;
}

bool PolygonSetFill::FillContours() {
    lm2d::DrawingData* drawing = Parser->TargetDrawing;
    for (auto& polygon : Polygons) {
        for (auto& contour : polygon->Contours) {
            drawing->CurrentPen = 2;
            // No sheet past the drawing's last possible one.
            if (lm2d::DrawingSheetData* sheet = Parser->CurrentSheetData()) sheet->AddPolygon(*contour);
        }
    }
    return !Polygons.empty();
}

bool PolygonSetFill::Fill() {
    if (!Ready) return false;
    if (Polygons.size() <= 1) return FillContours();
    // Two or more polygons: tessellation comes in Tessellation.cpp.
    return FillTessellated();
}
