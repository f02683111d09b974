#pragma once
// The closed polygons of one POLYGON SET, filled together through the GLU
// tessellator with the odd winding rule, so that overlaps and holes stay empty.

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

    std::vector<std::unique_ptr<FillPolygon>> Polygons;
private:
    bool FillTessellated();

public:
    bool Ready = false;
    CGMParser* Parser;
    // Borrowed from the parser; three doubles for every point of every contour.
    double* VertexBuffer = nullptr;
    // Capacity of VertexBuffer in doubles (the feed never writes beyond it).
    long VertexBufferCapacity = 0;
};
