#include "binary/CGMBinParser.h"

void CGMBinParser::BeginTileArray() {}
void CGMBinParser::EndTileArray() {}
void CGMBinParser::ReadTile() {}
void CGMBinParser::ReadBitonalTile() {}
