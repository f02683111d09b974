#pragma once
// Labels: set with pango (shaping, fallback for characters the face lacks)
// in glyphs of their natural proportions, widened by the expansion factor;
// the label height is the face's capital height. The model gives a label
// the width characters x height / inverse expansion, and the readers align
// labels on it: the face's advances are spread evenly so that the label
// spans that width. Turned by the angle and slanted by the skew.

#include "FontResolver.h"
#include "lm2d/Primitives.h"
#include "lmrender/PageLayout.h"

#include <cairo.h>

#include <algorithm>
#include <string>

namespace lmrender {

// Number of characters of a label in the model's width: its bytes, as the
// readers count them when they align labels (a UTF-8 character of three
// bytes takes three cells).
constexpr size_t kMaxLabelBytes = 4 * kMaxLabelCharacters;
size_t LabelLength(const std::string& text);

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
