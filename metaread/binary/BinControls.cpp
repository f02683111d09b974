// Clipping, line and edge ends and corners, the mitre limit and line type
// definitions. Each reads into the values it is given: the defaults in the
// defaults replacement, the current picture's elsewhere (core/PictureControls.h).

#include "binary/CGMBinParser.h"

#include "core/Limits.h"

void CGMBinParser::ReadClipRectangle(cgm::PictureControls::Values& values) {
    for (double& v : values.ClipRectangle) v = ReadUnscaledVdc();
    values.HaveClipRectangle = true;
}

// Off and on; any other value changes nothing.
void CGMBinParser::ReadClipIndicator(cgm::PictureControls::Values& values) {
    int on = ReadInt(16, true);
    if (on == 0 || on == 1) values.Clip = on == 1;
}

void CGMBinParser::ReadLineCap(cgm::PictureControls::Values& values) {
    long cap = ReadInt(IndexPrecision, true);
    long dashCap = ReadInt(IndexPrecision, true);
    cgm::PictureControls::SetCaps(values.LineCap, values.LineDashCap, cap, dashCap);
}

void CGMBinParser::ReadLineJoin(cgm::PictureControls::Values& values) {
    cgm::PictureControls::SetJoin(values.LineJoin, ReadInt(IndexPrecision, true));
}

void CGMBinParser::ReadEdgeCap(cgm::PictureControls::Values& values) {
    long cap = ReadInt(IndexPrecision, true);
    long dashCap = ReadInt(IndexPrecision, true);
    cgm::PictureControls::SetCaps(values.EdgeCap, values.EdgeDashCap, cap, dashCap);
}

void CGMBinParser::ReadEdgeJoin(cgm::PictureControls::Values& values) {
    cgm::PictureControls::SetJoin(values.EdgeJoin, ReadInt(IndexPrecision, true));
}

void CGMBinParser::ReadMitreLimit(cgm::PictureControls::Values& values) {
    cgm::PictureControls::SetMitreLimit(values.MitreLimit, ReadReal(RealPrecision, RealForm));
}

// The line type, the length of one repeat of the pattern (in the unit LINE
// WIDTH SPECIFICATION MODE gives widths: a VDC length when absolute, a multiple of
// the nominal width when scaled; in the other modes the renderer's own
// length), then the dash and gap lengths to the end of the element.
void CGMBinParser::ReadLineTypeDefinition(cgm::PictureControls::Values& values) {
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
    Attributes.Controls.DefineLineType(values, type, length, unit, elements, n, TargetDrawing->LineStyles);
}
