#include "StrokeStyle.h"

#include "lmrender/RenderStyle.h"

#include <algorithm>
#include <cmath>

namespace lmrender {

namespace {

// Bounds the work a hand-made style can cause.
constexpr size_t kMaxDashValues = 64;

float Clamp01(float v) { return std::isfinite(v) ? std::min(1.0f, std::max(0.0f, v)) : 0.0f; }

}  // namespace

dg::Color SafeColour(const dg::Color& c) {
    return dg::Color(Clamp01(c.Red), Clamp01(c.Green), Clamp01(c.Blue),
                     std::isfinite(c.Alpha) ? Clamp01(c.Alpha) : 1.0f);
}

StrokeMaker::StrokeMaker(const lm2d::LineStyleList& styles, const PageLayout& page, bool vector)
    : Styles(styles), Page(page) {
    HairlineWidth = vector ? kVectorHairline : kRasterHairline;
    NominalWidth = page.LongSide() / kNominalWidthDivisor;
    // Wider lines are a broken file, not a drawing; they would only cost time.
    MaxWidth = page.LongSide() / 4.0;
}

double StrokeMaker::DeviceWidth(float width, int unit) const {
    double w = width;
    if (!(w > 0.0) || !std::isfinite(w)) return HairlineWidth;
    w = unit == 3 ? w * Page.Scale : w * NominalWidth;
    if (!(w >= HairlineWidth)) w = HairlineWidth;
    return std::min(w, MaxWidth);
}

StrokeStyle StrokeMaker::Make(const lm2d::Pen& pen, int unit, int styleIndex) const {
    StrokeStyle s;
    s.Colour = SafeColour(pen.Colour);
    s.Width = DeviceWidth(pen.Width, unit);
    const lm2d::LineStyle* style = styleIndex >= 0 ? Styles.GetLineStyle(static_cast<unsigned>(styleIndex)) : nullptr;
    if (!style || style->Pattern == lm2d::LineStyle::SOLID) return s;
    if (style->Pattern == lm2d::LineStyle::INVISIBLE) {
        s.Visible = false;
        return s;
    }
    std::vector<double> values;
    for (size_t i = 0; i < style->Dashes.size() && i < kMaxDashValues; ++i) {
        double v = style->Dashes[i];
        values.push_back(v > 0 && std::isfinite(v) ? v : 0.0);
    }
    if (values.empty() && style->Pattern == lm2d::LineStyle::DOTTED) values = {0.0, 0.25};
    double sum = 0.0;
    for (double v : values) sum += v;
    if (!(sum > 0.0)) return s;  // nothing to repeat: solid
    double length = std::max(kDashPatternWidths * s.Width, kDashPatternFraction * Page.LongSide());
    // The values are fractions of one pattern length; values adding up to
    // more than one are shrunk to fit it.
    double unitLength = length / std::max(sum, 1.0);
    // An odd count repeats with dashes and gaps swapped: spell that out, so
    // that even places are dashes.
    if (values.size() % 2) values.insert(values.end(), values.begin(), values.end());
    for (double v : values) s.Dashes.push_back(v * unitLength);
    // A zero-length dash is a dot: one line width long, taken from the gap
    // after it (cairo draws nothing for a dash of no length).
    for (size_t i = 0; i + 1 < s.Dashes.size(); i += 2) {
        if (s.Dashes[i] > 0.0) continue;
        s.Dashes[i] = s.Width;
        s.Dashes[i + 1] = std::max(0.0, s.Dashes[i + 1] - s.Width);
    }
    return s;
}

StrokeStyle StrokeMaker::Hairline(const dg::Color& colour) const {
    StrokeStyle s;
    s.Colour = SafeColour(colour);
    s.Width = HairlineWidth;
    return s;
}

void ApplyStroke(cairo_t* cr, const StrokeStyle& s, double dashOffset) {
    SetColour(cr, s.Colour);
    cairo_set_line_width(cr, s.Width);
    cairo_set_dash(cr, s.Dashes.empty() ? nullptr : s.Dashes.data(), static_cast<int>(s.Dashes.size()), dashOffset);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // Joins only show on wide lines; round ones cost more to compute.
    cairo_set_line_join(cr, s.Width > 2.0 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
}

}  // namespace lmrender
