#include "core/CGMParser.h"

// There is no font registry on this platform: the fonts key cannot be opened.
bool CGMParser::FindFontNameFromRegistry(std::string, std::string& faceName) {
    faceName.clear();
    return false;
}
