#include "Loading.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>

namespace lumora {

namespace {

double CpuSeconds() {
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

// One line: sheets, primitives, points, the load's wall-clock and processor
// seconds, MB/s of the file (wall clock) and the peak resident memory of the
// process. The plug-in is loaded before the clock starts, so that only the
// load is timed.
int RunLoad(const Options& options) {
    PluginHost host;
    if (!host.Open()) {
        std::fprintf(stderr, "lumora: %s\n", host.GetError().c_str());
        return 1;
    }
    LoadResult result;
    struct stat st {};
    double megabytes = stat(options.Files[0].c_str(), &st) == 0 ? st.st_size / 1e6 : 0.0;
    double cpuStart = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    if (!LoadForCommand(options, host, result)) return 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpuSeconds = CpuSeconds() - cpuStart;
    auto& d = *result.Drawing;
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
    return 0;
}

}  // namespace lumora
