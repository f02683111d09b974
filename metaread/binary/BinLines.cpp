#include "binary/CGMBinParser.h"

void CGMBinParser::ReadPolyline() {}
void CGMBinParser::ReadDisjointPolyline() {}
void CGMBinParser::ReadPolymarker() {}
void CGMBinParser::ReadPolygon() {}
void CGMBinParser::ReadPolygonSet() {}
void CGMBinParser::ReadRectangle() {}
