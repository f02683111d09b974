#include "binary/CGMBinParser.h"

bool CGMBinParser::ReadPictureBody() {
    State = 3;
    return true;
}
