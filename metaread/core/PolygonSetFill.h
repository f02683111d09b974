#pragma once
// The closed polygons of one POLYGON SET, filled together through the GLU
// tessellator with the odd winding rule, so that overlaps and holes stay empty.
// The set knows nothing of the reader: Fill is told what it draws on.
//
// The tessellator's time grows with the number of edges its sweep line
// crosses at once and with the number of crossings between edges (a 100k
// point zig-zag star takes most of a minute), so one set may cost it only
// bounded work (cgm::limits, "Geometry"). A set beyond any of the bounds is
// drawn the way a single polygon is: each contour as a filled polygon of its
// own, without holes and without the odd-winding overlaps.

#include "lm2d/DrawingData.h"
#include "lm2d/PointList.h"

#include <memory>
#include <vector>

class FillPolygon {
public:
    std::vector<std::unique_ptr<lm2d::dvPoint2DList>> Contours;
};

class PolygonSetFill {
public:
    // What a set is drawn on: sheet `Sheet` of `Drawing` (made when the first
    // polygon arrives), with the fill pen; and the scratch buffer the points
    // fed to the tessellator are stored in, three doubles for every point of
    // every contour.
    struct Target {
        lm2d::DrawingData* Drawing = nullptr;
        unsigned int Sheet = 0;
        double* VertexBuffer = nullptr;
        // Capacity of VertexBuffer in doubles (the feed never writes beyond it).
        long VertexBufferCapacity = 0;
    };

    // Drops a last polygon without contours, then opens a new one.
    bool StartPolygon();
    // Appends *list (taken over) to the last polygon; false when there is no list.
    bool AddContour(lm2d::dvPoint2DList** list);
    // Drops a last polygon without contours; false when none is left.
    bool Close();
    // Draws the closed set on `target`; true when something was added.
    bool Fill(const Target& target);

    std::vector<std::unique_ptr<FillPolygon>> Polygons;
    bool Ready = false;

private:
    bool FillTessellated(const Target& target);
    // Each contour as a polygon of its own; true when there was a polygon.
    bool FillContours(const Target& target);
};
