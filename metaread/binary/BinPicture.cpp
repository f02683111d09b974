#include "binary/CGMBinParser.h"

void CGMBinParser::ReadPictureDescriptor() { State = 4; }
void CGMBinParser::StartPicture() {}
void CGMBinParser::LoadColourTable() {}
