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

// No sheet is sized from the extent; it gives the scaled marker size. In the
// defaults replacement the extent is every picture's until its own.
void CGMBinParser::ReadVdcExtent(bool defaults) {
    double v[4];
    for (double& d : v) d = ReadUnscaledVdc();
    if (defaults) {
        for (int i = 0; i < 4; ++i) Attributes.Defaults.VdcExtent[i] = v[i];
        Attributes.Defaults.HaveVdcExtent = true;
    } else {
        Attributes.SetVdcExtent(v);
    }
}

void CGMBinParser::ReadColourValueExtent() {
    int64_t v[6];
    for (int64_t& d : v) d = static_cast<uint32_t>(ReadInt(ColourPrecision, false));
    ColourExtent.Declare(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void CGMBinParser::ReadFontList() {
    std::string font;
    while (!Params.AtEnd()) {
        ReadString(font);
        if (!Attributes.AddFont(font)) break;
    }
}

bool CGMBinParser::ReadScalingMode(float& factor) {
    int mode = ReadInt(16, true);
    factor = static_cast<float>(ReadReal(RealPrecision, static_cast<int>(cgm::RealForm::Floating)));
    return mode == 1;
}

void CGMBinParser::ReadColourSelectionMode() { Attributes.SetColourSelectionMode(ReadInt(16, true), *TargetDrawing); }
void CGMBinParser::ReadLineWidthMode() { Attributes.LineWidthMode = ReadInt(16, true); }
void CGMBinParser::ReadMarkerSizeMode() { Attributes.SetMarkerSizeMode(ReadInt(16, true)); }
void CGMBinParser::ReadEdgeWidthMode() { Attributes.EdgeWidthMode = ReadInt(16, true); }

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
