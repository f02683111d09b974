// Text of the picture body: TEXT and RESTRICTED TEXT become labels on the
// current sheet, and the text attributes set the drawing data's label members
// the next label is drawn with. Labels are placed by a horizontal alignment
// shift computed here; vertical alignment is not applied. Labels are always
// drawn with the text pen: the pen a polygon left current would paint them in
// the fill colour, and illustrations put their callouts on white masks.

#include "binary/CGMBinParser.h"

#include <cmath>
#include <string>

namespace {

constexpr int kTextPen = cgm::PenIndex(cgm::Pen::Text);
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = static_cast<float>(dg::kTwoPi);

// TEXT PATH values, and the text angle each gives.
// What HorizontalAlignment keeps: how far a label moves against its direction.
enum AlignmentShift : int { kNoShift = 0, kHalfWidth = 1, kWholeWidth = 2 };

enum TextPath : int { kPathRight = 0, kPathLeft = 1, kPathUp = 2, kPathDown = 3 };
// The host draws TrueType labels with heights in its own unit, 3.78 of ours.
constexpr float kTrueTypeHeightDivisor = 3.78f;

// An expansion (height over width) that describes a drawable text. Zero,
// infinite or undefined ratios come from empty texts or zero extents and
// would otherwise spoil every later label.
bool UsableExpansion(float inverse) { return std::isfinite(inverse) && inverse != 0.0f; }

bool IsFinite(const dg::DPoint2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A TrueType font is one whose name ends in "ttf" (lower case only).
bool IsTrueTypeFont(const du::Symbol& font) {
    const size_t n = font.length();
    return n >= 3 && font.substr(n - 3, 3) == "ttf";
}

// Moves p against the text direction by the whole (right) or half (centre)
// width of a text of n characters.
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

}  // namespace

void CGMBinParser::ReadText() {
    dg::DPoint2D p;
    ReadPoint(p);
    ReadInt(16, true);  // final / not final: pieces are drawn as they come
    std::string s;
    ReadString(s);
    ShiftForAlignment(*TargetDrawing, HorizontalAlignment, s.size(), p);
    if (!IsFinite(p)) return;  // a position beyond single precision: nowhere to draw

    lm2d::DrawingSheetData* sheet = CurrentSheetData();
    if (!sheet) return;
    // The pen is left as it is: TEXT COLOUR is what selects the text pen.
    if (IsTrueTypeFont(TargetDrawing->GetFontName())) {
        const float height = TargetDrawing->CharacterHeight;
        TargetDrawing->CharacterHeight = height / kTrueTypeHeightDivisor;
        TargetDrawing->SetLabel(s);
        TargetDrawing->LabelPosition = p;
        sheet->AddFontLabel();
        TargetDrawing->CharacterHeight = height;
    } else {
        TargetDrawing->SetLabel(s);
        TargetDrawing->LabelPosition = p;
        sheet->AddLabel();
    }
}

void CGMBinParser::ReadRestrictedText() {
    const float width = static_cast<float>(ReadVdc());
    const float height = static_cast<float>(ReadVdc());
    dg::DPoint2D p;
    ReadPoint(p);
    ReadInt(16, true);  // final / not final
    std::string s;
    ReadString(s);

    // n characters fill the extent's width.
    TargetDrawing->CharacterHeight = height;
    const float inverse = height / (width / static_cast<float>(s.size()));
    if (UsableExpansion(inverse)) TargetDrawing->InverseCharacterExpansion = inverse;
    ShiftForAlignment(*TargetDrawing, HorizontalAlignment, s.size(), p);
    if (!IsFinite(p)) return;

    lm2d::DrawingSheetData* sheet = CurrentSheetData();
    if (!sheet) return;
    TargetDrawing->SetLabel(s);
    TargetDrawing->LabelPosition = p;
    sheet->AddLabel();
}

void CGMBinParser::ReadTextFontIndex() {
    const int32_t i = ReadInt(IndexPrecision, true);
    if (i >= 1 && static_cast<size_t>(i) <= FontList.size())
        TargetDrawing->FontName = du::Symbol(FontList[static_cast<size_t>(i) - 1]);
}

void CGMBinParser::ReadCharacterExpansion() {
    const float f = static_cast<float>(ReadReal(RealPrecision, RealForm));
    const float inverse = 1.0f / f;
    if (UsableExpansion(inverse)) TargetDrawing->InverseCharacterExpansion = inverse;
}

void CGMBinParser::ReadCharacterSpacing() {
    ReadReal(RealPrecision, RealForm);  // not supported by the labels
}

void CGMBinParser::ReadTextColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kTextPen, c);
    PenColourDefaults.PenSet(cgm::Pen::Text);
    TargetDrawing->CurrentPen = kTextPen;
}

void CGMBinParser::ReadCharacterHeight() {
    TargetDrawing->CharacterHeight = static_cast<float>(ReadVdc());
}

void CGMBinParser::ReadCharacterOrientation() {
    // The vectors give directions only, so the coordinate scale is not applied.
    float v[4];
    for (float& value : v) value = static_cast<float>(ReadUnscaledVdc());
    const float upX = v[0], upY = v[1], baseX = v[2], baseY = v[3];

    float angle = std::atan2(baseY, baseX);
    if (angle < 0.0f) angle += kTwoPi;
    TargetDrawing->TextAngle = angle;

    // Skew: how far the up vector leans from the perpendicular of the base
    // toward the base direction. A lean the other way is not drawn.
    const float baseLength = std::sqrt(baseX * baseX + baseY * baseY);
    const float upLength = std::sqrt(upX * upX + upY * upY);
    const double c = (static_cast<double>(baseX) * upX + static_cast<double>(baseY) * upY) /
                     (static_cast<double>(baseLength) * upLength);
    double theta = 0.0;
    if (c >= -1.0 && c <= 1.0) theta = std::acos(c) / 3.14159265358979323846 * 180.0;
    const double skew = 90.0 - theta;
    TargetDrawing->TextSkew = skew > 0.0 && skew < 90.0 ? static_cast<float>(skew) : 0.0f;
}

void CGMBinParser::ReadTextPath() {
    switch (ReadInt(16, true)) {
        case kPathRight: TargetDrawing->TextAngle = 0.0f; break;
        case kPathLeft: TargetDrawing->TextAngle = kPi; break;
        case kPathUp: TargetDrawing->TextAngle = kPi / 2.0f; break;
        case kPathDown: TargetDrawing->TextAngle = 3.0f * kPi / 2.0f; break;
        default: break;
    }
}

void CGMBinParser::ReadTextAlignment() {
    const int horizontal = ReadInt(16, true);
    ReadInt(16, true);                  // vertical: not applied
    ReadReal(RealPrecision, RealForm);  // continuous horizontal
    ReadReal(RealPrecision, RealForm);  // continuous vertical
    switch (static_cast<cgm::HorizontalAlignment>(horizontal)) {
        case cgm::HorizontalAlignment::Normal:
        case cgm::HorizontalAlignment::Left: HorizontalAlignment = kNoShift; break;
        case cgm::HorizontalAlignment::Centre: HorizontalAlignment = kHalfWidth; break;
        case cgm::HorizontalAlignment::Right: HorizontalAlignment = kWholeWidth; break;
        default: break;
    }
}
