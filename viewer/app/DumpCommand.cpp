#include "Loading.h"
#include "lm2d/JsonWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace lumora {

namespace {

bool WriteBitmaps(const lm2d::DrawingData& drawing, const std::string& folder) {
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "lumora: cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    auto& d = const_cast<lm2d::DrawingData&>(drawing);
    for (unsigned s = 0; s < d.GetTotalDrawingSheets(); ++s) {
        const auto& bitmaps = d.GetDrawingSheet(s, false)->GetBitmaps();
        for (size_t k = 0; k < bitmaps.size(); ++k) {
            std::string name = folder + "/sheet" + std::to_string(s) + "-" + std::to_string(k) + ".bmp";
            std::FILE* f = std::fopen(name.c_str(), "wb");
            bool ok = f && (bitmaps[k].Size == 0 || std::fwrite(bitmaps[k].Block.get(), 1, bitmaps[k].Size, f) == bitmaps[k].Size);
            if (f && std::fclose(f) != 0) ok = false;
            if (!ok) {
                std::fprintf(stderr, "lumora: cannot write %s\n", name.c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int RunDump(const Options& options) {
    PluginHost host;
    LoadResult result;
    if (!LoadForCommand(options, host, result)) return 1;
    if (options.Has("--bitmaps") && !WriteBitmaps(*result.Drawing, options.Get("--bitmaps"))) return 1;
    std::FILE* out = stdout;
    std::string path = options.Get("-o");
    if (!path.empty() && path != "-") {
        out = std::fopen(path.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "lumora: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    bool ok = lm2d::WriteDrawingJson(*result.Drawing, out);
    if (out != stdout && std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "lumora: writing the JSON failed\n");
        return 1;
    }
    return 0;
}

}  // namespace lumora
