// lumora convert: draws the sheets of a drawing into PNG, SVG or PDF files.
// Several sheets go to numbered files for PNG and SVG (OUT-<sheet>.png,
// sheets counted from 0 as --sheet counts them, zero-padded to one width) and
// to pages of one PDF. Every output is written whole or not at all.

#include "CommandLine.h"
#include "Convert.h"
#include "Loading.h"
#include "OutputTarget.h"
#include "lmrender/GlobalCaches.h"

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

// Reports progress on standard error once the command has run for a second,
// then at most once a second (overwriting one line on a terminal).
class ProgressLine {
public:
    explicit ProgressLine(bool enabled)
        : Enabled(enabled), Start(Clock::now()), Last(Start), Terminal(isatty(fileno(stderr)) != 0) {}
    // On a terminal a report leaves the cursor at the end of its line, so that line is closed
    // here; elsewhere each report has already ended with its own newline.
    ~ProgressLine() {
        if (Shown && Terminal) std::fputc('\n', stderr);
    }

    // force lifts only the once-a-second limit, not the first second of silence: a forced report
    // 0.4 s after the start prints nothing, while one at 1.2 s prints even if another came at 1.1
    // s.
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

// An absent option succeeds and leaves value as the caller set it, so defaults survive. The lower
// bound of 1e-6 turns away zero and negative sizes. A refusal is reported here, so callers need
// only return.
bool ReadSize(const Options& options, const char* name, double& value) {
    if (!options.Has(name)) return true;
    if (ParseReal(options.Get(name), 1e-6, 1e7, value)) return true;
    UsageError(std::string(name) + " takes a positive number up to 10000000, not '" + options.Get(name) + "'");
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Takes any letter case and writes colour only when the whole text is good. The length test comes
// first, so t[0] and the digit reads stay inside the string even for empty input.
bool ParseColour(const std::string& text, dg::Color& colour) {
    std::string t;
    for (char c : text) t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (t == "white") t = "#ffffff";
    if (t == "black") t = "#000000";
    if (t.size() != 4 && t.size() != 7) return false;
    if (t[0] != '#') return false;
    float parts[3];
    size_t digits = t.size() == 4 ? 1 : 2;
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        for (size_t k = 0; k < digits; ++k) {
            int d = HexDigit(t[1 + i * digits + k]);
            if (d < 0) return false;
            value = value * 16 + d;
        }
        // One digit is scaled by 15 and two by 255, so short and long forms agree: #f80 gives
        // 15/15, 8/15 and 0, the same as #ff8800 with 255/255, 136/255 and 0.
        parts[i] = digits == 1 ? value / 15.0f : value / 255.0f;
    }
    colour = dg::Color(parts[0], parts[1], parts[2], 1.0f);
    return true;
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
            // The area needs its own test, since two sides that each fit can still multiply to too
            // many pixels. The message divides by 1048576, so its "million" counts units of 1024 x
            // 1024 pixels.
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

// An empty from would match at every position without end, hence the early return. The search
// resumes after the inserted text, so a to that contains from is not replaced again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

unsigned DigitCount(unsigned n) {
    unsigned digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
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

// Puts the number before the extension: out/plan.png with sheet 3 and width 2 becomes
// out/plan-03.png. A number longer than width is kept whole.
std::string NumberedPath(const std::string& path, unsigned sheet, unsigned width) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot starts an extension only inside the last path component and not as its first
    // character: a.b/plan becomes a.b/plan-3, and .png becomes .png-3. Without a slash, npos + 1
    // wraps to 0, so the last test also covers a bare name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) dot = path.size();
    std::string number = std::to_string(sheet);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return path.substr(0, dot) + "-" + number + path.substr(dot);
}

bool ReadConvertSettings(const Options& options, const std::string& output, ConvertSettings& settings) {
    if (options.Has("--format")) {
        std::string f = options.Get("--format");
        // The value is turned into a bare extension, png into .png, to share the path lookup. The
        // dot test refuses values such as x.png, which are paths and not format names.
        if (!lmrender::FormatFromPath("." + f, settings.Format) || f.find('.') != std::string::npos) {
            UsageError("--format takes png, svg or pdf, not '" + f + "'");
            return false;
        }
    } else if (!output.empty()) {
        if (output == "-") {
            UsageError("-o - needs --format png, svg or pdf");
            return false;
        }
        if (!lmrender::FormatFromPath(output, settings.Format)) {
            UsageError("cannot tell the format of " + output + "; give -o OUT.png, OUT.svg or OUT.pdf, or --format");
            return false;
        }
    }
    if (!ReadSize(options, "--width", settings.Size.Width) || !ReadSize(options, "--height", settings.Size.Height) ||
        !ReadSize(options, "--dpi", settings.Size.Dpi))
        return false;
    if (options.Has("--dpi")) {
        if (settings.Format != lmrender::OutputFormat::Png) {
            UsageError("--dpi applies to PNG only; SVG and PDF are measured in points (use --width or --height)");
            return false;
        }
        if (options.Has("--width") || options.Has("--height")) {
            UsageError("--dpi cannot go with --width or --height");
            return false;
        }
    }
    if (options.Has("--sheet")) {
        unsigned long long sheet = 0;
        if (!ParseCount(options.Get("--sheet"), lm2d::DrawingData::kMaxSheets - 1, sheet)) {
            UsageError("--sheet takes a sheet number counted from 0, not '" + options.Get("--sheet") + "'");
            return false;
        }
        settings.Sheet = static_cast<long>(sheet);
    }
    if (options.Has("--background")) {
        std::string b = options.Get("--background");
        // none leaves Background as it was, so this option does not make ConvertFile replace the
        // drawing's own background; only the transparent flag is passed on with the size.
        if (b == "none") {
            settings.Size.Transparent = true;
        } else if (ParseColour(b, settings.BackgroundColour)) {
            settings.Background = true;
        } else {
            UsageError("--background takes #rrggbb, #rgb, white, black or none, not '" + b + "'");
            return false;
        }
    }
    return true;
}

// progress is called without a test, so it must hold a callable; an empty std::function would
// throw. For PDF the callback gets a page position, which sheets[page] turns into a sheet number:
// with sheets {4}, page 0 is reported as sheet 4.
bool RenderSheets(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets,
                  const ConvertSettings& settings, const std::string& path, std::string& error,
                  const std::function<void(unsigned sheet, size_t done, size_t total)>& progress) {
    if (settings.Format == lmrender::OutputFormat::Pdf) {
        return lmrender::WritePdfFile(
            drawing, sheets, settings.Size, path, error,
            [&](size_t page, size_t done, size_t count) { progress(sheets[page], done, count); });
    }
    if (sheets.size() != 1) {
        error = "one sheet per PNG or SVG file";
        return false;
    }
    unsigned sheet = sheets[0];
    return lmrender::WriteSheetFile(drawing, sheet, settings.Format, settings.Size, path, error,
                                    [&](size_t done, size_t count) { progress(sheet, done, count); });
}

// Works in stages so that cheap refusals come early: check the output, load, choose the sheets,
// check page sizes, prepare the targets, draw, then commit. written may be null; otherwise it
// gathers the names of committed outputs, and after a failed commit it still holds those that
// succeeded before.
int ConvertFile(const Options& options, const ConvertSettings& settings, const std::string& input,
                const std::string& output, bool showProgress, std::vector<std::string>* written) {
    ProgressLine progress(showProgress && !options.Quiet);
    struct stat inputStat {};
    // The input is known by device and inode, so an output that reaches it through another
    // spelling or a link is caught. Standard input, pipes and devices are left out of the test.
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
    // A negative Sheet means all sheets and passes here. The cast goes to long because an unsigned
    // comparison would turn -1 into a huge number and refuse it.
    if (settings.Sheet >= static_cast<long>(total)) {
        PrintFileError(name, "has " + std::to_string(total) + (total == 1 ? " sheet" : " sheets") +
                                 " (counted from 0); there is no sheet " + std::to_string(settings.Sheet));
        return kExitFailed;
    }
    std::vector<unsigned> sheets;
    if (settings.Sheet >= 0) {
        sheets.push_back(static_cast<unsigned>(settings.Sheet));
    } else {
        for (unsigned i = 0; i < total; ++i) sheets.push_back(i);
    }
    bool pdf = settings.Format == lmrender::OutputFormat::Pdf;
    if (output == "-" && !pdf && sheets.size() > 1) {
        PrintFileError(
            name, "has " + std::to_string(total) + " sheets; standard output takes one: give --sheet N, or write PDF");
        return kExitFailed;
    }
    if (!SheetsFit(drawing, sheets, settings, reason)) {
        PrintFileError(name, reason);
        return kExitFailed;
    }
    if (settings.Background) {
        drawing.Background = settings.BackgroundColour;
        drawing.HasBackground = true;
    }

    // One file for a PDF or a single sheet; numbered files otherwise.
    std::vector<std::vector<unsigned>> groups;
    // groups[i] lists the sheets drawn into targets[i], so the two must keep the same order until
    // drawing is over.
    std::vector<std::unique_ptr<OutputTarget>> targets;
    if (pdf || sheets.size() == 1) {
        groups.push_back(sheets);
        targets.push_back(std::move(single));
    } else {
        single->Abandon();
        // The sheets are in ascending order here, so the last one has the most digits: 12 sheets
        // end at 11, and the files run from OUT-00 to OUT-11.
        unsigned width = DigitCount(sheets.back());
        for (unsigned sheet : sheets) {
            std::string path = NumberedPath(output, sheet, width);
            // The earlier check saw only the output name as given; a numbered name can still hit
            // the input, as when the input is called a-1.svg and the output a.svg.
            if (isInput(path)) {
                PrintFileError(path, "is the input file; choose another output");
                return kExitFailed;
            }
            auto target = std::make_unique<OutputTarget>();
            if (!target->Prepare(path, reason)) {
                PrintFileError(path, reason);
                return kExitFailed;
            }
            groups.push_back({sheet});
            targets.push_back(std::move(target));
        }
    }
    auto describe = [&](unsigned sheet, size_t done, size_t count) {
        progress.Report("sheet " + std::to_string(sheet) + ": " + std::to_string(done) + " of " +
                        std::to_string(count) + " primitives drawn");
    };
    // Numbered PNG or SVG files are drawn in parallel; a failure is drawn
    // again on this thread, where errno tells the system's reason.
    if (targets.size() > 1) {
        std::vector<std::string> paths;
        for (auto& target : targets) paths.push_back(target->WritePath());
        std::string error;
        if (!lmrender::WriteSheetFiles(drawing, sheets, settings.Format, settings.Size, paths, error, describe)) {
            size_t failed = 0;
            while (failed + 1 < targets.size() && error.find(paths[failed]) == std::string::npos) ++failed;
            std::swap(groups[0], groups[failed]);
            std::swap(targets[0], targets[failed]);
            groups.resize(1);
            targets.resize(1);
        } else {
            // All sheets are drawn, so the loop below gets nothing to do, while targets stays full
            // for the commits.
            groups.clear();
        }
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        std::string error;
        // Cleared so that a value left by an earlier call is not taken for the reason of this
        // failure.
        errno = 0;
        if (!RenderSheets(drawing, groups[i], settings, targets[i]->WritePath(), error, describe)) {
            // The system's reason when there is one (a full disk), else the renderer's.
            int e = errno;
            // errno may also be set by calls that did not matter, so only codes that point at
            // storage trouble replace the renderer's message. That message can name the path being
            // written, so its prefix is cut and the path swapped for the target's own name.
            if (e == ENOSPC || e == EDQUOT || e == EIO || e == EFBIG || e == EROFS)
                error = std::strerror(e);
            else
                error = Replace(Replace(error, "cannot write " + targets[i]->WritePath() + ": ", ""),
                                targets[i]->WritePath(), targets[i]->Name());
            PrintFileError(targets[i]->Name(), error);
            return kExitFailed;
        }
    }
    // Runs only after the drawing loop has finished, so a sheet that fails there leaves nothing
    // committed.
    for (auto& target : targets) {
        if (!target->Commit(reason)) {
            PrintFileError(target->Name(), reason);
            return kExitFailed;
        }
        if (written) written->push_back(target->Name());
    }
    return kExitDone;
}

// Chooses between a batch into --out-dir and a single conversion. The single form reads Files[0],
// so it relies on Files not being empty. Usage errors found here return before the caches are
// released, as nothing has been drawn by then.
int RunConvert(const Options& options) {
    int status;
    if (options.Has("--out-dir")) {
        if (options.Has("-o")) return UsageError("-o and --out-dir cannot go together");
        if (options.Has("--sheet")) return UsageError("--sheet cannot go with --out-dir");
        ConvertSettings settings;
        if (!ReadConvertSettings(options, std::string(), settings)) return kExitUsage;
        status = RunBatchConvert(options, settings);
    } else {
        if (!options.Has("-o")) return UsageError("give -o OUT.png, OUT.svg, OUT.pdf or -o - with --format");
        if (options.Has("-j") || options.Recursive) return UsageError("-j and --recursive need --out-dir");
        ConvertSettings settings;
        if (!ReadConvertSettings(options, options.Get("-o"), settings)) return kExitUsage;
        status = ConvertFile(options, settings, options.Files[0], options.Get("-o"), true);
    }
    lmrender::ReleaseGlobalCaches();
    return status;
}

}  // namespace lumora
