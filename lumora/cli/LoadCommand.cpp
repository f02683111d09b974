#include "hosting/Loading.h"

#include <cstdio>
#include <sys/resource.h>

namespace lumora {

// One line: sheets, primitives, points, the load's wall-clock and processor
// seconds, MB/s of the file (wall clock) and the peak resident memory of the
// process. The plug-in is loaded before the clock starts, so that only the
// plug-in's load is timed (not the host's look at the file).
int RunLoad(const Options& options) {
    PluginHost host;
    if (!host.Open()) {
        PrintError(host.GetError());
        return kExitFailed;
    }
    LoadedFile loaded;
    int status = LoadForCommand(options, options.Files[0], host, loaded);
    if (status != kExitDone) return status;
    double seconds = loaded.Seconds, cpuSeconds = loaded.CpuSeconds;
    double megabytes = loaded.Input.Size() / 1e6;
    auto& d = *loaded.Result.Drawing;
    unsigned long long primitives = 0, points = 0;
    for (unsigned s = 0; s < d.GetTotalDrawingSheets(); ++s) {
        const auto* sheet = d.GetDrawingSheet(s, false);
        primitives += sheet->GetPrimitives().size();
        points += sheet->GetPoints().size();
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("sheets %u primitives %llu points %llu seconds %.3f cpu_seconds %.3f MB/s %.1f peak_rss_MB %.1f\n",
                d.GetTotalDrawingSheets(), primitives, points, seconds, cpuSeconds,
                seconds > 0 ? megabytes / seconds : 0.0, usage.ru_maxrss / 1024.0);
    return FinishStandardOutput() ? kExitDone : kExitFailed;
}

}  // namespace lumora
