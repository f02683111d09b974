// Application structures: BEGAPS 'identifier' 'type' inheritance;
// BEGAPSBODY; ENDAPS; and APSATTR 'attribute type' followed by the
// structured data record as members of data type index, count and values.
// What they mean is core's (core/AppStructures.h).

#include "text/CGMTextParser.h"

#include <cmath>
#include <cstdlib>
#include <utility>

void CGMTextParser::ReadBeginStructure() {
    std::string id, type;
    ReadString(id);
    ReadString(type);
    // The inheritance keyword (STLIST or APS) changes nothing that is kept.
    BeginStructure(std::move(id), std::move(type));
}

void CGMTextParser::ReadStructureAttribute() {
    std::string name;
    ReadString(name);
    cgm::StructuredRecord record;
    std::string token;
    // A number of a member; false when the token is none.
    auto number = [](const std::string& t, double& v) {
        if (t.empty()) return false;
        char* end = nullptr;
        v = std::strtod(t.c_str(), &end);
        return end && *end == '\0';
    };
    while (!EndOfElement && !Stop) {
        double type = 0, count = 0;
        if (ReadToken(token) < 0) break;
        if (!number(token, type) || ReadToken(token) < 0 || !number(token, count) || count < 0) {
            record.Problem = "a member header is no number";
            break;
        }
        // A data type index is a small whole number; anything else would not
        // survive the conversion to int.
        if (!(type >= 0 && type <= 65535) || type != std::floor(type)) {
            record.Problem = "a member's data type is no index";
            break;
        }
        if (!record.StartMember(static_cast<int>(type))) break;
        const bool text = type == cgm::kRecordString || type == cgm::kRecordStringFixed;
        bool ok = true;
        for (double i = 0; i < count && ok; ++i) {
            if (ReadToken(token) < 0) {
                record.Problem = "the element ends inside a member";
                ok = false;
                break;
            }
            double v = 0;
            // An enumerated value may be spelled; anything that is no number is kept as text.
            if (!text && number(token, v))
                ok = record.AddNumber(v);
            else
                ok = record.AddText(token);
        }
        if (!ok) break;
    }
    StructureAttribute(std::move(name), record);
}
