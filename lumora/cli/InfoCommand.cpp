// lumora info: what a library card and a drawing's information panel show,
// as one small JSON object on standard output: the metafile's own facts, the
// sheets with their primitive, point and object counts, and the damage found.

#include "util/Quoting.h"
#include "hosting/Loading.h"
#include "lm2d/DrawingData.h"

#include <cstdio>
#include <map>
#include <set>

namespace lumora {

int RunInfo(const Options& options) {
    PluginHost host;
    LoadedFile loaded;
    int status = LoadForCommand(options, options.Files[0], host, loaded);
    if (status != kExitDone) return status;
    const lm2d::DrawingData& drawing = *loaded.Result.Drawing;
    const auto& facts = drawing.Metafile;
    std::string out = "{\"name\":" + JsonString(facts.Name, StrayByte::Latin1) +
                      ",\"description\":" + JsonString(facts.Description, StrayByte::Latin1) +
                      ",\"version\":" + std::to_string(facts.Version) +
                      ",\"encoding\":" + JsonString(facts.Encoding, StrayByte::Latin1) + ",\"fonts\":[";
    // Each name once: a file of several metafiles lists its fonts in each.
    std::set<std::string> named;
    for (const auto& font : facts.Fonts)
        if (named.insert(font).second) out += (named.size() > 1 ? "," : "") + JsonString(font, StrayByte::Latin1);
    out += "],\"sheets\":[";
    std::map<std::string, unsigned long long> total;
    unsigned long long points = 0, objects = 0;
    for (unsigned s = 0; s < drawing.GetTotalDrawingSheets(); ++s) {
        const lm2d::DrawingSheetData* sheet = drawing.GetDrawingSheet(s);
        unsigned long long sheetPoints = 0;
        for (const lm2d::Primitive& p : sheet->GetPrimitives()) {
            ++total[lm2d::KindName(p.Kind)];
            sheetPoints += p.Count;
        }
        points += sheetPoints;
        objects += sheet->GetObjects().size();
        out += (s ? "," : "") + std::string("{\"primitives\":") + std::to_string(sheet->GetPrimitives().size()) +
               ",\"points\":" + std::to_string(sheetPoints) +
               ",\"objects\":" + std::to_string(sheet->GetObjects().size()) + "}";
    }
    out += "],\"counts\":{";
    bool first = true;
    for (const auto& k : total) {
        out += (first ? "" : ",") + JsonString(k.first, StrayByte::Latin1) + ":" + std::to_string(k.second);
        first = false;
    }
    out += "},\"points\":" + std::to_string(points) + ",\"objects\":" + std::to_string(objects) +
           ",\"damage\":{\"count\":" + std::to_string(loaded.Damage.Count()) +
           ",\"text\":" + JsonString(loaded.Damage.Describe(), StrayByte::Latin1) + "}}\n";
    std::fputs(out.c_str(), stdout);
    return FinishStandardOutput() ? kExitDone : kExitFailed;
}

}  // namespace lumora
