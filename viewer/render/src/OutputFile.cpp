/*
 * Draws sheets with cairo into PNG, SVG or PDF files. A sheet is laid out, its page is checked
 * against the size limits, and only then is a surface made, drawn on and finished. PNG and SVG
 * take one file per sheet and can be written by several threads, while a PDF takes its sheets as
 * pages of one file and is written by one thread. Failures come back as false with a text in
 * error.
 */
#include "lmrender/OutputFile.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

namespace lmrender {

namespace {

std::string LowerExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "out.d/sheet" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool PageFits(const PageLayout& page, OutputFormat format, std::string& error) {
    char text[160];
    if (format == OutputFormat::Png) {
        // The area is limited as well as the sides, since two sides that each pass can still make
        // too large an image.
        if (page.Width > kMaxRasterSide || page.Height > kMaxRasterSide ||
            page.Width * page.Height > kMaxRasterPixels) {
            std::snprintf(text, sizeof text,
                          "the image would be %.0f x %.0f pixels, more than %.0f x %.0f or %.0f million pixels",
                          page.Width, page.Height, kMaxRasterSide, kMaxRasterSide, kMaxRasterPixels / 1048576.0);
            error = text;
            return false;
        }
    } else if (page.Width > kMaxVectorSide || page.Height > kMaxVectorSide) {
        std::snprintf(text, sizeof text, "the page would be %.0f x %.0f points, more than %.0f on a side", page.Width,
                      page.Height, kMaxVectorSide);
        error = text;
        return false;
    }
    return true;
}

// Leaves error alone on success, so that it can be called after each stage without wiping
// anything.
bool Check(cairo_status_t status, const std::string& path, std::string& error) {
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
}

const lm2d::DrawingSheetData* SheetAt(const lm2d::DrawingData& drawing, unsigned index, std::string& error) {
    const lm2d::DrawingSheetData* sheet = drawing.GetDrawingSheet(index);
    if (!sheet) error = "the drawing has no sheet " + std::to_string(index);
    return sheet;
}

}  // namespace

bool FormatFromPath(const std::string& path, OutputFormat& format) {
    std::string ext = LowerExtension(path);
    if (ext == "png")
        format = OutputFormat::Png;
    else if (ext == "svg")
        format = OutputFormat::Svg;
    else if (ext == "pdf")
        format = OutputFormat::Pdf;
    else
        return false;
    return true;
}

PageLayout LayoutSheet(const lm2d::DrawingSheetData& sheet, OutputFormat format, const SizeRequest& request) {
    SizeRequest r = request;
    // Overrides whatever the caller put in Vector: the format alone decides it.
    r.Vector = format != OutputFormat::Png;
    return LayoutPage(SheetExtent(sheet), sheet.Unit, r);
}

namespace {

// Writes one PNG or SVG. Any format but PNG is drawn as SVG here, so the callers must deal with
// PDF before they get this far.
bool WriteOneSheet(const lm2d::DrawingData& drawing, const lm2d::DrawingSheetData& sheet, OutputFormat format,
                   const SizeRequest& request, const std::string& path, std::string& error,
                   const PrimitiveProgress& progress) {
    PageLayout page = LayoutSheet(sheet, format, request);
    if (!PageFits(page, format, error)) return false;
    cairo_surface_t* surface;
    // Sizes are rounded up so that a part pixel at the edge is kept: a width of 100.2 makes 101
    // columns. The alpha channel is there only for transparent pages.
    if (format == OutputFormat::Png)
        surface = cairo_image_surface_create(page.Transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             static_cast<int>(std::ceil(page.Width)),
                                             static_cast<int>(std::ceil(page.Height)));
    else
        surface = cairo_svg_surface_create(path.c_str(), page.Width, page.Height);
    // No test for a failed surface is needed here: cairo hands back an object in an error state,
    // the context takes the error over, and the check after drawing reports it.
    cairo_t* cr = cairo_create(surface);
    DrawSheet(cr, drawing, sheet, page, format != OutputFormat::Png, progress);
    bool ok = Check(cairo_status(cr), path, error);
    cairo_destroy(cr);
    // The image exists only in memory until this call, so a drawing error leaves no PNG behind.
    if (ok && format == OutputFormat::Png) ok = Check(cairo_surface_write_to_png(surface, path.c_str()), path, error);
    // An SVG is completed by finishing its surface. Write errors can appear as late as this, which
    // is why the status is read again afterwards.
    cairo_surface_finish(surface);
    if (ok) ok = Check(cairo_surface_status(surface), path, error);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

bool WriteSheetFile(const lm2d::DrawingData& drawing, unsigned index, OutputFormat format, const SizeRequest& request,
                    const std::string& path, std::string& error, const PrimitiveProgress& progress) {
    const lm2d::DrawingSheetData* sheet = SheetAt(drawing, index, error);
    if (!sheet) return false;
    // A PDF of one sheet is simply a list of one page.
    if (format == OutputFormat::Pdf) return WritePdfFile(drawing, {index}, request, path, error);
    return WriteOneSheet(drawing, *sheet, format, request, path, error, progress);
}

// The affinity mask counts first, because a process may be confined to fewer processors than the
// machine has: bound to 2 of 16, it gets 2. If the mask cannot be read, the library's count is
// used, and its 0 for unknown becomes 1.
unsigned AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

// Writes sheets[i] to paths[i], sharing the sheets out among threads. With more than one worker,
// progress is called from the worker threads, though by one at a time.
bool WriteSheetFiles(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, OutputFormat format,
                     const SizeRequest& request, const std::vector<std::string>& paths, std::string& error,
                     const std::function<void(unsigned sheet, size_t done, size_t total)>& progress, unsigned workers) {
    if (paths.size() != sheets.size()) {
        error = "one path is needed for each sheet";
        return false;
    }
    if (format == OutputFormat::Pdf) {
        error = "a PDF holds all its sheets: write it with WritePdfFile";
        return false;
    }
    // Looking a sheet up is not safe from several threads (the drawing
    // tracks the sheet in use): all are looked up here, before any worker.
    std::vector<const lm2d::DrawingSheetData*> chosen;
    for (unsigned index : sheets) {
        chosen.push_back(SheetAt(drawing, index, error));
        if (!chosen.back()) return false;
    }
    unsigned n = AvailableProcessors();
    // Zero workers means no limit from the caller, and a larger number than the processors has no
    // effect. With 8 processors, a limit of 4 and 3 sheets, 3 threads run.
    if (workers) n = std::min(n, workers);
    n = static_cast<unsigned>(std::min<size_t>(n, sheets.size()));
    std::vector<std::string> errors(sheets.size());
    // Char and not bool: vector<bool> packs its flags into shared words, and threads setting
    // neighbouring ones would race.
    std::vector<char> failed(sheets.size(), 0);
    std::atomic<size_t> next(0);
    std::atomic<bool> stop(false);
    std::mutex reporting;
    auto work = [&]() {
        // The atomic increment gives each index to one worker only. After a failure no worker
        // takes a new sheet, but those already being drawn are carried through.
        for (size_t i; !stop && (i = next++) < sheets.size();) {
            unsigned sheet = sheets[i];
            PrimitiveProgress perSheet;
            if (progress)
                perSheet = [&, sheet](size_t done, size_t total) {
                    std::lock_guard<std::mutex> lock(reporting);
                    progress(sheet, done, total);
                };
            if (!WriteOneSheet(drawing, *chosen[i], format, request, paths[i], errors[i], perSheet)) {
                failed[i] = 1;
                stop = true;
            }
        }
    };
    // One worker needs no thread and runs on the caller's. An empty list also comes here, does
    // nothing and succeeds.
    if (n <= 1) {
        work();
    } else {
        std::vector<std::thread> threads;
        for (unsigned k = 0; k < n; ++k) threads.emplace_back(work);
        // Once all are joined, the errors and flags can be read without a lock.
        for (std::thread& t : threads) t.join();
    }
    for (size_t i = 0; i < sheets.size(); ++i)
        if (failed[i]) {
            // Several workers may have failed before they saw the stop; the failure earliest in
            // the list is reported.
            error = errors[i];
            return false;
        }
    return true;
}

bool WritePdfFile(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, const SizeRequest& request,
                  const std::string& path, std::string& error,
                  const std::function<void(size_t page, size_t done, size_t total)>& progress) {
    // Every sheet is looked up and measured before the surface is made, so a missing sheet or an
    // oversized page fails without touching the output file.
    std::vector<PageLayout> pages;
    std::vector<const lm2d::DrawingSheetData*> chosen;
    for (unsigned index : sheets) {
        const lm2d::DrawingSheetData* sheet = SheetAt(drawing, index, error);
        if (!sheet) return false;
        pages.push_back(LayoutSheet(*sheet, OutputFormat::Pdf, request));
        chosen.push_back(sheet);
        if (!PageFits(pages.back(), OutputFormat::Pdf, error)) return false;
    }
    if (pages.empty()) {
        error = "no sheet to write";
        return false;
    }
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), pages[0].Width, pages[0].Height);
    cairo_t* cr = cairo_create(surface);
    // A cairo error sticks to the context, so the remaining pages are skipped once one has failed.
    for (size_t i = 0; i < pages.size() && cairo_status(cr) == CAIRO_STATUS_SUCCESS; ++i) {
        // The size holds for the current page and must be set before anything is drawn on it; this
        // is how pages of different sizes share a file.
        cairo_pdf_surface_set_size(surface, pages[i].Width, pages[i].Height);
        PrimitiveProgress perPage;
        if (progress) perPage = [&progress, i](size_t done, size_t total) { progress(i, done, total); };
        DrawSheet(cr, drawing, *chosen[i], pages[i], true, perPage);
        cairo_show_page(cr);
    }
    bool ok = Check(cairo_status(cr), path, error);
    cairo_destroy(cr);
    // Finishing writes the end of the PDF, so success is known only from the surface status after
    // it.
    cairo_surface_finish(surface);
    if (ok) ok = Check(cairo_surface_status(surface), path, error);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace lmrender
