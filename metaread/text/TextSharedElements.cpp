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

// In the defaults block a value goes to the metafile defaults as well; the
// block stands before the first picture, where the current values still are
// the defaults.
void CGMTextParser::ReadScaleMode(Stage stage) {
    cgm::AttributeState& a = Attributes;
    if (ReadKeyword(KeywordBuffer)) {
        if (KeywordBuffer == "ABSTRACT")
            a.ScaleMode = 0;
        else if (KeywordBuffer == "METRIC")
            a.ScaleMode = 1;
    }
    // A factor that cannot be read counts as 1.0 (unscaled).
    double factor = 1.0;
    ReadReal(RealRange, factor);
    a.CoordinateScale = ToFloat(factor);
    if (a.ScaleMode != 1)
        a.CoordinateScale = 1.0f;
    else if (a.CoordinateScale == 1.0f)
        a.ScaleMode = 0;
    if (stage == Stage::MetafileDefaults) {
        a.Defaults.ScaleMode = a.ScaleMode;
        a.Defaults.CoordinateScale = a.CoordinateScale;
    }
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

void CGMTextParser::ReadWidthMode(Stage stage, int cgm::PictureAttributes::*mode, int& unit) {
    int value = ReadWidthModeKeyword();
    if (value < 0) return;
    // Both stages set the default: a picture descriptor's mode holds for the
    // pictures after it too.
    Attributes.*mode = Attributes.Defaults.*mode = value;
    if (stage != Stage::PictureBody) unit = cgm::WidthUnitOf(value);
}

void CGMTextParser::ReadVdcExtent(Stage stage) {
    // No sheet is sized from the extent; it gives the scaled marker size.
    double v[4];
    for (double& d : v)
        if (ReadVdcStatus(d, true) != Accepted) return;
    if (stage != Stage::MetafileDefaults) {
        Attributes.SetVdcExtent(v);
        return;
    }
    for (int i = 0; i < 4; ++i) Attributes.Defaults.VdcExtent[i] = v[i];
    Attributes.Defaults.HaveVdcExtent = true;
}

// In the defaults block both bounds are read into the defaults, which become
// current only when both were accepted; in a body each bound read is current.
void CGMTextParser::ReadVdcIntegerPrecision(Stage stage) {
    const bool defaults = stage == Stage::MetafileDefaults;
    int* range = defaults ? DefaultVdcRange.Integer : VdcRange.Integer;
    if (ReadInteger(IntegerRange, range[0]) && ReadInteger(IntegerRange, range[1]) && defaults) {
        VdcRange.Integer[0] = DefaultVdcRange.Integer[0];
        VdcRange.Integer[1] = DefaultVdcRange.Integer[1];
    }
}

void CGMTextParser::ReadVdcRealPrecision(Stage stage) {
    const bool defaults = stage == Stage::MetafileDefaults;
    if (ReadRealPrecision(defaults ? DefaultVdcRange.Real : VdcRange.Real) && defaults) {
        VdcRange.Real[0] = DefaultVdcRange.Real[0];
        VdcRange.Real[1] = DefaultVdcRange.Real[1];
    }
}

void CGMTextParser::ReadLineOrEdgeType(int& type) {
    int v = 0;
    if (ReadInteger(nullptr, v)) type = Attributes.LineStyleIndex(v, cgm::LineStyleTable::ClearText);
}

void CGMTextParser::ReadPenWidth(cgm::Pen pen, Stage stage) {
    cgm::AttributeState& a = Attributes;
    if (pen == cgm::Pen::Line) {
        float width = a.LineWidth;
        ReadWidthParameter(a.LineWidthMode, width);
        a.SetLineWidth(width, *TargetDrawing);
        if (stage == Stage::MetafileDefaults) a.Defaults.LineWidth = width;
    } else {
        float width = a.EdgeWidth;
        ReadWidthParameter(a.EdgeWidthMode, width);
        a.SetEdgeWidth(width, *TargetDrawing);
        if (stage == Stage::MetafileDefaults) a.Defaults.EdgeWidth = width;
    }
}

void CGMTextParser::ReadPenColour(cgm::Pen pen, const dg::Color& outOfRange) {
    dg::Color colour;
    if (ReadColourParameter(outOfRange, colour)) Attributes.SetPenColour(pen, colour, *TargetDrawing);
}

void CGMTextParser::ReadInteriorStyle(Stage stage) {
    if (!ReadKeyword(KeywordBuffer)) return;
    const int style = static_cast<int>(InteriorStyleFromKeyword(KeywordBuffer));
    // The defaults reach the drawing's fill style at a picture start.
    if (stage == Stage::MetafileDefaults)
        Attributes.InteriorStyle = Attributes.Defaults.InteriorStyle = style;
    else
        Attributes.SetInteriorStyle(style, *TargetDrawing);
}

// The index chooses the hatch of pattern and hatch interiors, as in binary.
void CGMTextParser::ReadHatchIndex(Stage stage) {
    int index = 0;
    if (!ReadInteger(nullptr, index)) return;
    if (stage == Stage::MetafileDefaults)
        Attributes.HatchIndex = Attributes.Defaults.HatchIndex = index;
    else
        Attributes.SetHatchIndex(index, *TargetDrawing);
}

void CGMTextParser::ReadEdgeVisibility() {
    if (ReadKeyword(KeywordBuffer)) TargetDrawing->EdgeVisible = KeywordBuffer == "ON";
}

void CGMTextParser::ReadBackgroundColour(Stage stage) {
    if (stage == Stage::MetafileDefaults) {
        // Reaches the drawing at a picture start.
        ReadDirectColour(Attributes.Defaults.Background);
        return;
    }
    // A picture's own background lasts until the next picture start.
    ReadDirectColour(Attributes.Background);
    TargetDrawing->Background = Attributes.Background;
    TargetDrawing->HasBackground = true;
}
