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

// The extent is read and dropped: no sheet is sized from it.
void CGMBinParser::SkipVdcExtent() {
    for (int i = 0; i < 4; ++i) ReadUnscaledVdc();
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

void CGMBinParser::ReadColourSelectionMode() { ColourSelectionMode = ReadInt(16, true); }
void CGMBinParser::ReadLineWidthMode() { LineWidthMode = ReadInt(16, true); }
void CGMBinParser::ReadMarkerSizeMode() { MarkerSizeMode = ReadInt(16, true); }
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
