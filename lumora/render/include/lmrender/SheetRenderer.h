#pragma once
// Draws one recorded sheet with cairo. Every primitive is drawn with the
// state it was recorded with; the model is only read.

#include "lm2d/DrawingData.h"
#include "lmrender/PageLayout.h"

#include <cairo.h>

#include <cstddef>
#include <functional>

namespace lmrender {

// Called now and then with the number of primitives drawn so far.
using PrimitiveProgress = std::function<void(size_t done, size_t total)>;

// Draws `sheet` onto `cr`, whose device space is the page of `page`
// (x right, y down, origin top left). Paints the page with the drawing's
// background (white when it has none) first, unless the page is transparent.
// Vector means the surface measures in points (thinner hairline).
void DrawSheet(cairo_t* cr, const lm2d::DrawingData& drawing, const lm2d::DrawingSheetData& sheet,
               const PageLayout& page, bool vector, const PrimitiveProgress& progress = PrimitiveProgress());

}  // namespace lmrender
