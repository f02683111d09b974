/*
 * Holds the sheets of a drawing and turns its current pens and settings into recorded states.
 * Sheets are made on demand and owned through unique_ptr, so growing the list moves the pointers
 * but not the sheets, and addresses already given out stay valid. Drawing objects take their
 * memory from the common allocator.
 */
#include "lm2d/DrawingData.h"

#include "du/CommonAllocator.h"

#include <cstring>

namespace lm2d {

const char* KindName(PrimitiveKind kind) {
    switch (kind) {
        case PrimitiveKind::Polyline: return "polyline";
        case PrimitiveKind::DisjointPolyline: return "disjoint_polyline";
        case PrimitiveKind::Polygon: return "polygon";
        case PrimitiveKind::Circle: return "circle";
        case PrimitiveKind::CircularArc: return "circular_arc";
        case PrimitiveKind::EllipticalArc: return "elliptical_arc";
        case PrimitiveKind::Label: return "label";
        case PrimitiveKind::FontLabel: return "font_label";
        case PrimitiveKind::Bitmap: return "bitmap";
        case PrimitiveKind::DerivedArcs: return "derived_arcs";
    }
    return "unknown";
}

// Compares field by field. A field added to the state must be added here and in SnapshotState, or
// states that differ only in it would count as equal.
bool DrawState::operator==(const DrawState& o) const {
    for (int i = 0; i < PenList::kPens; ++i)
        if (!(Pens[i] == o.Pens[i])) return false;
    return CurrentPen == o.CurrentPen && LineType == o.LineType && EdgeType == o.EdgeType &&
           FillStyle == o.FillStyle && EdgeVisible == o.EdgeVisible && LineWidthUnit == o.LineWidthUnit &&
           EdgeWidthUnit == o.EdgeWidthUnit;
}

DrawingData::DrawingData() = default;
DrawingData::~DrawingData() = default;

void* DrawingData::operator new(size_t size) { return du::CommonAllocatorImpl::Allocate(size, 0); }
// The destructor is virtual, so the size is that of the object's real class even when it is
// deleted through a base pointer.
void DrawingData::operator delete(void* block, size_t size) { du::CommonAllocatorImpl::Deallocate(block, size); }

DrawingSheetData* DrawingData::GetDrawingSheet(unsigned index, bool create) {
    if (index >= Sheets.size()) {
        // The limit is tested before index + 1 is formed, so the sum cannot wrap. With create,
        // index 5 on an empty drawing makes sheets 0 to 5.
        if (!create || index >= kMaxSheets) return nullptr;
        SetDrawingSheetSize(index + 1);
    }
    return Sheets[index].get();
}

// Shrinking destroys the sheets from n on, and pointers to them die with them.
void DrawingData::SetDrawingSheetSize(unsigned n) {
    if (n > kMaxSheets) n = kMaxSheets;
    size_t old = Sheets.size();
    Sheets.resize(n);
    for (size_t i = old; i < n; ++i) Sheets[i] = std::make_unique<DrawingSheetData>(this, static_cast<unsigned>(i));
}

uint32_t DrawingData::SnapshotState() {
    DrawState s;
    std::memcpy(static_cast<void*>(s.Pens), Pens.Pens, sizeof s.Pens);
    s.CurrentPen = CurrentPen;
    s.LineType = LineType;
    s.EdgeType = EdgeType;
    s.FillStyle = FillStyle;
    s.EdgeVisible = EdgeVisible;
    s.LineWidthUnit = LineWidthUnit;
    s.EdgeWidthUnit = EdgeWidthUnit;
    if (States.empty() || !(States.back() == s)) States.push_back(s);
    return static_cast<uint32_t>(States.size() - 1);
}

}  // namespace lm2d
