#include "core/PolygonSetFill.h"

#include "core/Vocabulary.h"
#include "lm2d/DrawingSheetData.h"

bool PolygonSetFill::StartPolygon() {
    if (!Polygons.empty() && Polygons.back()->Contours.empty()) Polygons.pop_back();
    Polygons.push_back(std::make_unique<FillPolygon>());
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

bool PolygonSetFill::FillContours(const Target& target) {
    for (auto& polygon : Polygons) {
        for (auto& contour : polygon->Contours) {
            target.Drawing->CurrentPen = cgm::PenIndex(cgm::Pen::Fill);
            // No sheet past the drawing's last possible one.
            if (lm2d::DrawingSheetData* sheet = target.Drawing->GetDrawingSheet(target.Sheet, true))
                sheet->AddPolygon(*contour);
        }
    }
    return !Polygons.empty();
}

bool PolygonSetFill::Fill(const Target& target) {
    if (!Ready || !target.Drawing) return false;
    if (Polygons.size() <= 1) return FillContours(target);
    // Two or more polygons: tessellation comes in Tessellation.cpp.
    return FillTessellated(target);
}
