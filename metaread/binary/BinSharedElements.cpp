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

void CGMBinParser::ReadVdcExtent() {
    double v[4];
    for (double& d : v) d = ReadUnscaledVdc();
    Attributes.SetVdcExtent(v);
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

// The factor is a floating-point real whatever the real precision's form.
void CGMBinParser::ReadScalingMode() {
    const int mode = ReadInt(16, true);
    const double factor = static_cast<float>(ReadReal(RealPrecision, static_cast<int>(cgm::RealForm::Floating)));
    SetScalingMode(mode == 1, factor);
}

void CGMBinParser::ReadColourSelectionMode() { Attributes.SetColourSelectionMode(ReadInt(16, true), *TargetDrawing); }
void CGMBinParser::ReadWidthMode(cgm::Pen pen) { Attributes.SetWidthMode(pen, ReadInt(16, true), *TargetDrawing); }
void CGMBinParser::ReadMarkerSizeMode() { Attributes.SetMarkerSizeMode(ReadInt(16, true)); }

void CGMBinParser::ReadBackgroundColour() {
    dg::Color background;
    ReadDirectColour(ColourPrecision, background);
    Attributes.SetBackground(background, *TargetDrawing);
}

bool CGMBinParser::DispatchDescriptorElement() {
    switch (ElementKey) {
        case cgm::kScalingMode: ReadScalingMode(); break;
        case cgm::kColourSelectionMode: ReadColourSelectionMode(); break;
        case cgm::kLineWidthSpecificationMode: ReadWidthMode(cgm::Pen::Line); break;
        case cgm::kMarkerSizeSpecificationMode: ReadMarkerSizeMode(); break;
        case cgm::kEdgeWidthSpecificationMode: ReadWidthMode(cgm::Pen::Edge); break;
        case cgm::kVdcExtent: ReadVdcExtent(); break;
        case cgm::kBackgroundColour: ReadBackgroundColour(); break;
        case cgm::kLineAndEdgeTypeDefinition: ReadLineTypeDefinition(); break;
        case cgm::kColourTable: LoadColourTable(); break;
        default: return false;
    }
    return true;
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
