// Clipping, line and edge ends and corners, the mitre limit and line type
// definitions: decoded here, their meaning in the attribute state
// (core/AttributeState.h), which knows whether they set the defaults or the
// current picture's values.

#include "text/CGMTextParser.h"

#include "core/Limits.h"

#include <cstdlib>
#include <cstring>

namespace {

struct CodeName {
    const char* Name;
    long Code;
};

// Some producers write the cap and join indexes by name.
const CodeName kCapNames[] = {
    {"UNSPECIFIED", lm2d::CAP_UNSPECIFIED}, {"BUTT", lm2d::CAP_BUTT},     {"ROUND", lm2d::CAP_ROUND},
    {"PROJSQUARE", lm2d::CAP_SQUARE},       {"SQUARE", lm2d::CAP_SQUARE}, {"TRIANGLE", lm2d::CAP_TRIANGLE}};
const CodeName kDashCapNames[] = {
    {"UNSPECIFIED", lm2d::DASH_CAP_UNSPECIFIED}, {"BUTT", lm2d::DASH_CAP_BUTT}, {"MATCH", lm2d::DASH_CAP_MATCH}};
const CodeName kJoinNames[] = {{"UNSPECIFIED", lm2d::JOIN_UNSPECIFIED},
                               {"MITRE", lm2d::JOIN_MITRE},
                               {"MITER", lm2d::JOIN_MITRE},
                               {"ROUND", lm2d::JOIN_ROUND},
                               {"BEVEL", lm2d::JOIN_BEVEL}};

// A decimal number, or a name of the list; 0 (no such code) for anything else.
template <size_t N>
long CodeOf(const std::string& token, const CodeName (&names)[N]) {
    const char* begin = token.c_str();
    char* end = nullptr;
    long v = std::strtol(begin, &end, 10);
    if (end != begin && *end == '\0') return v;
    for (const CodeName& n : names)
        if (token == n.Name) return n.Code;
    return 0;
}

}  // namespace

void CGMTextParser::ReadClipRectangle() {
    double v[4];
    // Values outside the declared VDC range still place the rectangle.
    for (double& d : v)
        if (ReadVdcStatus(d, true) == NotRead) return;
    Attributes.SetClipRectangle(v, *TargetDrawing);
}

void CGMTextParser::ReadClipIndicator() {
    if (!ReadKeyword(KeywordBuffer)) return;
    if (KeywordBuffer == "ON" || KeywordBuffer == "OFF")
        Attributes.SetClipIndicator(KeywordBuffer == "ON", *TargetDrawing);
}

void CGMTextParser::ReadCaps(cgm::Pen pen) {
    if (!ReadKeyword(KeywordBuffer)) return;
    long capCode = CodeOf(KeywordBuffer, kCapNames);
    // Without a dash cap the dashes end as the line does.
    long dashCode = ReadKeyword(KeywordBuffer) ? CodeOf(KeywordBuffer, kDashCapNames)
                                               : static_cast<long>(lm2d::DASH_CAP_UNSPECIFIED);
    Attributes.SetCaps(pen, capCode, dashCode, *TargetDrawing);
}

void CGMTextParser::ReadJoin(cgm::Pen pen) {
    if (ReadKeyword(KeywordBuffer)) Attributes.SetJoin(pen, CodeOf(KeywordBuffer, kJoinNames), *TargetDrawing);
}

void CGMTextParser::ReadMitreLimit() {
    double v = 0.0;
    if (ReadReal(nullptr, v)) Attributes.SetMitreLimit(v, *TargetDrawing);
}

// The line type, the length of one repeat (by the line width mode, as the
// binary reader takes it: a VDC length when absolute, nominal widths when
// scaled, the renderer's length otherwise), then the dash and gap lengths.
void CGMTextParser::ReadLineTypeDefinition() {
    int type = 0;
    if (!ReadInteger(nullptr, type)) return;
    float length = 0.0f;
    lm2d::LineStyle::LengthUnitType unit = lm2d::LineStyle::ABSOLUTE_LENGTH;
    double v = 0.0;
    if (Attributes.LineWidthMode == 0) {
        if (ReadVdcStatus(v, false) == NotRead) return;
        length = ToFloat(v * Attributes.CoordinateScale);
    } else {
        if (ReadRealStatus(nullptr, v) == NotRead) return;
        if (Attributes.LineWidthMode == 1) {
            length = ToFloat(v);
            unit = lm2d::LineStyle::SCALED_LENGTH;
        }
    }
    float elements[cgm::limits::kMaxDashElements];
    size_t n = 0;
    int element = 0;
    while (n < cgm::limits::kMaxDashElements && ReadIntegerStatus(nullptr, element) != NotRead)
        elements[n++] = static_cast<float>(element);
    Attributes.DefineLineType(type, length, unit, elements, n, *TargetDrawing);
}
