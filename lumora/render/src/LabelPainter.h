#pragma once
// Labels as CGM lays text out: set with pango (shaping, fallback for
// characters the face lacks) at the face's natural advances, widened by the
// expansion factor, with the character spacing (a fraction of the height)
// added between characters; the label height is the face's capital height.
// Path right sets the text as one line, left one character after another
// leftwards, up and down stack the characters one line height (ascent +
// descent) apart, centred on one column. The whole is then moved so that
// the point its alignment names (left, centre, right; top, cap, half, base,
// bottom, against the face's metrics) lies on the label's reference point.
// Restricted text is set so and shrunk, never stretched, to its box. Turned
// by the angle and slanted by the skew.
//
// A label in a Hershey face whose characters the face holds (printable
// ASCII) is set the same way from the face's strokes and widths, its
// capital height 21 of the face's units, and stroked with the text's colour
// at the width given (round ends and corners, as a plotter's pen); any other
// character sets the label in the outline face behind it.
//
// A label without a reference point (one not made from a file's text
// element) starts at its position on the baseline and is widened by the
// model's inverse expansion.

#include "FontResolver.h"
#include "lm2d/Primitives.h"
#include "lmrender/PageLayout.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace lmrender {

class ThinLineRaster;

// Font labels (TrueType) record their height in screen millimetres of the
// viewer, 3.78 pixels each: the drawing-unit height is this many times larger.
constexpr double kFontLabelHeightFactor = 3.7799999713897705;

// The label's height in drawing units.
inline double LabelHeight(const lm2d::LabelRecord& label, lm2d::PrimitiveKind kind) {
    return kind == lm2d::PrimitiveKind::FontLabel ? label.Height * kFontLabelHeightFactor : label.Height;
}

// One label laid out, in label units (the face's layout units at
// kReferenceFontSize, x along the baseline, y up, the reference point at the
// origin), with the map from those to drawing units.
class LabelLayout {
public:
    // `height` is the label's height in drawing units (LabelHeight).
    LabelLayout(const lm2d::LabelRecord& label, double height, FontResolver& fonts);
    ~LabelLayout();
    LabelLayout(const LabelLayout&) = delete;
    LabelLayout& operator=(const LabelLayout&) = delete;

    // Whether there is any ink to draw.
    bool Empty() const { return Pieces.empty(); }
    // Grows `box` by the corners of the ink box, in drawing units.
    void ExtendBox(dg::DBox2D& box) const;
    // The corners of the ink box in drawing units, in order around it;
    // false when there is no ink.
    bool InkCorners(dg::DPoint2D corners[4]) const;
    // The drawing point of a point in label units.
    dg::DPoint2D ToDrawing(double x, double y) const;
    // `strokeWidth` (device units) is the pen of stroked faces.
    void Draw(cairo_t* cr, const dg::Color& colour, const PageLayout& page, double strokeWidth) const;
    // Whether the label is drawn with strokes (a Hershey face).
    bool Stroked() const { return Hershey != nullptr; }
    // A stroked label's strokes drawn by `thin` (a pen of at most
    // kMaxThinLineWidth).
    void DrawThin(ThinLineRaster& thin, const dg::Color& colour, const PageLayout& page, double strokeWidth) const;

private:
    // One line of glyphs and where its baseline starts: a pango layout, or
    // Hershey glyphs at their offsets along the line (label units).
    struct Piece {
        PangoLayout* Layout = nullptr;
        std::vector<std::pair<const HersheyGlyph*, double>> Glyphs;
        double X = 0.0, Y = 0.0;
    };
    bool Lay(const lm2d::LabelRecord& label, double height, FontResolver& fonts);
    Piece Shape(const std::string& text, double gap, FontResolver& fonts, const FontResolver::Face& face,
                double& advance, double& inkLeft, double& inkRight, double& inkTop, double& inkBottom);
    Piece ShapeStrokes(const std::u32string& text, double gap, double& advance, double& inkLeft, double& inkRight,
                       double& inkTop, double& inkBottom) const;
    void Release();
    // Every point of the strokes on the page (device units), with whether it
    // starts a stroke.
    template <class Emit>
    void ForEachStrokePoint(const PageLayout& page, Emit emit) const;

    std::vector<Piece> Pieces;
    dg::DPoint2D Origin;  // the reference point, drawing units
    double Unit = 0.0;    // drawing units per label unit
    double GlyphX = 1.0;  // glyph scale along the baseline (expansion, restriction)
    double GlyphY = 1.0;  // and across it (restriction)
    double Cos = 1.0, Sin = 0.0, Shear = 0.0;
    double InkMinX = 0.0, InkMaxX = 0.0, InkMinY = 0.0, InkMaxY = 0.0;
    const HersheyFont* Hershey = nullptr;  // set when the label is stroked
    double HersheySlant = 0.0;
};

// `strokeWidth` (device units) is the pen of stroked faces; `thin`, when
// given, draws such strokes when the pen is thin enough.
void DrawLabel(cairo_t* cr, const lm2d::LabelRecord& label, double height, const dg::Color& colour,
               const PageLayout& page, FontResolver& fonts, double strokeWidth, ThinLineRaster* thin = nullptr);

}  // namespace lmrender
