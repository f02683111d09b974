#pragma once
// One sheet (page) of a drawing: records every primitive added to it, with the
// drawing state in force at the time.

#include "dg/Geometry.h"
#include "lm2d/Objects.h"
#include "lm2d/PointList.h"
#include "lm2d/PointPool.h"
#include "lm2d/Primitives.h"
#include "lmg/Export.h"

#include <utility>
#include <vector>

namespace lm2d {

class DrawingData;

class LMG_API DrawingSheetData {
public:
    DrawingSheetData(DrawingData* owner, unsigned index) : Owner(owner), Index(index) {}
    DrawingSheetData(const DrawingSheetData&) = delete;
    DrawingSheetData& operator=(const DrawingSheetData&) = delete;

    // disjoint: the points are taken in pairs as separate segments.
    void AddPolyline(const dvPoint2DList& list, bool disjoint);
    // Records a polyline of n points like AddPolyline and returns where its
    // points go in the pool: the caller writes all n of them before the next
    // call on this sheet. Saves readers a list of their own per element.
    dg::DPoint2D* AddPolylinePoints(size_t n, bool disjoint);
    // Keeps the first `count` points of the polyline AddPolylinePoints
    // recorded last (nothing else added since); with 0 the polyline goes.
    // False, changing nothing, when the last primitive is not such a polyline
    // or holds fewer points.
    bool TrimLastPolyline(size_t count);
    void AddPolygon(const dvPoint2DList& list);
    void AddPolygon(int count, const dg::DPoint2D* points);
    void AddCircle(const dg::DCircle2D& circle);
    void AddCircularArc(const dg::DCircularArc2D& arc, ArcStyle style);
    void AddEllipticalArc(const dg::DEllipticalArc2D& arc, ArcStyle style, bool filled);
    // An area of `contours` closed contours, contourSizes[i] points each, read
    // one after the other from `points` (a contour needs no repeated first
    // point); filled even-odd. Contours of fewer than three points are left out,
    // and an area without contours adds nothing.
    void AddRegion(const dg::DPoint2D* points, const uint32_t* contourSizes, size_t contours);
    // Labels take their text from DrawingData::SetLabel and their placement
    // from the drawing's text members.
    void AddLabel();
    void AddFontLabel();
    // Takes over `bitmap`, a BMP file image allocated with new unsigned char[].
    void AddDIB(float left, float top, float right, float bottom, unsigned char* bitmap, unsigned long size, bool flag);
    // Adds the polyline with runs of points replaced by fitted arcs (see
    // FitArcs); takes over the list and leaves *list empty.
    void DeriveArcs(dvPoint2DList** list, float tolerance);

    unsigned char Unit = 0;  // dg::LengthUnit code

    // The sheet's objects (lm2d/Objects.h), handed over once the sheet is
    // complete; a later call replaces them.
    void SetObjects(std::vector<DrawingObject> objects) { Objects = std::move(objects); }
    const std::vector<DrawingObject>& GetObjects() const { return Objects; }

    // Gives back memory reserved for points and records that were never
    // added (the drawing calls it when primitives start going to another
    // sheet; later additions still work).
    void ReleaseSpareMemory();

    unsigned GetIndex() const { return Index; }
    DrawingData* GetOwner() const { return Owner; }
    const std::vector<Primitive>& GetPrimitives() const { return Primitives; }
    const PointPool& GetPoints() const { return Points; }
    const std::vector<dg::DCircle2D>& GetCircles() const { return Circles; }
    const std::vector<dg::DCircularArc2D>& GetCircularArcs() const { return CircularArcs; }
    const std::vector<dg::DEllipticalArc2D>& GetEllipticalArcs() const { return EllipticalArcs; }
    const std::vector<LabelRecord>& GetLabels() const { return Labels; }
    const std::vector<BitmapRecord>& GetBitmaps() const { return Bitmaps; }
    const std::vector<DerivedArcsRecord>& GetDerivedArcs() const { return Derived; }
    const std::vector<RegionRecord>& GetRegions() const { return Regions; }

private:
    Primitive& Record(PrimitiveKind kind);
    void AddPoints(Primitive& p, const dg::DPoint2D* points, size_t count);
    void AddLabelOf(PrimitiveKind kind);

    DrawingData* Owner;
    unsigned Index;
    std::vector<Primitive> Primitives;
    PointPool Points;
    std::vector<dg::DCircle2D> Circles;
    std::vector<dg::DCircularArc2D> CircularArcs;
    std::vector<dg::DEllipticalArc2D> EllipticalArcs;
    std::vector<LabelRecord> Labels;
    std::vector<BitmapRecord> Bitmaps;
    std::vector<DerivedArcsRecord> Derived;
    std::vector<RegionRecord> Regions;
    std::vector<DrawingObject> Objects;
    uint64_t HeldAtRelease = 0;  // records + points when spare memory was last given back
};

}  // namespace lm2d
