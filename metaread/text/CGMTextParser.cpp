#include "text/CGMTextParser.h"

CGMTextParser::CGMTextParser() = default;
CGMTextParser::~CGMTextParser() = default;

void CGMTextParser::ReadBeginMetafile() {}
void CGMTextParser::ReadMetafileDescriptor() {}
void CGMTextParser::ReadPictureDescriptor() { State = 4; }
bool CGMTextParser::ReadPictureBody() {
    State = 3;
    return true;
}
