#include "binary/CGMBinParser.h"

void CGMBinParser::ReadBeginMetafile() {
    IntegerPrecision = 16;
    RealForm = 1;
    RealPrecision = 32;
    IndexPrecision = 16;
    ColourPrecision = 8;
    ColourIndexPrecision = 8;
    VdcType = 0;
    VdcIntegerPrecision = 16;
    VdcRealForm = 1;
    VdcRealPrecision = 32;
    CoordinateScale = 1.0f;
    DefaultCoordinateScale = 1.0f;
    LineWidthMode = 1;
    EdgeWidthMode = 1;
    MarkerSizeMode = 1;
    LineWidth = 1.0f;
    EdgeWidth = 1.0f;
    InteriorStyle = 0;
    HatchIndex = 1;
    HorizontalAlignment = 0;
    TargetDrawing->LineWidthUnit = 1;
}

void CGMBinParser::ReadMetafileDescriptor() {}
void CGMBinParser::ReadMetafileDefaults() {}
