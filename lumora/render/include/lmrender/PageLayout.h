#pragma once
// Where a sheet lands on the output page: the extent of its primitives plus a
// margin, scaled uniformly onto a page of device units (pixels for raster
// output, points for vector output), with the y axis turned to point down.

#include "dg/Geometry.h"
#include "lm2d/DrawingSheetData.h"

namespace lmrender {

// What the user asked for. Zero means "not given". Built by naming the
// fields: SizeRequest r; r.Width = 300;
struct SizeRequest {
    double Width = 0.0;
    double Height = 0.0;       // both given: the drawing fitted inside, aspect kept
    double Dpi = 0.0;          // PNG: also stored in the file as its resolution
    double Zoom = 0.0;         // a factor on the size chosen without Width or Height
    bool Stretch = false;      // both Width and Height: the drawing fills the page
    bool Vector = false;       // points (SVG, PDF) rather than pixels (PNG)
    bool Transparent = false;  // no background: a PNG with alpha, no page rectangle in SVG and PDF
};

// Long side of a page when no size is asked for: 1024 pixels, or the same
// size at 96 dpi in points for vector output.
constexpr double kDefaultRasterLongSide = 1024.0;
constexpr double kDefaultVectorLongSide = 768.0;
// Margin around the extent, as a fraction of its longer side.
constexpr double kMarginFraction = 0.02;

struct PageLayout {
    dg::DBox2D Extent;   // drawing units, margin included
    double Width = 1.0;  // device units
    double Height = 1.0;
    double Scale = 1.0;        // device units per drawing unit
    double OffsetX = 0.0;      // device position of Extent.Min.x
    double OffsetY = 0.0;      // device position of Extent.Max.y
    bool Transparent = false;  // nothing painted under the drawing
    // A stretched page: the drawing is laid out on Width / StretchX by
    // Height / StretchY units and scaled by these onto the page.
    double StretchX = 1.0;
    double StretchY = 1.0;

    double X(double x) const { return OffsetX + (x - Extent.Min.x) * Scale; }
    double Y(double y) const { return OffsetY + (Extent.Max.y - y) * Scale; }
    double LongSide() const { return Width > Height ? Width : Height; }
};

// Bounding box of everything the sheet draws (non-finite values ignored),
// each primitive cut by the clip rectangle of its state;
// Empty when the sheet has nothing to draw.
dg::DBox2D SheetExtent(const lm2d::DrawingSheetData& sheet);

// Lays the extent out on a page. An empty or flat extent still gives a page.
PageLayout LayoutPage(dg::DBox2D extent, unsigned char unit, const SizeRequest& request);

}  // namespace lmrender
