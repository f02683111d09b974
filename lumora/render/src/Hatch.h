#pragma once
// Hatched interiors: parallel hairlines clipped to an area, laid on a grid
// anchored at the page origin so that neighbouring areas line up.

#include "StrokeStyle.h"

#include <cairo.h>

namespace lmrender {

// Fill style codes 2 to 7: diagonal (up to the right), diagonal (down to the
// right), horizontal, vertical, horizontal and vertical cross, diagonal cross.
bool IsHatch(int fillStyle);

// Hatches the current path (kept) with `line`, lines `spacing` apart.
void HatchCurrentPath(cairo_t* cr, int fillStyle, const StrokeStyle& line, double spacing);

}  // namespace lmrender
