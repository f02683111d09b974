// Stage 0 and 1: the initial state, the metafile descriptor and the metafile
// defaults block, with the parameter forms the descriptors share.

#include "text/CGMTextParser.h"
#include "text/TextKeywords.h"

#include <algorithm>

CGMTextParser::CGMTextParser() {
    ElementName.reserve(64);
    Token.reserve(256);
    KeywordBuffer.reserve(64);
}

CGMTextParser::~CGMTextParser() = default;

void CGMTextParser::ReadBeginMetafile() {
    VdcType = 0;
    KeywordNames.clear();
    KeywordCodes.clear();
    for (int i = 0; i < kTextKeywordCount; ++i) {
        KeywordNames.emplace_back(KeywordTable[i].Name);
        KeywordCodes.push_back(KeywordTable[i].Code);
    }
    ElementCode = 0;
    ElementName.clear();
    EndOfElement = false;
    IntegerRange[0] = -32768;
    IntegerRange[1] = 32767;
    RealRange[0] = -32768.0;
    RealRange[1] = 32767.0;
    VdcIntegerRange[0] = DefaultVdcIntegerRange[0] = -32768;
    VdcIntegerRange[1] = DefaultVdcIntegerRange[1] = 32767;
    VdcRealRange[0] = DefaultVdcRealRange[0] = -32768.0;
    VdcRealRange[1] = DefaultVdcRealRange[1] = 32767.0;
    LineWidthMode = DefaultLineWidthMode = 1;
    EdgeWidthMode = DefaultEdgeWidthMode = 1;
    ScaleMode = DefaultScaleMode = 0;
    CoordinateScale = DefaultCoordinateScale = 1.0f;
    LineWidth = DefaultLineWidth = 1.0f;
    EdgeWidth = DefaultEdgeWidth = 1.0f;
    InteriorStyle = DefaultInteriorStyle = 0;
    BackgroundColour.Set(1.0f, 1.0f, 1.0f, 1.0f);
    DefaultBackgroundColour.Set(1.0f, 1.0f, 1.0f, 1.0f);
}

void CGMTextParser::ReadMetafileDescriptor() {
    // The first pass runs with code 0 and skips "BEGMF" with its name.
    while (ElementCode != 3 && !Stop) {
        switch (ElementCode) {
            case 131:  // VDCTYPE
                if (ReadKeyword(KeywordBuffer)) {
                    if (KeywordBuffer == "INTEGER")
                        VdcType = 0;
                    else if (KeywordBuffer == "REAL")
                        VdcType = 1;
                }
                break;
            case 132:  // INTEGERPREC
                ReadInteger(nullptr, IntegerRange[0]);
                ReadInteger(nullptr, IntegerRange[1]);
                break;
            case 133:  // REALPREC
                if (ReadReal(nullptr, RealRange[0]) && ReadReal(nullptr, RealRange[1])) {
                    int digits = 0;
                    ReadInteger(nullptr, digits);
                }
                break;
            case 137: {  // MAXCOLRINDEX
                int n = 0;
                if (ReadInteger(nullptr, n)) {
                    n = std::min(n, kMaxColourTableSize);
                    if (ColourTableSize < n) {
                        if (static_cast<int>(ColourTable.size()) < n)
                            ColourTable.resize(static_cast<size_t>(n), dg::Color(0.0f, 0.0f, 0.0f, 1.0f));
                        ColourTableSize = n;
                    }
                }
                break;
            }
            case 140:  // BEGMFDEFAULTS
                ReadMetafileDefaults();
                // A block left open ends at the first picture, which stays current.
                if (ElementCode == 3) continue;
                break;
            default:
                break;
        }
        if (Stop) break;
        SkipElement();
        ReadElementName();
    }
    State = cgm::WalkState::PictureDescriptor;
}

void CGMTextParser::ReadMetafileDefaults() {
    while (ElementCode != 152 && ElementCode != 3 && !Stop) {
        switch (ElementCode) {
            case 257:  // SCALEMODE
                ReadScaleMode(true);
                break;
            case 258:  // COLRMODE
                ReadColourModeKeyword();
                break;
            case 259: {  // LINEWIDTHMODE
                int mode = ReadWidthModeKeyword();
                if (mode >= 0) LineWidthMode = DefaultLineWidthMode = mode;
                break;
            }
            case 261: {  // EDGEWIDTHMODE
                int mode = ReadWidthModeKeyword();
                if (mode >= 0) EdgeWidthMode = DefaultEdgeWidthMode = mode;
                break;
            }
            case 262:  // VDCEXT
                ReadVdcExtent();
                break;
            case 263:  // BACKCOLR
                ReadDirectColour(DefaultBackgroundColour);
                break;
            case 385:  // VDCINTEGERPREC
                if (ReadInteger(IntegerRange, DefaultVdcIntegerRange[0]) &&
                    ReadInteger(IntegerRange, DefaultVdcIntegerRange[1])) {
                    VdcIntegerRange[0] = DefaultVdcIntegerRange[0];
                    VdcIntegerRange[1] = DefaultVdcIntegerRange[1];
                }
                break;
            case 386: {  // VDCREALPREC
                int digits = 0;
                if (ReadReal(nullptr, DefaultVdcRealRange[0]) && ReadReal(nullptr, DefaultVdcRealRange[1]) &&
                    ReadInteger(nullptr, digits)) {
                    VdcRealRange[0] = DefaultVdcRealRange[0];
                    VdcRealRange[1] = DefaultVdcRealRange[1];
                }
                break;
            }
            case 642: {  // LINETYPE
                int v = 0;
                if (ReadInteger(nullptr, v)) TargetDrawing->LineType = v;
                break;
            }
            case 643:  // LINEWIDTH
                ReadWidthParameter(LineWidthMode, LineWidth);
                DefaultLineWidth = LineWidth;
                TargetDrawing->Pens.SetPenIndexWidth(0, LineWidth);
                break;
            case 644: {  // LINECOLR
                dg::Color build(0.0f, 0.0f, 0.0f, 1.0f), colour;
                if (ReadColourParameter(build, dg::Color(1.0f, 1.0f, 1.0f, 1.0f), colour))
                    TargetDrawing->Pens.SetPenIndexColor(0, colour);
                break;
            }
            case 662:  // INTSTYLE
                if (ReadKeyword(KeywordBuffer)) InteriorStyle = DefaultInteriorStyle = InteriorStyleFromKeyword(KeywordBuffer);
                break;
            case 667: {  // EDGETYPE
                int v = 0;
                if (ReadInteger(nullptr, v)) TargetDrawing->EdgeType = v;
                break;
            }
            case 668:  // EDGEWIDTH
                ReadWidthParameter(EdgeWidthMode, EdgeWidth);
                DefaultEdgeWidth = EdgeWidth;
                TargetDrawing->Pens.SetPenIndexWidth(1, EdgeWidth);
                break;
            case 669: {  // EDGECOLR
                dg::Color build(0.0f, 0.0f, 0.0f, 1.0f), colour;
                if (ReadColourParameter(build, dg::Color(1.0f, 1.0f, 1.0f, 1.0f), colour))
                    TargetDrawing->Pens.SetPenIndexColor(1, colour);
                break;
            }
            case 670:  // EDGEVIS
                if (ReadKeyword(KeywordBuffer)) TargetDrawing->EdgeVisible = KeywordBuffer == "ON";
                break;
            default:
                break;
        }
        if (Stop) break;
        SkipElement();
        ReadElementName();
    }
}

bool CGMTextParser::ReadColourParameter(dg::Color& build, const dg::Color& outOfRange, dg::Color& result) {
    if (ColourSelectionMode == 0) {
        int index = 0;
        if (!ReadInteger(nullptr, index)) return false;
        if (index >= 0 && static_cast<size_t>(index) < ColourTable.size())
            result = ColourTable[static_cast<size_t>(index)];
        else
            result = outOfRange;
    } else {
        if (EndOfElement) return false;
        ReadDirectColour(build);
        result = build;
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

void CGMTextParser::ReadScaleMode(bool defaults) {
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

void CGMTextParser::ReadColourModeKeyword() {
    if (!ReadKeyword(KeywordBuffer)) return;
    if (KeywordBuffer == "INDEXED")
        ColourSelectionMode = 0;
    else if (KeywordBuffer == "DIRECT")
        ColourSelectionMode = 1;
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

void CGMTextParser::ReadVdcExtent() {
    // The extent plays no part in the drawing; its values are only consumed.
    double v = 0.0;
    for (int i = 0; i < 4; ++i)
        if (!ReadVdcValue(v)) break;
}
