// Clipping, line and edge ends and corners, the mitre limit and line type
// definitions: decoded here, their meaning in the attribute state
// (core/AttributeState.h), which knows whether they set the defaults or the
// current picture's values.

#include "binary/CGMBinParser.h"

#include "core/Limits.h"

void CGMBinParser::ReadClipRectangle() {
    double corners[4];
    for (double& v : corners) v = ReadUnscaledVdc();
    Attributes.SetClipRectangle(corners, *TargetDrawing);
}

// Off and on; any other value changes nothing.
void CGMBinParser::ReadClipIndicator() {
    const int on = ReadInt(16, true);
    if (on == 0 || on == 1) Attributes.SetClipIndicator(on == 1, *TargetDrawing);
}

// LINE CAP and EDGE CAP: the cap, then the dash cap.
void CGMBinParser::ReadCaps(cgm::Pen pen) {
    const long cap = ReadInt(IndexPrecision, true);
    const long dashCap = ReadInt(IndexPrecision, true);
    Attributes.SetCaps(pen, cap, dashCap, *TargetDrawing);
}

void CGMBinParser::ReadJoin(cgm::Pen pen) { Attributes.SetJoin(pen, ReadInt(IndexPrecision, true), *TargetDrawing); }

void CGMBinParser::ReadMitreLimit() { Attributes.SetMitreLimit(ReadReal(RealPrecision, RealForm), *TargetDrawing); }

// The line type, the length of one repeat of the pattern (in the unit LINE
// WIDTH SPECIFICATION MODE gives widths: a VDC length when absolute, a multiple of
// the nominal width when scaled; in the other modes the renderer's own
// length), then the dash and gap lengths to the end of the element.
void CGMBinParser::ReadLineTypeDefinition() {
    int type = ReadInt(IndexPrecision, true);
    float length = 0.0f;
    lm2d::LineStyle::LengthUnitType unit = lm2d::LineStyle::ABSOLUTE_LENGTH;
    if (Attributes.LineWidthMode == 0) {
        length = static_cast<float>(ReadVdc());
    } else {
        double value = ReadReal(RealPrecision, RealForm);
        if (Attributes.LineWidthMode == 1) {
            length = static_cast<float>(value);
            unit = lm2d::LineStyle::SCALED_LENGTH;
        }
    }
    float elements[cgm::limits::kMaxDashElements];
    size_t n = 0;
    while (!Params.AtEnd() && n < cgm::limits::kMaxDashElements)
        elements[n++] = static_cast<float>(ReadInt(IntegerPrecision, true));
    Attributes.DefineLineType(type, length, unit, elements, n, *TargetDrawing);
}
