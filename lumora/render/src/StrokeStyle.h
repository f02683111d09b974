#pragma once
// How a pen and a line style become a cairo stroke.

#include "dg/Geometry.h"
#include "lm2d/Primitives.h"
#include "lm2d/Styles.h"
#include "lmrender/PageLayout.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace lmrender {

// The ends and corners a drawing state asks of lines or of edges (the
// model's LineCap, DashCap and LineJoin codes; mitre limit 0 unspecified).
struct LineEnds {
    uint8_t Cap = lm2d::CAP_UNSPECIFIED;
    uint8_t DashCap = lm2d::DASH_CAP_UNSPECIFIED;
    uint8_t Join = lm2d::JOIN_UNSPECIFIED;
    float MitreLimit = 0.0f;
};

struct StrokeStyle {
    bool Visible = true;
    dg::Color Colour;
    double Width = 1.0;          // device units
    std::vector<double> Dashes;  // device units, dash and gap by turns; empty: solid
    cairo_line_cap_t Cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t Join = CAIRO_LINE_JOIN_MITER;
    double MitreLimit = 10.0;

    bool Opaque() const { return Colour.Alpha >= 1.0f; }
    // Butt ends and mitred corners: what thin lines drawn straight into the
    // pixels look like.
    bool PlainEnds() const { return Cap == CAIRO_LINE_CAP_BUTT && Join == CAIRO_LINE_JOIN_MITER; }
    bool operator==(const StrokeStyle& o) const {
        return Visible == o.Visible && Colour == o.Colour && Width == o.Width && Dashes == o.Dashes && Cap == o.Cap &&
               Join == o.Join && MitreLimit == o.MitreLimit;
    }
    bool operator!=(const StrokeStyle& o) const { return !(*this == o); }
};

class StrokeMaker {
public:
    StrokeMaker(const lm2d::LineStyleList& styles, const PageLayout& page, bool vector);

    double Hairline() const { return HairlineWidth; }
    // Device width of a pen width in the given unit (3 absolute, else scaled).
    double DeviceWidth(float width, int unit) const;
    // Stroke of `pen` with line style `styleIndex` and the given ends.
    StrokeStyle Make(const lm2d::Pen& pen, int unit, int styleIndex, const LineEnds& ends = LineEnds()) const;
    // A solid hairline in a colour (hatches, hollow outlines).
    StrokeStyle Hairline(const dg::Color& colour) const;

private:
    const lm2d::LineStyleList& Styles;
    const PageLayout& Page;
    double HairlineWidth;
    double NominalWidth;
    double MaxWidth;
};

// Sets `s` on the context (colour, width, dashes, caps, joins, mitre limit).
void ApplyStroke(cairo_t* cr, const StrokeStyle& s, double dashOffset = 0.0);

// Components clamped to [0, 1]; not-a-number becomes 0 (alpha 1).
dg::Color SafeColour(const dg::Color& c);

inline void SetColour(cairo_t* cr, const dg::Color& c) { cairo_set_source_rgba(cr, c.Red, c.Green, c.Blue, c.Alpha); }

}  // namespace lmrender
