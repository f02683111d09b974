/*
 * Collects contours into polygons and draws the closed set with the fill pen. StartPolygon,
 * AddContour and Close build Polygons, and Fill draws nothing until Ready is set, which Close
 * does. A single polygon is drawn contour by contour, while a larger set goes to FillTessellated,
 * which may itself come back to FillContours.
 */
#include "core/PolygonSetFill.h"

#include "core/SheetOutput.h"
#include "core/Vocabulary.h"
#include "lm2d/DrawingSheetData.h"

bool PolygonSetFill::StartPolygon() {
    if (!Polygons.empty() && Polygons.back()->Contours.empty()) Polygons.pop_back();
    Polygons.push_back(std::make_unique<FillPolygon>());
    return true;
}

bool PolygonSetFill::AddContour(lm2d::dvPoint2DList** list) {
    // Runs before the null check, so a failed call can leave an empty polygon for StartPolygon or
    // Close to drop.
    if (Polygons.empty()) StartPolygon();
    if (!list || !*list) return false;
    // A contour left with too few finite points is taken and dropped.
    lm2d::dvPoint2DList& points = **list;
    size_t n = points.GetSize();
    // Five points with two NaN leave 3 and are stored; with three NaN the 2 left count as 0 and
    // the list is freed. Two finite points lost nothing, so kept equals n and they stay.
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
