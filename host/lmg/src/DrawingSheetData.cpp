#include "lm2d/DrawingSheetData.h"

#include "lm2d/DrawingData.h"

#include <cstring>

namespace lm2d {

Primitive& DrawingSheetData::Record(PrimitiveKind kind) {
    Primitive p;
    p.Kind = kind;
    p.State = Owner->SnapshotState();
    Primitives.push_back(p);
    return Primitives.back();
}

void DrawingSheetData::AddPoints(Primitive& p, const dg::DPoint2D* points, size_t count) {
    p.First = Points.size();
    p.Count = count;
    Points.Append(points, count);
}

void DrawingSheetData::AddPolyline(const dvPoint2DList& list, bool disjoint) {
    Primitive& p = Record(disjoint ? PrimitiveKind::DisjointPolyline : PrimitiveKind::Polyline);
    AddPoints(p, list.Data(), list.GetSize());
}

dg::DPoint2D* DrawingSheetData::AddPolylinePoints(size_t n, bool disjoint) {
    Primitive& p = Record(disjoint ? PrimitiveKind::DisjointPolyline : PrimitiveKind::Polyline);
    p.First = Points.size();
    p.Count = n;
    return Points.Extend(n);
}

bool DrawingSheetData::TrimLastPolyline(size_t count) {
    if (Primitives.empty()) return false;
    Primitive& p = Primitives.back();
    if (p.Kind != PrimitiveKind::Polyline && p.Kind != PrimitiveKind::DisjointPolyline) return false;
    if (static_cast<size_t>(p.First) + p.Count != Points.size() || count > p.Count) return false;
    Points.Truncate(static_cast<size_t>(p.First) + count);
    if (count == 0)
        Primitives.pop_back();
    else
        p.Count = static_cast<uint32_t>(count);
    return true;
}

void DrawingSheetData::AddPolygon(const dvPoint2DList& list) {
    Primitive& p = Record(PrimitiveKind::Polygon);
    AddPoints(p, list.Data(), list.GetSize());
}

void DrawingSheetData::AddPolygon(int count, const dg::DPoint2D* points) {
    Primitive& p = Record(PrimitiveKind::Polygon);
    AddPoints(p, points, count > 0 && points ? static_cast<size_t>(count) : 0);
}

void DrawingSheetData::AddCircle(const dg::DCircle2D& circle) {
    Primitive& p = Record(PrimitiveKind::Circle);
    p.First = Circles.size();
    Circles.push_back(circle);
}

void DrawingSheetData::AddCircularArc(const dg::DCircularArc2D& arc, ArcStyle style) {
    Primitive& p = Record(PrimitiveKind::CircularArc);
    p.Style = static_cast<uint8_t>(style);
    p.First = CircularArcs.size();
    CircularArcs.push_back(arc);
}

void DrawingSheetData::AddEllipticalArc(const dg::DEllipticalArc2D& arc, ArcStyle style, bool filled) {
    Primitive& p = Record(PrimitiveKind::EllipticalArc);
    p.Style = static_cast<uint8_t>(style);
    p.Filled = filled;
    p.First = EllipticalArcs.size();
    EllipticalArcs.push_back(arc);
}

void DrawingSheetData::AddRegion(const dg::DPoint2D* points, const uint32_t* contourSizes, size_t contours) {
    if (!points || !contourSizes) return;
    RegionRecord r;
    r.PointFirst = Points.size();
    uint64_t total = 0;
    const dg::DPoint2D* next = points;
    for (size_t i = 0; i < contours; ++i) {
        const uint32_t n = contourSizes[i];
        if (n >= 3) {
            Points.Append(next, n);
            r.Contours.push_back(n);
            total += n;
        }
        next += n;
    }
    if (r.Contours.empty()) return;
    Primitive& p = Record(PrimitiveKind::Region);
    p.First = static_cast<uint32_t>(Regions.size());
    p.Count = static_cast<uint32_t>(total);
    Regions.push_back(std::move(r));
}

void DrawingSheetData::AddLabelOf(PrimitiveKind kind) {
    Primitive& p = Record(kind);
    p.First = Labels.size();
    LabelRecord l;
    l.Text = Owner->GetLabel();
    l.Position = Owner->LabelPosition;
    l.Height = Owner->CharacterHeight;
    l.Expansion = Owner->InverseCharacterExpansion;
    l.Angle = Owner->TextAngle;
    l.Skew = Owner->TextSkew;
    l.Font = Owner->FontName;
    l.Layout = Owner->LabelLayout;
    Labels.push_back(std::move(l));
}

void DrawingSheetData::AddLabel() { AddLabelOf(PrimitiveKind::Label); }
void DrawingSheetData::AddFontLabel() { AddLabelOf(PrimitiveKind::FontLabel); }

namespace {
int32_t LittleEndian32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

void DrawingSheetData::AddDIB(float left, float top, float right, float bottom, unsigned char* bitmap,
                              unsigned long size, bool) {
    Primitive& p = Record(PrimitiveKind::Bitmap);
    p.First = Bitmaps.size();
    BitmapRecord b;
    b.Left = left;
    b.Top = top;
    b.Right = right;
    b.Bottom = bottom;
    b.Size = bitmap ? size : 0;
    b.Block.reset(bitmap);
    // A BMP file header (14 bytes) and an info header whose width and height
    // follow its size field.
    if (bitmap && size >= 26 && bitmap[0] == 'B' && bitmap[1] == 'M') {
        b.Width = LittleEndian32(bitmap + 18);
        b.Height = LittleEndian32(bitmap + 22);
    }
    Bitmaps.push_back(std::move(b));
}

namespace {
// Copies the records once more only when that frees a fair share.
template <typename T>
void ShrinkIfSparse(std::vector<T>& v) {
    if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
}
}  // namespace

void DrawingSheetData::ReleaseSpareMemory() {
    // Shrinking copies; a sheet that is left and filled again by turns only
    // shrinks once it has doubled since the last time, which keeps the copies
    // linear in what the sheet holds.
    uint64_t held = Primitives.size() + Points.size();
    if (held == 0 || held < 2 * HeldAtRelease) return;
    HeldAtRelease = held;
    Points.ReleaseSpare();
    ShrinkIfSparse(Primitives);
    ShrinkIfSparse(Circles);
    ShrinkIfSparse(CircularArcs);
    ShrinkIfSparse(EllipticalArcs);
    ShrinkIfSparse(Labels);
    ShrinkIfSparse(Bitmaps);
    ShrinkIfSparse(Derived);
    ShrinkIfSparse(Regions);
}

void DrawingSheetData::DeriveArcs(dvPoint2DList** list, float tolerance) {
    if (!list || !*list) return;
    dvPoint2DList* points = *list;
    *list = nullptr;
    Primitive& p = Record(PrimitiveKind::DerivedArcs);
    DerivedArcsRecord d;
    d.Tolerance = tolerance;
    d.PointFirst = Points.size();
    Points.Append(points->Data(), points->GetSize());
    d.Pieces = FitArcs(Points.data() + d.PointFirst, points->GetSize(), tolerance);
    p.First = Derived.size();
    p.Count = points->GetSize();
    Derived.push_back(std::move(d));
    delete points;
}

}  // namespace lm2d
