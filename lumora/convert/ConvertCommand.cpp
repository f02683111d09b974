// lumora convert: draws the sheets of a drawing into PNG, SVG or PDF files.
// Several sheets go to numbered files for PNG and SVG (OUT-<sheet>.png,
// sheets counted from 0 as --sheet counts them, zero-padded to one width) and
// to pages of one PDF. Every output is written whole or not at all.

#include "convert/Colours.h"
#include "cli/CommandLine.h"
#include "convert/Convert.h"
#include "hosting/Loading.h"
#include "output/OutputTarget.h"
#include "util/Quoting.h"
#include "util/Text.h"
#include "lmrender/GlobalCaches.h"
#include "lmrender/SheetMap.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

using Clock = std::chrono::steady_clock;

// Reports progress on a standard error that is a terminal once the command
// has run for a second, then at most once a second, overwriting one line. A
// log or a pipe gets none: only what a script may need to read.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled)
        : Enabled(enabled && isatty(fileno(stderr)) != 0), Start(Clock::now()), Last(Start), Terminal(Enabled) {}
    ~ProgressLine() {
        if (Shown && Terminal) std::fputc('\n', stderr);
    }

    void Report(const std::string& what, bool force = false) {
        if (!Enabled) return;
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
    bool Enabled;
    Clock::time_point Start, Last;
    bool Terminal;
    bool Shown = false;
};

// "0-3,7,9-": sheet numbers and ranges, counted from 0.
bool ParseSheetList(const std::string& text, std::vector<std::pair<unsigned, unsigned>>& ranges) {
    const unsigned long long high = lm2d::DrawingData::kMaxSheets - 1;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(at, comma - at);
        size_t dash = item.find('-');
        unsigned long long first = 0, last = 0;
        if (!ParseCount(item.substr(0, dash), high, first)) return false;
        if (dash == std::string::npos)
            last = first;
        else if (dash + 1 == item.size())
            last = kToTheLast;
        else if (!ParseCount(item.substr(dash + 1), high, last) || last < first)
            return false;
        ranges.emplace_back(static_cast<unsigned>(first), static_cast<unsigned>(last));
        at = comma + 1;
    }
    return !ranges.empty();
}

// The page of every sheet is checked before anything is written, so that a
// file with one oversized sheet leaves no outputs behind.
bool SheetsFit(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, const ConvertSettings& settings,
               std::string& reason) {
    for (unsigned index : sheets) {
        const lm2d::DrawingSheetData* sheet = drawing.GetDrawingSheet(index);
        if (!sheet) {
            reason = "has no sheet " + std::to_string(index);
            return false;
        }
        lmrender::PageLayout page = lmrender::LayoutSheet(*sheet, settings.Format, settings.Size);
        char text[200];
        if (settings.Format == lmrender::OutputFormat::Png) {
            if (page.Width > lmrender::kMaxRasterSide || page.Height > lmrender::kMaxRasterSide ||
                page.Width * page.Height > lmrender::kMaxRasterPixels) {
                std::snprintf(text, sizeof text,
                              "sheet %u would be %.0f x %.0f pixels, more than %.0f on a side or %.0f million pixels; "
                              "give a smaller --width, --height or --dpi",
                              index, page.Width, page.Height, lmrender::kMaxRasterSide,
                              lmrender::kMaxRasterPixels / 1048576.0);
                reason = text;
                return false;
            }
        } else if (page.Width > lmrender::kMaxVectorSide || page.Height > lmrender::kMaxVectorSide) {
            std::snprintf(text, sizeof text,
                          "sheet %u would be %.0f x %.0f points, more than %.0f on a side; give a smaller --width or "
                          "--height",
                          index, page.Width, page.Height, lmrender::kMaxVectorSide);
            reason = text;
            return false;
        }
    }
    return true;
}

}  // namespace

const char* FormatExtension(lmrender::OutputFormat format) {
    switch (format) {
        case lmrender::OutputFormat::Png: return "png";
        case lmrender::OutputFormat::Svg: return "svg";
        case lmrender::OutputFormat::Pdf: return "pdf";
    }
    return "png";
}

std::string NumberedPath(const std::string& path, unsigned sheet, unsigned width) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) dot = path.size();
    std::string number = std::to_string(sheet);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return path.substr(0, dot) + "-" + number + path.substr(dot);
}

bool ReadConvertSettings(const Options& options, const std::string& output, ConvertSettings& settings) {
    // A sheet's map is laid out as an SVG page is.
    auto isMap = [](const std::string& extension) {
        return extension.size() == 4 && (extension == "json" || extension == "JSON");
    };
    size_t dot = output.rfind('.');
    bool map = options.Has("--format") ? isMap(options.Get("--format"))
                                       : dot != std::string::npos && output.find('/', dot) == std::string::npos &&
                                             isMap(output.substr(dot + 1));
    if (map) {
        settings.Map = true;
        settings.Format = lmrender::OutputFormat::Svg;
    } else if (options.Has("--format")) {
        std::string f = options.Get("--format");
        if (!lmrender::FormatFromPath("." + f, settings.Format) || f.find('.') != std::string::npos) {
            UsageError("--format takes png, svg, pdf or json, not '" + QuoteName(f) + "'");
            return false;
        }
    } else if (!output.empty()) {
        if (output == "-") {
            UsageError("-o - needs --format png, svg or pdf");
            return false;
        }
        if (!lmrender::FormatFromPath(output, settings.Format)) {
            UsageError("cannot tell the format of " + QuoteName(output) +
                       "; give -o OUT.png, OUT.svg or OUT.pdf, or --format");
            return false;
        }
    }
    lmrender::SizeRequest& size = settings.Size;
    size.Width = options.Number("--width");
    size.Height = options.Number("--height");
    size.Dpi = options.Number("--dpi");
    size.Zoom = options.Number("--zoom");
    size.Stretch = options.Has("--stretch");
    bool sized = options.Has("--width") || options.Has("--height");
    if (options.Has("--dpi")) {
        if (settings.Format != lmrender::OutputFormat::Png) {
            UsageError("--dpi applies to PNG only; SVG and PDF are measured in points (use --width or --height)");
            return false;
        }
        if (sized) {
            UsageError("--dpi cannot go with --width or --height");
            return false;
        }
    }
    if (options.Has("--zoom") && sized) {
        UsageError("--zoom cannot go with --width or --height");
        return false;
    }
    if (size.Stretch && !(options.Has("--width") && options.Has("--height"))) {
        UsageError("--stretch needs both --width and --height");
        return false;
    }
    if (options.Has("--sheet") && options.Has("--sheets")) {
        UsageError("give --sheet or --sheets, not both");
        return false;
    }
    if (options.Has("--sheet")) {
        unsigned sheet = static_cast<unsigned>(options.Number("--sheet"));
        settings.Sheets.emplace_back(sheet, sheet);
    }
    if (options.Has("--sheets") && !ParseSheetList(options.Get("--sheets"), settings.Sheets)) {
        UsageError("--sheets takes sheet numbers and ranges like 0-3,7 (counted from 0), not '" +
                   QuoteName(options.Get("--sheets")) + "'");
        return false;
    }
    if (options.Has("--background")) {
        std::string b = options.Get("--background");
        dg::Color colour;
        if (!ParseColour(b, colour)) {
            UsageError("--background takes a CSS colour name, #rgb, #rrggbb, #rrggbbaa or transparent, not '" +
                       QuoteName(b) + "'");
            return false;
        }
        if (colour.Alpha == 0.0f) {
            size.Transparent = true;
        } else {
            settings.Background = true;
            settings.BackgroundColour = colour;
        }
    }
    return true;
}

bool RenderSheets(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets,
                  const ConvertSettings& settings, int fd, std::string& error,
                  const std::function<void(unsigned sheet, size_t done, size_t total)>& progress) {
    if (settings.Format == lmrender::OutputFormat::Pdf) {
        return lmrender::WritePdfFile(
            drawing, sheets, settings.Size, fd, error,
            [&](size_t page, size_t done, size_t count) { progress(sheets[page], done, count); });
    }
    if (sheets.size() != 1) {
        error = "one sheet per PNG or SVG file";
        return false;
    }
    unsigned sheet = sheets[0];
    return lmrender::WriteSheetFile(drawing, sheet, settings.Format, settings.Size, fd, error,
                                    [&](size_t done, size_t count) { progress(sheet, done, count); });
}

namespace {

// The sheets the settings choose among the `total` of the drawing, in order
// and each once; false after printing why when one does not exist.
bool ChooseSheets(const ConvertSettings& settings, const std::string& name, unsigned total,
                  std::vector<unsigned>& sheets) {
    if (settings.Sheets.empty()) {
        for (unsigned i = 0; i < total; ++i) sheets.push_back(i);
    }
    for (const auto& range : settings.Sheets) {
        unsigned beyond = range.first >= total                                  ? range.first
                          : range.second != kToTheLast && range.second >= total ? range.second
                                                                                : kToTheLast;
        if (beyond != kToTheLast) {
            PrintFileError(name, "has " + std::to_string(total) + (total == 1 ? " sheet" : " sheets") +
                                     " (counted from 0); there is no sheet " + std::to_string(beyond));
            return false;
        }
        unsigned last = range.second == kToTheLast ? total - 1 : range.second;
        for (unsigned i = range.first; i <= last; ++i) sheets.push_back(i);
    }
    std::sort(sheets.begin(), sheets.end());
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    return true;
}

// The files of one conversion and the sheets each takes: one file for a PDF
// or a single sheet, numbered files otherwise (prepared as they are drawn).
struct SheetFiles {
    std::vector<std::vector<unsigned>> Groups;
    std::vector<std::string> Paths;
    std::vector<std::unique_ptr<OutputTarget>> Targets;
};

// Numbered outputs open at once: a file of thousands of sheets is drawn this
// many at a time, each closed under its temporary name when done, so that
// the descriptors it needs stay few whatever the count (ulimit -n).
constexpr size_t kOpenOutputs = 64;

// Fills `files`, naming a numbered file per sheet where there are several;
// false after printing why one cannot be written.
bool PrepareSheetFiles(std::unique_ptr<OutputTarget> single, const std::vector<unsigned>& sheets, bool pdf,
                       const std::string& output, const std::function<bool(const std::string&)>& isInput,
                       SheetFiles& files) {
    if (pdf || sheets.size() == 1) {
        files.Groups.push_back(sheets);
        files.Paths.push_back(output);
        files.Targets.push_back(std::move(single));
        return true;
    }
    single->Abandon();
    unsigned width = DigitCount(sheets.back());
    for (unsigned sheet : sheets) {
        std::string path = NumberedPath(output, sheet, width);
        if (isInput(path)) {
            PrintFileError(path, "is the input file; choose another output");
            return false;
        }
        files.Groups.push_back({sheet});
        files.Paths.push_back(path);
        files.Targets.push_back(std::make_unique<OutputTarget>());
    }
    return true;
}

// Draws the sheets into their files and puts them in place; false after
// printing why one failed (nothing is then put in place).
bool WriteSheetFiles(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets,
                     const ConvertSettings& settings, SheetFiles& files, ProgressLine& progress) {
    auto describe = [&](unsigned sheet, size_t done, size_t count) {
        progress.Report("sheet " + std::to_string(sheet) + ": " + std::to_string(done) + " of " +
                        std::to_string(count) + " primitives drawn");
    };
    auto& targets = files.Targets;
    std::string reason;
    // Numbered PNG or SVG files are drawn in parallel, a bounded number at a time.
    if (targets.size() > 1) {
        for (size_t from = 0; from < targets.size(); from += kOpenOutputs) {
            size_t to = std::min(targets.size(), from + kOpenOutputs);
            std::vector<int> fds;
            std::vector<unsigned> some;
            for (size_t i = from; i < to; ++i) {
                if (!targets[i]->Prepare(files.Paths[i], reason) || !targets[i]->Open(reason)) {
                    PrintFileError(files.Paths[i], reason);
                    return false;
                }
                fds.push_back(targets[i]->Descriptor());
                some.push_back(files.Groups[i][0]);
            }
            size_t failed = 0;
            if (!lmrender::WriteSheetDescriptors(drawing, some, settings.Format, settings.Size, fds, reason, describe,
                                                 0, &failed)) {
                PrintFileError(targets[from + failed]->Name(), reason);
                return false;
            }
            for (size_t i = from; i < to; ++i) {
                if (!targets[i]->Park(reason)) {
                    PrintFileError(targets[i]->Name(), reason);
                    return false;
                }
            }
        }
    } else if (!targets[0]->Open(reason) ||
               !RenderSheets(drawing, files.Groups[0], settings, targets[0]->Descriptor(), reason, describe)) {
        PrintFileError(targets[0]->Name(), reason);
        return false;
    }
    // The first sheet's file goes in place last: where it exists, so do the
    // others (a batch's --update relies on that).
    for (size_t i = 1; i <= targets.size(); ++i) {
        auto& target = targets[i % targets.size()];
        if (!target->Commit(reason)) {
            PrintFileError(target->Name(), reason);
            return false;
        }
    }
    return true;
}

}  // namespace

int ConvertFile(const Options& options, const ConvertSettings& settings, const std::string& input,
                const std::string& output, bool showProgress, std::vector<WrittenFile>* written) {
    ProgressLine progress(showProgress && !options.Quiet);
    struct stat inputStat {};
    bool inputKnown = input != "-" && stat(input.c_str(), &inputStat) == 0 && S_ISREG(inputStat.st_mode);
    auto isInput = [&](const std::string& path) {
        return inputKnown && path != "-" && IsSameFile(path, inputStat.st_dev, inputStat.st_ino);
    };
    if (isInput(output)) {
        PrintFileError(output, "is the input file; choose another output");
        return kExitFailed;
    }
    // The output's folder must take a new file before anything is loaded.
    std::string reason;
    auto single = std::make_unique<OutputTarget>();
    if (!single->Prepare(output, reason)) {
        PrintFileError(output, reason);
        return kExitFailed;
    }

    PluginHost host;
    LoadedFile loaded;
    int status = LoadForCommand(options, input, host, loaded);
    if (status != kExitDone) return status;
    lm2d::DrawingData& drawing = *loaded.Result.Drawing;
    const std::string& name = loaded.Input.Name();
    unsigned total = drawing.GetTotalDrawingSheets();
    progress.Report("loaded " + name, true);
    if (total == 0) {
        PrintFileError(name, "has no sheets");
        return kExitFailed;
    }
    std::vector<unsigned> sheets;
    if (!ChooseSheets(settings, name, total, sheets)) return kExitFailed;
    bool pdf = settings.Format == lmrender::OutputFormat::Pdf;
    if (single->InPlace() && !pdf && sheets.size() > 1) {
        PrintFileError(name, "has " + std::to_string(sheets.size()) + " sheets; " + single->Name() +
                                 " takes one: give --sheet N, or write PDF");
        return kExitFailed;
    }
    if (!SheetsFit(drawing, sheets, settings, reason)) {
        PrintFileError(name, reason);
        return kExitFailed;
    }
    if (settings.Map) {
        if (sheets.size() != 1) {
            PrintFileError(name, "has " + std::to_string(sheets.size()) + " sheets; a map is of one: give --sheet N");
            return kExitFailed;
        }
        std::string map = lmrender::SheetMapJson(drawing, sheets[0], settings.Format, settings.Size);
        if (!single->Open(reason) || !WriteAll(single->Descriptor(), map.data(), map.size()) ||
            !single->Commit(reason)) {
            PrintFileError(single->Name(), reason.empty() ? std::string(std::strerror(errno)) : reason);
            return kExitFailed;
        }
        if (written) written->push_back({single->Name(), 1});
        return kExitDone;
    }
    if (settings.Background) {
        drawing.Background = settings.BackgroundColour;
        drawing.HasBackground = true;
    }
    SheetFiles files;
    if (!PrepareSheetFiles(std::move(single), sheets, pdf, output, isInput, files) ||
        !WriteSheetFiles(drawing, sheets, settings, files, progress))
        return kExitFailed;
    if (written)
        for (size_t i = 0; i < files.Targets.size(); ++i) {
            size_t objects = 0;
            for (unsigned sheet : files.Groups[i]) objects += drawing.GetDrawingSheet(sheet)->GetObjects().size();
            written->push_back({files.Targets[i]->Name(), static_cast<unsigned>(files.Groups[i].size()),
                                static_cast<unsigned>(objects)});
        }
    return kExitDone;
}

int RunConvert(const Options& options) {
    int status;
    if (options.Has("--out-dir")) {
        if (options.Has("-o")) return UsageError("-o and --out-dir cannot go together");
        if (options.Has("--sheet") || options.Has("--sheets"))
            return UsageError("--sheet and --sheets cannot go with --out-dir");
        ConvertSettings settings;
        if (!ReadConvertSettings(options, std::string(), settings)) return kExitUsage;
        if (settings.Map) return UsageError("--format json maps one sheet: give -o OUT.json and --sheet N");
        status = RunBatchConvert(options, settings);
    } else {
        if (!options.Has("-o")) return UsageError("give -o OUT.png, OUT.svg, OUT.pdf or -o - with --format");
        if (options.Has("-j") || options.Recursive) return UsageError("-j and --recursive need --out-dir");
        for (const char* batch : {"--update", "--report", "--shard", "--timeout", "--max-memory"})
            if (options.Has(batch)) return UsageError(std::string(batch) + " needs --out-dir");
        if (options.Has("--print-outputs") && options.Get("-o") == "-")
            return UsageError("--print-outputs cannot go with -o -");
        ConvertSettings settings;
        if (!ReadConvertSettings(options, options.Get("-o"), settings)) return kExitUsage;
        std::vector<WrittenFile> written;
        status = ConvertFile(options, settings, options.Files[0], options.Get("-o"), !options.Warm, &written);
        for (const auto& w : written) NoteOutput(w);
        if (status == kExitDone && options.Has("--print-outputs")) {
            for (const auto& w : written) std::printf("%u\t%s\n", w.Sheets, QuoteName(w.Path).c_str());
            if (!FinishStandardOutput()) status = kExitFailed;
        }
    }
    if (!options.Warm) lmrender::ReleaseGlobalCaches();
    return status;
}

}  // namespace lumora

// The entry point lumora finds with dlsym (ConvertModule.cpp).
extern "C" int lumora_convert_run(const lumora::Options* options) { return lumora::RunConvert(*options); }
