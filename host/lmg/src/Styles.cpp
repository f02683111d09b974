#include "lm2d/Styles.h"

namespace lm2d {

// Pens are compared as bytes (see DrawState): adding +0 stores -0 as +0, so
// values that compare equal are equal states.
void PenList::SetPenIndexColor(int pen, const dg::Color& colour) {
    if (pen >= 0 && pen < kPens)
        Pens[pen].Colour = dg::Color(colour.Red + 0.0f, colour.Green + 0.0f, colour.Blue + 0.0f, colour.Alpha + 0.0f);
}

void PenList::SetPenIndexWidth(int pen, float width) {
    if (pen >= 0 && pen < kPens) Pens[pen].Width = width + 0.0f;
}

const Pen& PenList::GetPen(int pen) const { return Pens[pen >= 0 && pen < kPens ? pen : 0]; }

void LineStyle::Set(PatternType pattern, int count, const float* values) {
    Pattern = pattern;
    Length = 0.0f;
    LengthUnit = ABSOLUTE_LENGTH;
    Dashes.clear();
    if (count > 0 && values) Dashes.assign(values, values + count);
}

void LineStyleList::SetLineStyleIndex(unsigned index, const LineStyle& style) {
    if (index >= kMaxStyles) return;
    if (index >= Styles.size()) {
        Styles.resize(index + 1);
        Defined.resize(index + 1, false);
    }
    Styles[index] = style;
    Defined[index] = true;
}

const LineStyle* LineStyleList::GetLineStyle(unsigned index) const {
    if (index >= Styles.size() || !Defined[index]) return nullptr;
    return &Styles[index];
}

}  // namespace lm2d
