#pragma once
// Pens and line styles of a drawing.

#include "dg/Geometry.h"
#include "lmg/Export.h"

#include <cstdint>
#include <vector>

namespace lm2d {

// Arc closure: open arc, closed by its chord, or closed through the centre.
enum ArcStyle : int { ARC_OPEN = 1, ARC_CHORD = 2, ARC_PIE = 3 };

// Pens are part of the drawing state, which is compared as bytes: no padding.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wpadded"
struct Pen {
    dg::Color Colour = dg::Color(0, 0, 0, 1);
    float Width = 0.0f;
    bool operator==(const Pen& o) const { return Colour == o.Colour && Width == o.Width; }
};
static_assert(sizeof(Pen) == 5 * sizeof(float), "a pen is four colour channels and a width");

// Pen 0 draws lines, 1 edges, 2 fills, 3 text, 4 markers.
class LMG_API PenList {
public:
    static constexpr int kPens = 5;

    void SetPenIndexColor(int pen, const dg::Color& colour);
    void SetPenIndexWidth(int pen, float width);
    const Pen& GetPen(int pen) const;

    Pen& operator[](int pen) { return Pens[pen]; }
    const Pen& operator[](int pen) const { return Pens[pen]; }

    Pen Pens[kPens];
};
#pragma GCC diagnostic pop

// Line ends and corners, as the drawing state records them for lines and
// for edges. "Unspecified" leaves the choice to whoever draws.
enum LineCap : uint8_t { CAP_UNSPECIFIED = 1, CAP_BUTT = 2, CAP_ROUND = 3, CAP_SQUARE = 4, CAP_TRIANGLE = 5 };
// The ends of each dash of a dashed line: cut square, or like the line's ends.
enum DashCap : uint8_t { DASH_CAP_UNSPECIFIED = 1, DASH_CAP_BUTT = 2, DASH_CAP_MATCH = 3 };
enum LineJoin : uint8_t { JOIN_UNSPECIFIED = 1, JOIN_MITRE = 2, JOIN_ROUND = 3, JOIN_BEVEL = 4 };

class LMG_API LineStyle {
public:
    // How a line is stroked: solid, not at all, or by its dash values
    // (alternately dash and gap).
    enum PatternType : int { SOLID = 0, INVISIBLE = 1, DOTTED = 2, DASHED = 3 };
    // What Length measures: drawing units, or nominal line widths (as the
    // width units of the drawing state: 3 absolute, 1 scaled).
    enum LengthUnitType : int { SCALED_LENGTH = 1, ABSOLUTE_LENGTH = 3 };

    void Set(PatternType pattern, int count, const float* values);
    // A pattern of its own length: the values are relative lengths, which
    // together make one repeat of `length` in `unit`.
    void SetRepeat(float length, LengthUnitType unit) {
        Length = length;
        LengthUnit = unit;
    }

    PatternType Pattern = SOLID;
    // Without a Length, each value is a fraction of the length the renderer
    // gives one repeat.
    std::vector<float> Dashes;
    float Length = 0.0f;  // 0: the renderer's length
    LengthUnitType LengthUnit = ABSOLUTE_LENGTH;
};

class LMG_API LineStyleList {
public:
    static constexpr unsigned kMaxStyles = 4096;

    // Indexes beyond kMaxStyles are ignored.
    void SetLineStyleIndex(unsigned index, const LineStyle& style);
    // Null when no style was set at that index.
    const LineStyle* GetLineStyle(unsigned index) const;
    size_t Size() const { return Styles.size(); }

    std::vector<LineStyle> Styles;
    std::vector<bool> Defined;
};

}  // namespace lm2d
