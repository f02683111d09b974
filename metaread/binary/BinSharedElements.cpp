// Elements that read the same in every stage they occur in (metafile
// descriptor, defaults replacement, picture descriptor, picture body); what a
// stage does beyond reading them stays with the stage.

#include "binary/CGMBinParser.h"

bool CGMBinParser::ReadRealPrecision(int& form, int& precision) {
    form = ReadInt(16, true);
    long long a = ReadInt(IntegerPrecision, true);
    long long b = ReadInt(IntegerPrecision, true);
    if (a + b != 32 && a + b != 64) return false;
    precision = static_cast<int>(a + b);
    return true;
}

void CGMBinParser::ReadVdcIntegerPrecision() { VdcIntegerPrecision = ReadInt(IntegerPrecision, true); }

void CGMBinParser::ReadVdcRealPrecision() {
    if (!ReadRealPrecision(VdcRealForm, VdcRealPrecision)) Trace("Illegal size in VDCREALPREC\n");
}

// No sheet is sized from the extent; it gives the scaled marker size and
// the clip rectangle a picture without CLIP RECTANGLE has.
void CGMBinParser::ReadVdcExtent() {
    double v[4];
    for (double& d : v) d = ReadUnscaledVdc();
    Marker.SetExtent(v[0] * CoordinateScale, v[1] * CoordinateScale, v[2] * CoordinateScale, v[3] * CoordinateScale);
    Controls.SetVdcExtent(v[0], v[1], v[2], v[3]);
}

// In the defaults replacement the extent is every picture's until its own.
void CGMBinParser::ReadDefaultVdcExtent() {
    for (double& d : DefaultVdcExtent) d = ReadUnscaledVdc();
    HaveDefaultVdcExtent = true;
}

// The extent a picture without VDC EXTENT has.
void CGMBinParser::SetPictureVdcExtent() {
    double v[4] = {0.0, 0.0, VdcType == 1 ? 1.0 : 32767.0, VdcType == 1 ? 1.0 : 32767.0};
    if (HaveDefaultVdcExtent)
        for (int i = 0; i < 4; ++i) v[i] = DefaultVdcExtent[i];
    Marker.SetExtent(v[0] * CoordinateScale, v[1] * CoordinateScale, v[2] * CoordinateScale, v[3] * CoordinateScale);
    Controls.SetVdcExtent(v[0], v[1], v[2], v[3]);
}

void CGMBinParser::ReadColourValueExtent() {
    int64_t v[6];
    for (int64_t& d : v) d = static_cast<uint32_t>(ReadInt(ColourPrecision, false));
    ColourExtent.Declare(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void CGMBinParser::ReadFontList() {
    while (!Params.AtEnd()) {
        std::string font;
        ReadString(font);
        FontList.push_back(font);
    }
}

bool CGMBinParser::ReadScalingMode(float& factor) {
    int mode = ReadInt(16, true);
    factor = static_cast<float>(ReadReal(RealPrecision, static_cast<int>(cgm::RealForm::Floating)));
    return mode == 1;
}

void CGMBinParser::ReadColourSelectionMode() {
    ColourSelectionMode = ReadInt(16, true);
    PenColourDefaults.Apply(TargetDrawing->Pens, ColourTable, ColourSelectionMode);
}
void CGMBinParser::ReadLineWidthMode() { LineWidthMode = ReadInt(16, true); }
void CGMBinParser::ReadMarkerSizeMode() {
    MarkerSizeMode = ReadInt(16, true);
    Marker.Scaled = MarkerSizeMode != 0;
}
void CGMBinParser::ReadEdgeWidthMode() { EdgeWidthMode = ReadInt(16, true); }

void CGMBinParser::ReadBackgroundColour() {
    dg::Color background;
    ReadDirectColour(ColourPrecision, background);
    TargetDrawing->Background = background;
    TargetDrawing->HasBackground = true;
}

bool CGMBinParser::ReadWidthByMode(int mode, float& width) {
    if (mode == 1) {
        width = static_cast<float>(ReadReal(RealPrecision, RealForm));
        return true;
    }
    if (mode == 0) {
        width = static_cast<float>(ReadVdc());
        return true;
    }
    return false;
}
