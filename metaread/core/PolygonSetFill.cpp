#include "core/PolygonSetFill.h"

#include "core/CGMParser.h"

bool PolygonSetFill::StartPolygon() {
    if (!Polygons.empty() && Polygons.back()->Contours.empty()) Polygons.pop_back();
    Polygons.push_back(std::make_unique<FillPolygon>(Parser));
    return true;
}

bool PolygonSetFill::AddContour(lm2d::dvPoint2DList** list) {
    if (Polygons.empty()) StartPolygon();
    if (!list || !*list) return false;
    Polygons.back()->Contours.emplace_back(*list);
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
