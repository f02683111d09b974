#include "binary/CGMBinParser.h"

void CGMBinParser::ReadCircle() {}
void CGMBinParser::ReadArc3Point(bool) {}
void CGMBinParser::ReadArcCentre(bool) {}
void CGMBinParser::ReadEllipse() {}
void CGMBinParser::ReadEllipticalArc(bool) {}
void CGMBinParser::ReadPolyBezier() {}
void CGMBinParser::ReadBSpline(bool) {}
