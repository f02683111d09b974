#include "binary/CGMBinParser.h"

void CGMBinParser::ReadLineType() {}
void CGMBinParser::ReadLineWidth() {}
void CGMBinParser::ReadLineColour() {}
void CGMBinParser::ReadMarkerType() {}
void CGMBinParser::ReadMarkerSize() {}
void CGMBinParser::ReadMarkerColour() {}
void CGMBinParser::ReadInteriorStyle() {}
void CGMBinParser::ReadFillColour() {}
void CGMBinParser::ReadHatchIndex() {}
void CGMBinParser::ReadEdgeType() {}
void CGMBinParser::ReadEdgeWidth() {}
void CGMBinParser::ReadEdgeColour() {}
void CGMBinParser::ReadEdgeVisibility() {}
