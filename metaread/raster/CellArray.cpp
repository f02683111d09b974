#include "binary/CGMBinParser.h"

void CGMBinParser::ReadCellArray() {}
