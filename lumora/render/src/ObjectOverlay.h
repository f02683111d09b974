#pragma once
// What the renderer does with a sheet's objects (lm2d/Objects.h): the
// primitives of hidden layers are left out, an SVG gets one group per object
// (its id, name and type, its screentip as <title>, its link as <a>) around
// the object's hotspot, and a PDF page gets a link annotation over the
// hotspot of every object with a link. The hotspot is the object's region,
// else the box of its marks.

#include "lm2d/DrawingSheetData.h"
#include "lmrender/PageLayout.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace lmrender {

// One flag per primitive of the sheet: set when an object whose visibility
// is off holds it. Empty when nothing is hidden.
std::vector<char> HiddenPrimitives(const lm2d::DrawingSheetData& sheet);

// The SVG markup of the sheet's objects on `page` (inserted before the
// document's end); empty when the sheet has none.
std::string SvgObjectLayer(const lm2d::DrawingSheetData& sheet, const PageLayout& page);

// Link annotations for the objects with a link, on the page being drawn.
void PdfObjectLinks(cairo_t* cr, const lm2d::DrawingSheetData& sheet, const PageLayout& page);

// An object's id as a valid XML id: letters, digits, '-', '_' and '.' kept,
// any other byte as _xHH_, and a leading '_' unless it starts with a letter.
std::string XmlId(const std::string& id);

}  // namespace lmrender
