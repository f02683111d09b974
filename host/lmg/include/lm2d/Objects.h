#pragma once
// The objects of a sheet: an extension beside the drawing model, as the label
// layout is beside the label record. A loader whose format names parts of a
// picture (a technical illustration's hotspots, layers and links) hands each
// sheet its tree of objects once the sheet is complete; a host that knows
// nothing of objects draws the sheet as before.

#include "dg/Geometry.h"
#include "lmg/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lm2d {

// An area of the picture an object answers to, in drawing units.
struct ObjectRegion {
    enum Shape : uint8_t { Rectangle = 1, Ellipse = 2, Polygon = 3, Polybezier = 4 };
    uint8_t Type = Polygon;
    // Rectangle: two opposite corners. Ellipse: the centre and the ends of two
    // conjugate diameters. Polygon: its corners. Polybezier: the first point,
    // then three points (two controls and an end) for each curve piece.
    std::vector<dg::DPoint2D> Points;
};

// Where following the object leads.
struct ObjectLink {
    std::string Uri;
    std::string Description;
    // Where to show the destination: "_blank", "_replace", "_self", "_parent",
    // "_top" or the name of a target frame; empty when not given.
    std::string Behaviour;
};

// An attribute the loader keeps without giving it a meaning, as text.
struct ObjectAttribute {
    std::string Name;
    std::string Value;
};

struct DrawingObject {
    std::string Id;
    std::string Type;  // "layer", "grobject", "para", "subpara", or as the file says
    // Index of the enclosing object in the sheet's list, -1 at the top; a
    // parent always comes before its children.
    int32_t Parent = -1;
    // The primitives of the sheet the object holds, its children's included:
    // indexes [PrimitiveFirst, PrimitiveEnd) of the sheet's primitive list.
    uint32_t PrimitiveFirst = 0;
    uint32_t PrimitiveEnd = 0;

    std::string Name;
    std::string LayerName;
    std::string LayerDescription;
    std::string Screentip;
    std::string Content;
    std::vector<ObjectRegion> Regions;
    // The view that shows the object: two opposite corners; empty when not given.
    std::vector<dg::DPoint2D> ViewContext;
    std::vector<ObjectLink> Links;
    // 1 on, 0 off, -1 not given (on).
    int8_t Visibility = -1;
    int8_t Interactivity = -1;
    std::vector<ObjectAttribute> Other;
    // False when the file never closed the object (it ended with its picture).
    bool Closed = true;
};

class DrawingSheetData;

// The box of an object's regions; for an object without a region, the box
// of the marks it holds (its primitives, its children's included: a label
// counts by its position, an arc by its whole circle or ellipse). Empty when
// it has neither.
LMG_API dg::DBox2D ObjectBounds(const DrawingSheetData& sheet, const DrawingObject& object);
// The box of the object's regions alone; Empty without a region.
LMG_API dg::DBox2D RegionBounds(const DrawingObject& object);

}  // namespace lm2d
