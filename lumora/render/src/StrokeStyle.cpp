#include "StrokeStyle.h"

#include "lmrender/RenderStyle.h"

#include <algorithm>
#include <cmath>

namespace lmrender {

namespace {

// Bounds the work a hand-made style can cause.
constexpr size_t kMaxDashValues = 64;
// A pattern of its own length shorter than this (device units) would cost
// a dash per pixel and look solid: it is drawn solid.
constexpr double kMinOwnRepeat = 1.0;
// Mitre limit when the drawing state gives none (cairo's own), and the
// largest taken: beyond it a sharp corner only makes a spike.
constexpr double kDefaultMitreLimit = 10.0;
constexpr double kMaxMitreLimit = 1000.0;

cairo_line_cap_t CairoCap(uint8_t cap) {
    switch (cap) {
        case lm2d::CAP_ROUND: return CAIRO_LINE_CAP_ROUND;
        case lm2d::CAP_SQUARE: return CAIRO_LINE_CAP_SQUARE;
        // cairo has no pointed end: the round one reaches as far.
        case lm2d::CAP_TRIANGLE: return CAIRO_LINE_CAP_ROUND;
        default: return CAIRO_LINE_CAP_BUTT;
    }
}

cairo_line_join_t CairoJoin(uint8_t join, double width) {
    switch (join) {
        case lm2d::JOIN_MITRE: return CAIRO_LINE_JOIN_MITER;
        case lm2d::JOIN_ROUND: return CAIRO_LINE_JOIN_ROUND;
        case lm2d::JOIN_BEVEL: return CAIRO_LINE_JOIN_BEVEL;
        // Unspecified: joins only show on wide lines, and round ones cost
        // more to compute.
        default: return width > 2.0 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER;
    }
}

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

StrokeStyle StrokeMaker::Make(const lm2d::Pen& pen, int unit, int styleIndex, const LineEnds& ends) const {
    StrokeStyle s;
    s.Colour = SafeColour(pen.Colour);
    s.Width = DeviceWidth(pen.Width, unit);
    s.Cap = CairoCap(ends.Cap);
    s.Join = CairoJoin(ends.Join, s.Width);
    double mitre = ends.MitreLimit;
    s.MitreLimit = mitre > 0.0 && std::isfinite(mitre) ? std::min(std::max(mitre, 1.0), kMaxMitreLimit)
                                                       : kDefaultMitreLimit;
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
    double unitLength;
    if (style->Length > 0.0f && std::isfinite(style->Length)) {
        // A pattern of its own length: the values share that length.
        double length = style->Length *
                        (style->LengthUnit == lm2d::LineStyle::SCALED_LENGTH ? NominalWidth : Page.Scale);
        if (!(length >= kMinOwnRepeat) || !std::isfinite(length)) return s;
        unitLength = length / sum;
    } else {
        double length = std::max(kDashPatternWidths * s.Width, kDashPatternFraction * Page.LongSide());
        // The values are fractions of one pattern length; values adding up to
        // more than one are shrunk to fit it.
        unitLength = length / std::max(sum, 1.0);
    }
    // Dashes cut square when the state says so; otherwise they end as the
    // line does.
    if (ends.DashCap == lm2d::DASH_CAP_BUTT) s.Cap = CAIRO_LINE_CAP_BUTT;
    // An odd count repeats with dashes and gaps swapped: spell that out, so
    // that even places are dashes.
    if (values.size() % 2) values.insert(values.end(), values.begin(), values.end());
    for (double v : values) s.Dashes.push_back(v * unitLength);
    // A zero-length dash is a dot: with butt ends (which draw nothing for a
    // dash of no length) one line width long, taken from the gap after it.
    if (s.Cap != CAIRO_LINE_CAP_BUTT) return s;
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
    cairo_set_line_cap(cr, s.Cap);
    cairo_set_line_join(cr, s.Join);
    cairo_set_miter_limit(cr, s.MitreLimit);
}

}  // namespace lmrender
