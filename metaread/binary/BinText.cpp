// Text of the picture body: TEXT and RESTRICTED TEXT become labels on the
// current sheet (core/TextOutput.h places them), and the text attributes set
// the drawing data's label members the next label is drawn with. A label's
// position takes the horizontal alignment shift; the point as the file gave
// it, both alignments, spacing, expansion, path and restricted box go with
// it for the renderer's layout. Labels are always drawn with the text pen: the
// pen a polygon left current would paint them in the fill colour, and
// illustrations put their callouts on white masks.

#include "binary/CGMBinParser.h"
#include "core/SheetOutput.h"
#include "core/TextOutput.h"

#include <string>

namespace {

constexpr int kTextPen = cgm::PenIndex(cgm::Pen::Text);

}  // namespace

void CGMBinParser::ReadText() {
    dg::DPoint2D p;
    ReadPoint(p);
    ReadInt(16, true);  // final / not final: pieces are drawn as they come
    std::string s;
    ReadString(s);
    // The pen is left as it is: TEXT COLOUR is what selects the text pen.
    if (!cgm::IsFinite(p)) return;  // nowhere to draw: no sheet
    cgm::AddText(PictureSheetData(), *TargetDrawing, s, p, Attributes.TextPath, Attributes.HorizontalAlignment,
                 Attributes.Text, true);
}

void CGMBinParser::ReadRestrictedText() {
    const float width = static_cast<float>(ReadVdc());
    const float height = static_cast<float>(ReadVdc());
    dg::DPoint2D p;
    ReadPoint(p);
    ReadInt(16, true);  // final / not final
    std::string s;
    ReadString(s);
    if (!cgm::IsFinite(p)) return;  // nowhere to draw: no sheet
    cgm::AddRestrictedText(PictureSheetData(), *TargetDrawing, s, p, width, height, Attributes.TextPath,
                           Attributes.HorizontalAlignment, Attributes.Text);
}

void CGMBinParser::ReadTextFontIndex() { Attributes.SetTextFontIndex(ReadInt(IndexPrecision, true), *TargetDrawing); }

void CGMBinParser::ReadCharacterExpansion() {
    Attributes.SetCharacterExpansion(ReadReal(RealPrecision, RealForm), *TargetDrawing);
}

void CGMBinParser::ReadCharacterSpacing() { Attributes.Text.SetSpacing(ReadReal(RealPrecision, RealForm)); }

void CGMBinParser::ReadTextColour() {
    ReadPenColour(cgm::Pen::Text);
    TargetDrawing->CurrentPen = kTextPen;
}

void CGMBinParser::ReadCharacterHeight() { Attributes.SetCharacterHeight(ReadVdc(), *TargetDrawing); }

void CGMBinParser::ReadCharacterOrientation() {
    // The vectors give directions only, so the coordinate scale is not applied.
    float v[4];
    for (float& value : v) value = static_cast<float>(ReadUnscaledVdc());
    Attributes.SetCharacterOrientation(v[0], v[1], v[2], v[3], *TargetDrawing);
}

// The characters stay upright: the path only says where each one goes, and
// the renderer places them.
void CGMBinParser::ReadTextPath() { Attributes.TextPath = cgm::TextPathFor(ReadInt(16, true), Attributes.TextPath); }

void CGMBinParser::ReadTextAlignment() {
    const int horizontal = ReadInt(16, true);
    const int vertical = ReadInt(16, true);
    const double continuousHorizontal = ReadReal(RealPrecision, RealForm);
    const double continuousVertical = ReadReal(RealPrecision, RealForm);
    Attributes.HorizontalAlignment = cgm::AlignmentShiftFor(horizontal, Attributes.HorizontalAlignment);
    Attributes.Text.SetAlignment(horizontal, vertical, continuousHorizontal, continuousVertical);
}

void CGMBinParser::ReadRestrictedTextType() { Attributes.Text.SetRestrictedType(ReadInt(IndexPrecision, true)); }
