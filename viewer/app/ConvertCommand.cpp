// lumora convert: draws the sheets of a drawing into PNG, SVG or PDF files.
// Several sheets go to numbered files for PNG and SVG (OUT-<sheet>.png,
// sheets counted from 0 as --sheet counts them) and to pages of one PDF.

#include "Loading.h"
#include "lmrender/GlobalCaches.h"
#include "lmrender/OutputFile.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumora {

namespace {

using Clock = std::chrono::steady_clock;

// Reports progress on standard error once the command has run for a second,
// then at most once a second (overwriting one line on a terminal).
class ProgressLine {
public:
    ProgressLine() : Start(Clock::now()), Last(Start), Terminal(isatty(fileno(stderr)) != 0) {}
    ~ProgressLine() {
        if (Shown && Terminal) std::fputc('\n', stderr);
    }

    void Report(const std::string& what, bool force = false) {
        Clock::time_point now = Clock::now();
        if (now - Start < std::chrono::seconds(1)) return;
        if (!force && Shown && now - Last < std::chrono::seconds(1)) return;
        Last = now;
        Shown = true;
        double seconds = std::chrono::duration<double>(now - Start).count();
        std::fprintf(stderr, "%slumora convert: %s (%.1f s)%s", Terminal ? "\r\033[K" : "", what.c_str(), seconds,
                     Terminal ? "" : "\n");
        std::fflush(stderr);
    }

private:
    Clock::time_point Start, Last;
    bool Terminal;
    bool Shown = false;
};

bool PositiveNumber(const Options& options, const char* name, double& value) {
    if (!options.Has(name)) return true;
    std::string text = options.Get(name);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end || !(value > 0) || !std::isfinite(value)) {
        std::fprintf(stderr, "lumora convert: %s takes a positive number, not %s\n", name, text.c_str());
        return false;
    }
    return true;
}

// OUT.png -> OUT-3.png
std::string NumberedPath(const std::string& path, unsigned sheet) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(sheet) + path.substr(dot);
}

}  // namespace

namespace {
int Convert(const Options& options);
}

int RunConvert(const Options& options) {
    int status = Convert(options);
    lmrender::ReleaseGlobalCaches();
    return status;
}

namespace {

int Convert(const Options& options) {
    ProgressLine progress;
    std::string out = options.Get("-o");
    lmrender::OutputFormat format;
    if (out.empty() || !lmrender::FormatFromPath(out, format)) {
        std::fprintf(stderr, "lumora convert: give -o OUT.svg, OUT.png or OUT.pdf\n");
        return 2;
    }
    lmrender::SizeRequest size;
    if (!PositiveNumber(options, "--width", size.Width) || !PositiveNumber(options, "--height", size.Height) ||
        !PositiveNumber(options, "--dpi", size.Dpi))
        return 2;
    long chosen = -1;
    if (options.Has("--sheet")) {
        std::string text = options.Get("--sheet");
        char* end = nullptr;
        chosen = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || !end || *end || chosen < 0) {
            std::fprintf(stderr, "lumora convert: --sheet takes a sheet number counted from 0, not %s\n", text.c_str());
            return 2;
        }
    }

    PluginHost host;
    LoadResult result;
    if (!LoadForCommand(options, host, result)) return 1;
    const lm2d::DrawingData& drawing = *result.Drawing;
    unsigned total = drawing.GetTotalDrawingSheets();
    progress.Report("loaded " + options.Files[0], true);
    if (total == 0) {
        std::fprintf(stderr, "lumora convert: %s has no sheets\n", options.Files[0].c_str());
        return 1;
    }
    if (chosen >= static_cast<long>(total)) {
        std::fprintf(stderr, "lumora convert: %s has %u sheet%s (counted from 0); there is no sheet %ld\n",
                     options.Files[0].c_str(), total, total == 1 ? "" : "s", chosen);
        return 1;
    }
    std::vector<unsigned> sheets;
    if (chosen >= 0) {
        sheets.push_back(static_cast<unsigned>(chosen));
    } else {
        for (unsigned i = 0; i < total; ++i) sheets.push_back(i);
    }

    std::string error;
    auto describe = [&](unsigned sheet, size_t done, size_t count) {
        progress.Report("sheet " + std::to_string(sheet) + ": " + std::to_string(done) + " of " + std::to_string(count) +
                        " primitives drawn");
    };
    if (format == lmrender::OutputFormat::Pdf) {
        bool ok = lmrender::WritePdfFile(drawing, sheets, size, out, error,
                                         [&](size_t page, size_t done, size_t count) { describe(sheets[page], done, count); });
        if (!ok) {
            std::fprintf(stderr, "lumora convert: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    bool numbered = sheets.size() > 1;
    std::vector<std::string> paths;
    for (unsigned sheet : sheets) paths.push_back(numbered ? NumberedPath(out, sheet) : out);
    if (!lmrender::WriteSheetFiles(drawing, sheets, format, size, paths, error, describe)) {
        std::fprintf(stderr, "lumora convert: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

}  // namespace lumora
