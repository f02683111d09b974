// Elements that occur in more than one stage (the metafile defaults block,
// the picture descriptor, the picture body), each read by one function, and
// the colour and width parameters they share.

#include "text/CGMTextParser.h"

// ---- Parameter forms --------------------------------------------------------

bool CGMTextParser::ReadColourParameter(const dg::Color& outOfRange, dg::Color& result) {
    if (Attributes.ColourSelectionMode == 0) {
        int index = 0;
        if (!ReadInteger(nullptr, index)) return false;
        result = Attributes.IndexedColour(index, outOfRange);
    } else {
        if (EndOfElement) return false;
        ReadDirectColour(BuildColour);
        result = BuildColour;
    }
    result.Alpha = 1.0f;
    return true;
}

void CGMTextParser::ReadWidthParameter(int mode, float& width) {
    double v = 0.0;
    if (mode == 1) {
        if (ReadReal(RealRange, v)) width = ToFloat(v);
    } else if (mode == 0) {
        if (ReadVdcValue(v)) width = ToFloat(v);
    }
}

bool CGMTextParser::ReadRealPrecision(double* range) {
    int digits = 0;  // read, not used
    return ReadReal(nullptr, range[0]) && ReadReal(nullptr, range[1]) && ReadInteger(nullptr, digits);
}

int CGMTextParser::ReadWidthModeKeyword() {
    if (!ReadKeyword(KeywordBuffer)) return -1;
    // "ABS" is how the writers in use spell the absolute mode.
    if (KeywordBuffer == "ABSOLUTE" || KeywordBuffer == "ABS") return 0;
    if (KeywordBuffer == "SCALED") return 1;
    if (KeywordBuffer == "FRACTIONAL") return 2;
    if (KeywordBuffer == "MM") return 3;
    return -1;
}

cgm::InteriorStyle CGMTextParser::InteriorStyleFromKeyword(const std::string& keyword) {
    if (keyword == "HOLLOW") return cgm::InteriorStyle::Hollow;
    if (keyword == "SOLID") return cgm::InteriorStyle::Solid;
    if (keyword == "PATTERN") return cgm::InteriorStyle::Pattern;
    if (keyword == "HATCH") return cgm::InteriorStyle::Hatch;
    return cgm::InteriorStyle::Empty;
}

// ---- Elements ---------------------------------------------------------------
// Each decodes its tokens and hands the values to the attribute state, which
// knows whether they stand in the defaults block (and so set the defaults too).

void CGMTextParser::ReadScaleMode() {
    // An unknown keyword keeps the mode; a factor that cannot be read is 1.0.
    bool metric = Attributes.ScaleMode == 1;
    if (ReadKeyword(KeywordBuffer)) {
        if (KeywordBuffer == "ABSTRACT")
            metric = false;
        else if (KeywordBuffer == "METRIC")
            metric = true;
    }
    double factor = 1.0;
    ReadReal(RealRange, factor);
    SetScalingMode(metric, ToFloat(factor));
}

void CGMTextParser::ReadColourSelectionMode() {
    if (!ReadKeyword(KeywordBuffer)) return;
    int mode = Attributes.ColourSelectionMode;
    if (KeywordBuffer == "INDEXED")
        mode = 0;
    else if (KeywordBuffer == "DIRECT")
        mode = 1;
    Attributes.SetColourSelectionMode(mode, *TargetDrawing);
}

void CGMTextParser::ReadMarkerSizeMode() {
    int value = ReadWidthModeKeyword();
    if (value >= 0) Attributes.SetMarkerSizeMode(value);
}

void CGMTextParser::ReadMarkerType() {
    int v = 0;
    if (ReadInteger(nullptr, v)) Attributes.Marker.Type = v;
}

void CGMTextParser::ReadMarkerSize() {
    float size = static_cast<float>(Attributes.Marker.Size);
    ReadWidthParameter(Attributes.MarkerSizeMode, size);
    Attributes.Marker.Size = size;
}

void CGMTextParser::ReadWidthMode(cgm::Pen pen) {
    const int value = ReadWidthModeKeyword();
    if (value >= 0) Attributes.SetWidthMode(pen, value, *TargetDrawing);
}

void CGMTextParser::ReadVdcExtent() {
    double v[4];
    for (double& d : v)
        if (ReadVdcStatus(d, true) != Accepted) return;
    Attributes.SetVdcExtent(v);
}

// In the defaults block both bounds are read into the defaults, which become
// current only when both were accepted; elsewhere each bound read is current.
void CGMTextParser::ReadVdcIntegerPrecision() {
    const bool defaults = Attributes.InDefaults();
    int* range = defaults ? DefaultVdcRange.Integer : VdcRange.Integer;
    if (ReadInteger(IntegerRange, range[0]) && ReadInteger(IntegerRange, range[1]) && defaults) {
        VdcRange.Integer[0] = DefaultVdcRange.Integer[0];
        VdcRange.Integer[1] = DefaultVdcRange.Integer[1];
    }
}

void CGMTextParser::ReadVdcRealPrecision() {
    const bool defaults = Attributes.InDefaults();
    if (ReadRealPrecision(defaults ? DefaultVdcRange.Real : VdcRange.Real) && defaults) {
        VdcRange.Real[0] = DefaultVdcRange.Real[0];
        VdcRange.Real[1] = DefaultVdcRange.Real[1];
    }
}

void CGMTextParser::ReadLineOrEdgeType(cgm::Pen pen) {
    int v = 0;
    if (!ReadInteger(nullptr, v)) return;
    if (pen == cgm::Pen::Line)
        Attributes.SetLineType(v, *TargetDrawing);
    else
        Attributes.SetEdgeType(v, *TargetDrawing);
}

void CGMTextParser::ReadPenWidth(cgm::Pen pen) {
    cgm::AttributeState& a = Attributes;
    if (pen == cgm::Pen::Line) {
        float width = a.LineWidth;
        ReadWidthParameter(a.LineWidthMode, width);
        a.SetLineWidth(width, *TargetDrawing);
    } else {
        float width = a.EdgeWidth;
        ReadWidthParameter(a.EdgeWidthMode, width);
        a.SetEdgeWidth(width, *TargetDrawing);
    }
}

void CGMTextParser::ReadPenColour(cgm::Pen pen, const dg::Color& outOfRange) {
    dg::Color colour;
    if (ReadColourParameter(outOfRange, colour)) Attributes.SetPenColour(pen, colour, *TargetDrawing);
}

void CGMTextParser::ReadInteriorStyle() {
    if (ReadKeyword(KeywordBuffer))
        Attributes.SetInteriorStyle(static_cast<int>(InteriorStyleFromKeyword(KeywordBuffer)), *TargetDrawing);
}

// The index chooses the hatch of pattern and hatch interiors, as in binary.
void CGMTextParser::ReadHatchIndex() {
    int index = 0;
    if (ReadInteger(nullptr, index)) Attributes.SetHatchIndex(index, *TargetDrawing);
}

void CGMTextParser::ReadEdgeVisibility() {
    if (ReadKeyword(KeywordBuffer)) Attributes.SetEdgeVisibility(KeywordBuffer == "ON", *TargetDrawing);
}

// A component that cannot be read keeps the background's.
void CGMTextParser::ReadBackgroundColour() {
    dg::Color colour = Attributes.Background;
    ReadDirectColour(colour);
    Attributes.SetBackground(colour, *TargetDrawing);
}

bool CGMTextParser::DispatchDescriptorElement() {
    switch (ElementCode) {
        case cgm::kScalingMode: ReadScaleMode(); break;
        case cgm::kColourSelectionMode: ReadColourSelectionMode(); break;
        case cgm::kLineWidthSpecificationMode: ReadWidthMode(cgm::Pen::Line); break;
        case cgm::kEdgeWidthSpecificationMode: ReadWidthMode(cgm::Pen::Edge); break;
        case cgm::kVdcExtent: ReadVdcExtent(); break;
        case cgm::kMarkerSizeSpecificationMode: ReadMarkerSizeMode(); break;
        case cgm::kBackgroundColour: ReadBackgroundColour(); break;
        case cgm::kColourTable: ReadColourTable(); break;
        case cgm::kLineAndEdgeTypeDefinition: ReadLineTypeDefinition(); break;
        default: return false;
    }
    return true;
}
