#pragma once
// Pens and line styles of a drawing.

#include "dg/Geometry.h"
#include "lmg/Export.h"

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

class LMG_API LineStyle {
public:
    // How a line is stroked: solid, not at all, or by its dash values (each a
    // fraction of the pattern length, alternately dash and gap).
    enum PatternType : int { SOLID = 0, INVISIBLE = 1, DOTTED = 2, DASHED = 3 };

    void Set(PatternType pattern, int count, const float* values);

    PatternType Pattern = SOLID;
    std::vector<float> Dashes;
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
