#include "binary/CGMBinParser.h"

void CGMBinParser::ReadText() {}
void CGMBinParser::ReadRestrictedText() {}
void CGMBinParser::ReadTextFontIndex() {}
void CGMBinParser::ReadCharacterExpansion() {}
void CGMBinParser::ReadCharacterSpacing() {}
void CGMBinParser::ReadTextColour() {}
void CGMBinParser::ReadCharacterHeight() {}
void CGMBinParser::ReadCharacterOrientation() {}
void CGMBinParser::ReadTextPath() {}
void CGMBinParser::ReadTextAlignment() {}
