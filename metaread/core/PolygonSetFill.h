#pragma once
// The closed polygons of one POLYGON SET, filled together through the GLU
// tessellator with the odd winding rule, so that overlaps and holes stay empty.
//
// The tessellator's time grows with the number of edges its sweep line
// crosses at once and with the number of crossings between edges (a 100k
// point zig-zag star takes most of a minute), so one set may cost it only
// bounded work. A set beyond any of the bounds below is drawn the way a
// single polygon is: each contour as a filled polygon of its own, without
// holes and without the odd-winding overlaps.

#include "lm2d/PointList.h"

#include <memory>
#include <vector>

class CGMParser;

class FillPolygon {
public:
    explicit FillPolygon(CGMParser* parser) : Parser(parser) {}
    std::vector<std::unique_ptr<lm2d::dvPoint2DList>> Contours;
    CGMParser* Parser;
};

class PolygonSetFill {
public:
    explicit PolygonSetFill(CGMParser* parser) : Parser(parser) {}

    // Drops a last polygon without contours, then opens a new one.
    bool StartPolygon();
    // Appends *list (taken over) to the last polygon; false when there is no list.
    bool AddContour(lm2d::dvPoint2DList** list);
    // Drops a last polygon without contours; false when none is left.
    bool Close();
    // Hands the filled set to the current sheet; true when something was added.
    bool Fill();

    // Bounds of the work one set may hand to the tessellator, over the
    // points it would be fed (see above).
    static constexpr long kMaxTessellatedPoints = 20000;
    // Points times the most edges any vertical line crosses: the sweep's work.
    static constexpr long long kMaxSweepWork = 1LL << 25;
    // Pairs of edges whose x ranges overlap, examined to count crossings.
    static constexpr long long kMaxPairTests = 1LL << 22;
    // Crossings and touches between edges that are not neighbours.
    static constexpr long kMaxCrossings = 8192;

    std::vector<std::unique_ptr<FillPolygon>> Polygons;
private:
    bool FillTessellated();
    // Each contour as a polygon of its own; true when there was a polygon.
    bool FillContours();

public:
    bool Ready = false;
    CGMParser* Parser;
    // Borrowed from the parser; three doubles for every point of every contour.
    double* VertexBuffer = nullptr;
    // Capacity of VertexBuffer in doubles (the feed never writes beyond it).
    long VertexBufferCapacity = 0;
};
