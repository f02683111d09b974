#include "core/TextOutput.h"

#include "core/SheetOutput.h"
#include "core/Vocabulary.h"

#include <cmath>

namespace cgm {

namespace {

// The host draws TrueType labels with heights in its own unit, 3.78 of ours.
constexpr float kTrueTypeHeightDivisor = 3.78f;
constexpr float kTwoPi = static_cast<float>(dg::kTwoPi);

void AddOneLabel(lm2d::DrawingSheetData& sheet, lm2d::DrawingData& drawing, const std::string& s, const dg::DPoint2D& p,
                 bool trueType) {
    drawing.SetLabel(s);
    drawing.LabelPosition = p;
    if (!trueType) {
        sheet.AddLabel();
        return;
    }
    const float height = drawing.CharacterHeight;
    drawing.CharacterHeight = height / kTrueTypeHeightDivisor;
    sheet.AddFontLabel();
    drawing.CharacterHeight = height;
}

}  // namespace

bool UsableExpansion(float inverse) { return std::isfinite(inverse) && inverse != 0.0f; }

int AlignmentShiftFor(int horizontal, int current) {
    using cgm::HorizontalAlignment;
    switch (static_cast<HorizontalAlignment>(horizontal)) {
        case HorizontalAlignment::Normal:
        case HorizontalAlignment::Left: return kNoShift;
        case HorizontalAlignment::Centre: return kHalfWidth;
        case HorizontalAlignment::Right: return kWholeWidth;
        default: return current;  // continuous alignment: not applied
    }
}

int TextPathFor(int value, int current) { return value >= kPathRight && value <= kPathDown ? value : current; }

bool IsTrueTypeFont(const du::Symbol& font) {
    const size_t n = font.length();
    return n >= 3 && font.substr(n - 3, 3) == "ttf";
}

void ShiftForAlignment(const lm2d::DrawingData& drawing, int alignment, size_t n, dg::DPoint2D& p) {
    if (alignment == kNoShift) return;
    const float width = drawing.CharacterHeight / drawing.InverseCharacterExpansion * static_cast<float>(n);
    float d = 0.0f;
    if (alignment == kHalfWidth)
        d = -width / 2.0f;
    else if (alignment == kWholeWidth)
        d = -width;
    // A zero or non-finite expansion gives no usable width: leave the text
    // where the file put it rather than at infinity.
    if (!std::isfinite(d)) return;
    const float a = drawing.TextAngle;
    if (a == 0.0f) {
        p.x += d;
    } else {
        p.x += std::cos(a) * d;
        p.y += std::sin(a) * d;
    }
}

bool AddText(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const std::string& s, dg::DPoint2D p, int path,
             int alignment, const TextAttributes& text, bool trueTypeRule) {
    const bool trueType = trueTypeRule && IsTrueTypeFont(drawing.GetFontName());
    if (!IsFinite(p) || !sheet) return false;
    lm2d::TextLayout& layout = drawing.LabelLayout;
    layout.Reference = p;
    layout.HorizontalAlignment = static_cast<uint8_t>(text.Horizontal);
    layout.VerticalAlignment = static_cast<uint8_t>(text.Vertical);
    layout.ContinuousHorizontal = text.ContinuousHorizontal;
    layout.ContinuousVertical = text.ContinuousVertical;
    layout.CharacterSpacing = text.Spacing;
    layout.ExpansionFactor = text.ExpansionFactor;
    layout.TextPath = static_cast<uint8_t>(TextPathFor(path, kPathRight));
    ShiftForAlignment(drawing, alignment, s.size(), p);
    if (!IsFinite(p)) return false;  // a position beyond single precision: nowhere to draw
    AddOneLabel(*sheet, drawing, s, p, trueType);
    return true;
}

bool AddRestrictedText(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const std::string& s, dg::DPoint2D p,
                       float width, float height, int path, int alignment, const TextAttributes& text) {
    const float keptHeight = drawing.CharacterHeight;
    const float keptInverse = drawing.InverseCharacterExpansion;
    // Basic restricted text keeps its own size and is only shrunk to the box
    // (by the layout); the other types fill it: n characters across its width.
    if (text.RestrictedType != lm2d::TextLayout::Basic) {
        drawing.CharacterHeight = height;
        const float inverse = height / (width / static_cast<float>(s.size()));
        if (UsableExpansion(inverse)) drawing.InverseCharacterExpansion = inverse;
    }
    lm2d::TextLayout& layout = drawing.LabelLayout;
    layout.RestrictedType = static_cast<uint8_t>(text.RestrictedType);
    layout.RestrictedWidth = width;
    layout.RestrictedHeight = height;
    const bool added = AddText(sheet, drawing, s, p, path, alignment, text, false);  // never a TrueType label
    layout.RestrictedType = lm2d::TextLayout::None;
    layout.RestrictedWidth = layout.RestrictedHeight = 0.0f;
    drawing.CharacterHeight = keptHeight;
    drawing.InverseCharacterExpansion = keptInverse;
    return added;
}

float TextAngleOf(float baseX, float baseY) {
    float angle = std::atan2(baseY, baseX);
    if (angle < 0.0f) angle += kTwoPi;
    return angle;
}

float TextSkewOf(float upX, float upY, float baseX, float baseY) {
    // Parallel vectors lean by no angle; the cosine below would round to
    // just under 1 and give a skew of nearly 90 degrees.
    if (static_cast<double>(upX) * baseY - static_cast<double>(upY) * baseX == 0.0) return 0.0f;
    // The lengths in single precision, the cosine and the angle in double:
    // single precision throughout costs a small skew its accuracy.
    const float baseLength = std::sqrt(baseX * baseX + baseY * baseY);
    const float upLength = std::sqrt(upX * upX + upY * upY);
    const double c = (static_cast<double>(baseX) * upX + static_cast<double>(baseY) * upY) /
                     (static_cast<double>(baseLength) * upLength);
    double theta = 0.0;
    if (c >= -1.0 && c <= 1.0) theta = std::acos(c) / 3.14159265358979323846 * 180.0;
    const double skew = 90.0 - theta;
    return skew > 0.0 && skew < 90.0 ? static_cast<float>(skew) : 0.0f;
}

}  // namespace cgm
