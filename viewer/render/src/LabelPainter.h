#pragma once
// Labels: each character sits in a cell of width height / expansion along
// the baseline (the width the model gives a label), turned by the angle and
// slanted by the skew; the glyph's capital height is the label height.

#include "FontResolver.h"
#include "lm2d/Primitives.h"
#include "lmrender/PageLayout.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace lmrender {

// The characters of a label as UTF-8 strings, one per cell. The bytes are
// taken as UTF-8 when they are valid UTF-8, otherwise as Latin-1.
std::vector<std::string> LabelCharacters(const std::string& text);

// Font labels (TrueType) record their height in screen millimetres of the
// viewer, 3.78 pixels each: the drawing-unit height is this many times larger.
constexpr double kFontLabelHeightFactor = 3.7799999713897705;

// The label's height in drawing units.
inline double LabelHeight(const lm2d::LabelRecord& label, lm2d::PrimitiveKind kind) {
    return kind == lm2d::PrimitiveKind::FontLabel ? label.Height * kFontLabelHeightFactor : label.Height;
}

void DrawLabel(cairo_t* cr, const lm2d::LabelRecord& label, double height, const dg::Color& colour,
               const PageLayout& page, FontResolver& fonts);

}  // namespace lmrender
