#pragma once
// How a pen and a line style become a cairo stroke.

#include "dg/Geometry.h"
#include "lm2d/Primitives.h"
#include "lm2d/Styles.h"
#include "lmrender/PageLayout.h"

#include <cairo.h>

#include <vector>

namespace lmrender {

struct StrokeStyle {
    bool Visible = true;
    dg::Color Colour;
    double Width = 1.0;          // device units
    std::vector<double> Dashes;  // device units, dash and gap by turns; empty: solid

    bool Opaque() const { return Colour.Alpha >= 1.0f; }
    bool operator==(const StrokeStyle& o) const {
        return Visible == o.Visible && Colour == o.Colour && Width == o.Width && Dashes == o.Dashes;
    }
    bool operator!=(const StrokeStyle& o) const { return !(*this == o); }
};

class StrokeMaker {
public:
    StrokeMaker(const lm2d::LineStyleList& styles, const PageLayout& page, bool vector);

    double Hairline() const { return HairlineWidth; }
    // Device width of a pen width in the given unit (3 absolute, else scaled).
    double DeviceWidth(float width, int unit) const;
    // Stroke of `pen` with line style `styleIndex`.
    StrokeStyle Make(const lm2d::Pen& pen, int unit, int styleIndex) const;
    // A solid hairline in a colour (hatches, hollow outlines).
    StrokeStyle Hairline(const dg::Color& colour) const;

private:
    const lm2d::LineStyleList& Styles;
    const PageLayout& Page;
    double HairlineWidth;
    double NominalWidth;
    double MaxWidth;
};

// Sets `s` on the context (colour, width, dashes, caps, joins).
void ApplyStroke(cairo_t* cr, const StrokeStyle& s, double dashOffset = 0.0);

// Components clamped to [0, 1]; not-a-number becomes 0 (alpha 1).
dg::Color SafeColour(const dg::Color& c);

inline void SetColour(cairo_t* cr, const dg::Color& c) { cairo_set_source_rgba(cr, c.Red, c.Green, c.Blue, c.Alpha); }

}  // namespace lmrender
