// lumora objects: one line per object of every sheet (an illustration's
// layers, parts, callouts and hotspots): sheet, id, type, name, layer, the
// bounding box in the picture's coordinates (the region's, else the box of
// the object's own marks) and the first link. Tab-separated with a header
// line, or with --json one JSON object per line, so that a script can index
// the hotspots of an archive.

#include "cli/Commands.h"
#include "hosting/Loading.h"
#include "lm2d/DrawingData.h"
#include "util/Quoting.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace lumora {

namespace {

// A field of a TSV line: tabs and line breaks would break the columns.
std::string Field(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
    return out;
}

// Seven significant digits: coordinates are single precision in most files.
std::string Number(double v) {
    if (!std::isfinite(v)) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// The layer an object lies in: its own layer name, else the nearest
// enclosing object's.
const std::string& LayerOf(const std::vector<lm2d::DrawingObject>& objects, size_t i) {
    static const std::string none;
    for (size_t guard = 0; guard <= objects.size(); ++guard) {
        if (!objects[i].LayerName.empty()) return objects[i].LayerName;
        const int32_t parent = objects[i].Parent;
        if (parent < 0 || static_cast<size_t>(parent) >= i) return none;
        i = static_cast<size_t>(parent);
    }
    return none;
}

}  // namespace

int RunObjects(const Options& options) {
    PluginHost host;
    LoadedFile loaded;
    int status = LoadForCommand(options, options.Files[0], host, loaded);
    if (status != kExitDone) return status;
    const lm2d::DrawingData& drawing = *loaded.Result.Drawing;
    const bool json = options.Has("--json");
    std::string out;
    if (!json) out = "sheet\tid\ttype\tname\tlayer\txmin\tymin\txmax\tymax\tlink\n";
    for (unsigned s = 0; s < drawing.GetTotalDrawingSheets(); ++s) {
        const lm2d::DrawingSheetData* sheet = drawing.GetDrawingSheet(s);
        const auto& objects = sheet->GetObjects();
        for (size_t i = 0; i < objects.size(); ++i) {
            const lm2d::DrawingObject& ob = objects[i];
            const dg::DBox2D box = lm2d::ObjectBounds(*sheet, ob);
            const std::string& layer = LayerOf(objects, i);
            const std::string link = ob.Links.empty() ? std::string() : ob.Links.front().Uri;
            const std::string coords[4] = {box.Empty ? "" : Number(box.Min.x), box.Empty ? "" : Number(box.Min.y),
                                           box.Empty ? "" : Number(box.Max.x), box.Empty ? "" : Number(box.Max.y)};
            if (json) {
                out += "{\"sheet\":" + std::to_string(s) + ",\"id\":" + JsonString(ob.Id, StrayByte::Latin1) +
                       ",\"type\":" + JsonString(ob.Type, StrayByte::Latin1) +
                       ",\"name\":" + JsonString(ob.Name, StrayByte::Latin1) +
                       ",\"layer\":" + JsonString(layer, StrayByte::Latin1) + ",\"parent\":" +
                       (ob.Parent < 0 ? std::string("null") : JsonString(objects[ob.Parent].Id, StrayByte::Latin1)) +
                       ",\"box\":";
                out += box.Empty ? "null" : "[" + coords[0] + "," + coords[1] + "," + coords[2] + "," + coords[3] + "]";
                out += ",\"region\":";
                out += ob.Regions.empty() ? "false" : "true";
                out += ",\"link\":" + (ob.Links.empty() ? std::string("null") : JsonString(link, StrayByte::Latin1)) +
                       "}\n";
            } else {
                out += std::to_string(s) + '\t' + Field(ob.Id) + '\t' + Field(ob.Type) + '\t' + Field(ob.Name) + '\t' +
                       Field(layer) + '\t' + coords[0] + '\t' + coords[1] + '\t' + coords[2] + '\t' + coords[3] + '\t' +
                       Field(link) + '\n';
            }
            if (out.size() >= (1u << 16)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return FinishStandardOutput() ? kExitDone : kExitFailed;
}

}  // namespace lumora
