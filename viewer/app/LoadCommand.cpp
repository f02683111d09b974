#include "Loading.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

namespace lumora {

int RunLoad(const Options& options) {
    PluginHost host;
    LoadResult result;
    struct stat st {};
    double megabytes = stat(options.Files[0].c_str(), &st) == 0 ? st.st_size / 1e6 : 0.0;
    auto start = std::chrono::steady_clock::now();
    if (!LoadForCommand(options, host, result)) return 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto& d = *result.Drawing;
    unsigned long long primitives = 0, points = 0;
    for (unsigned s = 0; s < d.GetTotalDrawingSheets(); ++s) {
        const auto* sheet = d.GetDrawingSheet(s, false);
        primitives += sheet->GetPrimitives().size();
        points += sheet->GetPoints().size();
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("sheets %u primitives %llu points %llu seconds %.3f MB/s %.1f peak_rss_MB %.1f\n",
                d.GetTotalDrawingSheets(), primitives, points, seconds, seconds > 0 ? megabytes / seconds : 0.0,
                usage.ru_maxrss / 1024.0);
    return 0;
}

}  // namespace lumora
