/*
 * Opens the plug-in, checks the arc-fitting option, then loads the first file through the host,
 * printing the reason for whichever step fails.
 */
#include "Loading.h"

#include <cstdio>
#include <cstdlib>

namespace lumora {

bool LoadForCommand(const Options& options, PluginHost& host, LoadResult& result) {
    if (!host.Open()) {
        std::fprintf(stderr, "lumora: %s\n", host.GetError().c_str());
        return false;
    }
    bool fit = options.Has("--arc-fit");
    float tolerance = 0.0f;
    if (fit) {
        char* end = nullptr;
        std::string v = options.Get("--arc-fit");
        tolerance = std::strtof(v.c_str(), &end);
        // The whole value must be a number: for "0.5mm" strtof stops at the first m, so *end is
        // not zero and the value is refused.
        if (v.empty() || !end || *end) {
            std::fprintf(stderr, "lumora: --arc-fit takes a number, not %s\n", v.c_str());
            return false;
        }
    }
    result = host.LoadDrawing(options.Files[0], fit, tolerance);
    if (!result.Ok) {
        std::fprintf(stderr, "%s\n", result.Message.c_str());
        return false;
    }
    return true;
}

}  // namespace lumora
