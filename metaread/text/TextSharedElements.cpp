// Elements that occur in more than one stage (the metafile defaults block,
// the picture descriptor, the picture body), each read by one function, and
// the colour and width parameters they share.

#include "text/CGMTextParser.h"

// ---- Parameter forms --------------------------------------------------------

bool CGMTextParser::ReadColourParameter(const dg::Color& outOfRange, dg::Color& result) {
    if (ColourSelectionMode == 0) {
        int index = 0;
        if (!ReadInteger(nullptr, index)) return false;
        if (index >= 0 && static_cast<size_t>(index) < ColourTable.size())
            result = ColourTable[static_cast<size_t>(index)];
        else
            result = outOfRange;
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

void CGMTextParser::ReadScaleMode(Stage stage) {
    const bool defaults = stage == Stage::MetafileDefaults;
    if (ReadKeyword(KeywordBuffer)) {
        int mode = -1;
        if (KeywordBuffer == "ABSTRACT")
            mode = 0;
        else if (KeywordBuffer == "METRIC")
            mode = 1;
        if (mode >= 0) {
            ScaleMode = mode;
            if (defaults) DefaultScaleMode = mode;
        }
    }
    // A factor that cannot be read counts as 1.0 (unscaled).
    double factor = 1.0;
    ReadReal(RealRange, factor);
    float scale = ToFloat(factor);
    CoordinateScale = scale;
    if (defaults) DefaultCoordinateScale = scale;
    if (ScaleMode != 1) {
        CoordinateScale = 1.0f;
        if (defaults) DefaultCoordinateScale = 1.0f;
    } else if (scale == 1.0f) {
        ScaleMode = 0;
        if (defaults) DefaultScaleMode = 0;
    }
}

void CGMTextParser::ReadColourSelectionMode() {
    if (!ReadKeyword(KeywordBuffer)) return;
    if (KeywordBuffer == "INDEXED")
        ColourSelectionMode = 0;
    else if (KeywordBuffer == "DIRECT")
        ColourSelectionMode = 1;
    PenColourDefaults.Apply(TargetDrawing->Pens, ColourTable, ColourSelectionMode);
}

void CGMTextParser::ReadMarkerSizeMode() {
    int value = ReadWidthModeKeyword();
    if (value < 0) return;
    MarkerSizeMode = value;
    Marker.Scaled = value != 0;
}

void CGMTextParser::ReadMarkerType() {
    int v = 0;
    if (ReadInteger(nullptr, v)) Marker.Type = v;
}

void CGMTextParser::ReadMarkerSize() {
    float size = static_cast<float>(Marker.Size);
    ReadWidthParameter(MarkerSizeMode, size);
    Marker.Size = size;
}

void CGMTextParser::ReadWidthMode(Stage stage, int& mode, int& defaultMode, int& unit) {
    int value = ReadWidthModeKeyword();
    if (value < 0) return;
    // Both stages set the default: a picture descriptor's mode holds for the
    // pictures after it too.
    mode = defaultMode = value;
    if (stage != Stage::PictureBody) unit = value == 0 ? 3 : 1;
}

void CGMTextParser::ReadVdcExtent(Stage stage) {
    // No sheet is sized from the extent; it gives the scaled marker size.
    double v[4];
    for (double& d : v)
        if (ReadVdcStatus(d, true) != Accepted) return;
    if (stage == Stage::MetafileDefaults) {
        for (int i = 0; i < 4; ++i) DefaultVdcExtent[i] = v[i];
        HaveDefaultVdcExtent = true;
        return;
    }
    const double s = CoordinateScale;
    Marker.SetExtent(v[0] * s, v[1] * s, v[2] * s, v[3] * s);
}

// In the defaults block both bounds are read into the defaults, which become
// current only when both were accepted; in a body each bound read is current.
void CGMTextParser::ReadVdcIntegerPrecision(Stage stage) {
    const bool defaults = stage == Stage::MetafileDefaults;
    int* range = defaults ? DefaultVdcIntegerRange : VdcIntegerRange;
    if (ReadInteger(IntegerRange, range[0]) && ReadInteger(IntegerRange, range[1]) && defaults) {
        VdcIntegerRange[0] = DefaultVdcIntegerRange[0];
        VdcIntegerRange[1] = DefaultVdcIntegerRange[1];
    }
}

void CGMTextParser::ReadVdcRealPrecision(Stage stage) {
    const bool defaults = stage == Stage::MetafileDefaults;
    if (ReadRealPrecision(defaults ? DefaultVdcRealRange : VdcRealRange) && defaults) {
        VdcRealRange[0] = DefaultVdcRealRange[0];
        VdcRealRange[1] = DefaultVdcRealRange[1];
    }
}

void CGMTextParser::ReadLineOrEdgeType(int& type) {
    int v = 0;
    if (ReadInteger(nullptr, v)) type = v;
}

void CGMTextParser::ReadPenWidth(cgm::Pen pen, int mode, float& width) {
    ReadWidthParameter(mode, width);
    TargetDrawing->Pens.SetPenIndexWidth(cgm::PenIndex(pen), width);
}

void CGMTextParser::ReadPenColour(cgm::Pen pen, const dg::Color& outOfRange) {
    dg::Color colour;
    if (!ReadColourParameter(outOfRange, colour)) return;
    TargetDrawing->Pens.SetPenIndexColor(cgm::PenIndex(pen), colour);
    PenColourDefaults.PenSet(pen);
}

void CGMTextParser::ReadInteriorStyle(Stage stage) {
    if (!ReadKeyword(KeywordBuffer)) return;
    InteriorStyle = InteriorStyleFromKeyword(KeywordBuffer);
    // The defaults reach the drawing's fill style at a picture start.
    if (stage == Stage::MetafileDefaults)
        DefaultInteriorStyle = InteriorStyle;
    else
        TargetDrawing->FillStyle = CurrentFillStyle();
}

// The index chooses the hatch of pattern and hatch interiors, as in binary.
void CGMTextParser::ReadHatchIndex(Stage stage) {
    int index = 0;
    if (!ReadInteger(nullptr, index)) return;
    HatchIndex = index;
    if (stage == Stage::MetafileDefaults)
        DefaultHatchIndex = index;
    else if (cgm::IsHatched(static_cast<int>(InteriorStyle)))
        TargetDrawing->FillStyle = CurrentFillStyle();
}

void CGMTextParser::ReadEdgeVisibility() {
    if (ReadKeyword(KeywordBuffer)) TargetDrawing->EdgeVisible = KeywordBuffer == "ON";
}

void CGMTextParser::ReadBackgroundColour(Stage stage) {
    if (stage == Stage::MetafileDefaults) {
        // Reaches the drawing at a picture start (ApplyMetafileDefaults).
        ReadDirectColour(DefaultBackgroundColour);
        return;
    }
    // A picture's own background lasts until the next picture start.
    ReadDirectColour(BackgroundColour);
    TargetDrawing->Background = BackgroundColour;
    TargetDrawing->HasBackground = true;
}
