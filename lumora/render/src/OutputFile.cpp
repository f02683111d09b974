#include "lmrender/OutputFile.h"
#include "ObjectOverlay.h"
#include "lmrender/PngEncoder.h"
#include "util/Threads.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace lmrender {

namespace {

std::string LowerExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool PageFits(const PageLayout& page, OutputFormat format, std::string& error) {
    char text[160];
    if (format == OutputFormat::Png) {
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

// Bytes from cairo to a descriptor. The first failed write is kept: cairo
// does not report every write error of its PDF surface itself. For a PNG
// with a resolution, a pHYs chunk goes in right after the IHDR chunk.
class FdStream {
public:
    FdStream(int fd, double dpi) : Fd(fd) {
        if (dpi > 0 && std::isfinite(dpi)) {
            double perMetre = std::round(dpi / 0.0254);
            PixelsPerMetre = perMetre > 0 && perMetre < 4294967295.0 ? static_cast<uint32_t>(perMetre) : 0;
        }
    }

    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<FdStream*>(closure);
        return self->Put(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }

    int Error() const { return FirstError; }

    // SVG: the root element asks for crisp pixels, so that a viewer draws
    // cell arrays and tiles as the cells they are (as the PNG output does)
    // rather than smoothing a 7 x 5 array into a blur.
    void MarkCrispImages() { SvgHead = true; }
    // SVG: `markup` goes in before the document's end tag (the last bytes
    // are held back until Finish).
    void InsertBeforeSvgEnd(std::string markup) {
        Insert = std::move(markup);
        HoldTail = !Insert.empty();
    }
    // Whatever is still held back goes out (the end of the surface).
    bool Finish() {
        bool ok = true;
        if (SvgHead) {
            SvgHead = false;
            ok = Emit(reinterpret_cast<const unsigned char*>(Held.data()), Held.size());
        }
        if (HoldTail) {
            HoldTail = false;
            size_t at = Tail.rfind("</svg>");
            if (at == std::string::npos) at = Tail.size();
            Tail.insert(at, Insert);
            ok = Raw(reinterpret_cast<const unsigned char*>(Tail.data()), Tail.size()) && ok;
        }
        return ok;
    }

private:
    // Bytes held back while looking for the end of the root's start tag;
    // past this many the document is passed on untouched.
    static constexpr size_t kMaxSvgHead = 4096;
    // Bytes held back at the end of an SVG document: its end tag among them.
    static constexpr size_t kTailKept = 64;
    // PNG signature (8 bytes) and IHDR chunk (4 + 4 + 13 + 4).
    static constexpr uint64_t kHeaderBytes = 33;

    bool Put(const unsigned char* data, size_t length) {
        if (SvgHead) return PutSvgHead(data, length);
        if (PixelsPerMetre && Written < kHeaderBytes && Written + length >= kHeaderBytes) {
            size_t head = static_cast<size_t>(kHeaderBytes - Written);
            if (!Raw(data, head) || !Raw(PhysChunk().data(), 21)) return false;
            PixelsPerMetre = 0;
            data += head;
            length -= head;
        }
        return Emit(data, length);
    }

    // Bytes after the head: all but the last few go out while a tail is held.
    bool Emit(const unsigned char* data, size_t length) {
        if (!HoldTail) return Raw(data, length);
        Tail.append(reinterpret_cast<const char*>(data), length);
        if (Tail.size() <= 2 * kTailKept) return true;
        const size_t out = Tail.size() - kTailKept;
        if (!Raw(reinterpret_cast<const unsigned char*>(Tail.data()), out)) return false;
        Tail.erase(0, out);
        return true;
    }

    bool PutSvgHead(const unsigned char* data, size_t length) {
        Held.append(reinterpret_cast<const char*>(data), length);
        size_t root = Held.find("<svg");
        size_t end = root == std::string::npos ? std::string::npos : Held.find('>', root);
        if (end == std::string::npos && Held.size() < kMaxSvgHead) return true;
        if (end != std::string::npos) {
            if (end > root && Held[end - 1] == '/') --end;
            Held.insert(end, " style=\"image-rendering:crisp-edges;image-rendering:pixelated\"");
        }
        SvgHead = false;
        return Emit(reinterpret_cast<const unsigned char*>(Held.data()), Held.size());
    }

    bool Raw(const unsigned char* data, size_t length) {
        if (FirstError) return false;
        while (length > 0) {
            ssize_t w = ::write(Fd, data, length);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                FirstError = w < 0 ? errno : EIO;
                return false;
            }
            data += w;
            length -= static_cast<size_t>(w);
            Written += static_cast<uint64_t>(w);
        }
        return true;
    }

    std::array<unsigned char, 21> PhysChunk() const {
        std::array<unsigned char, 21> c{};
        auto put32 = [&c](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) c[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
        };
        put32(0, 9);
        c[4] = 'p', c[5] = 'H', c[6] = 'Y', c[7] = 's';
        put32(8, PixelsPerMetre);
        put32(12, PixelsPerMetre);
        c[16] = 1;  // the unit is the metre
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 4; i < 17; ++i) {
            crc ^= c[i];
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        put32(17, ~crc);
        return c;
    }

    int Fd;
    bool SvgHead = false;
    std::string Held;
    bool HoldTail = false;
    std::string Tail;
    std::string Insert;
    int FirstError = 0;
    uint64_t Written = 0;
    uint32_t PixelsPerMetre = 0;
};

// The outcome of a surface: a write error in the system's words, else
// cairo's.
bool Check(cairo_status_t status, const FdStream& stream, std::string& error) {
    if (stream.Error()) {
        error = std::strerror(stream.Error());
        return false;
    }
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = std::string("cannot draw: ") + cairo_status_to_string(status);
    return false;
}

// Draws a sheet onto `cr`: directly, or for a stretched page through a
// recording scaled onto the page (DrawSheet starts from the identity).
void DrawPage(cairo_t* cr, const lm2d::DrawingData& drawing, const lm2d::DrawingSheetData& sheet,
              const PageLayout& page, bool vector, const PrimitiveProgress& progress) {
    if (page.StretchX == 1.0 && page.StretchY == 1.0) {
        DrawSheet(cr, drawing, sheet, page, vector, progress);
        return;
    }
    PageLayout inner = page;
    inner.Width = page.Width / page.StretchX;
    inner.Height = page.Height / page.StretchY;
    inner.StretchX = inner.StretchY = 1.0;
    cairo_rectangle_t bounds = {0, 0, inner.Width, inner.Height};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &bounds);
    cairo_t* rc = cairo_create(recording);
    DrawSheet(rc, drawing, sheet, inner, vector, progress);
    cairo_destroy(rc);
    cairo_save(cr);
    cairo_scale(cr, page.StretchX, page.StretchY);
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(recording);
}

// Opens `path` for the path-taking writers.
int OpenPath(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) error = "cannot write " + path + ": " + std::strerror(errno);
    return fd;
}

bool ClosePath(int fd, bool ok, const std::string& path, std::string& error) {
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok && error.rfind("cannot write ", 0) != 0) error = "cannot write " + path + ": " + error;
    return ok;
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
    r.Vector = format != OutputFormat::Png;
    return LayoutPage(SheetExtent(sheet), sheet.Unit, r);
}

namespace {

bool WriteOneSheet(const lm2d::DrawingData& drawing, const lm2d::DrawingSheetData& sheet, OutputFormat format,
                   const SizeRequest& request, int fd, std::string& error, const PrimitiveProgress& progress) {
    PageLayout page = LayoutSheet(sheet, format, request);
    if (!PageFits(page, format, error)) return false;
    FdStream stream(fd, format == OutputFormat::Png ? request.Dpi : 0.0);
    cairo_surface_t* surface;
    if (format == OutputFormat::Png) {
        bool alpha = page.Transparent || (drawing.HasBackground && drawing.Background.Alpha < 1.0f);
        surface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             static_cast<int>(std::ceil(page.Width)),
                                             static_cast<int>(std::ceil(page.Height)));
    } else {
        stream.MarkCrispImages();
        stream.InsertBeforeSvgEnd(SvgObjectLayer(sheet, page));
        surface = cairo_svg_surface_create_for_stream(FdStream::Write, &stream, page.Width, page.Height);
    }
    cairo_t* cr = cairo_create(surface);
    DrawPage(cr, drawing, sheet, page, format != OutputFormat::Png, progress);
    bool ok = Check(cairo_status(cr), stream, error);
    cairo_destroy(cr);
    if (ok && format == OutputFormat::Png)
        ok = Check(WritePng(surface, DefaultPngEncoding(), FdStream::Write, &stream), stream, error);
    cairo_surface_finish(surface);
    stream.Finish();
    if (ok) ok = Check(cairo_surface_status(surface), stream, error);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

bool WriteSheetFile(const lm2d::DrawingData& drawing, unsigned index, OutputFormat format, const SizeRequest& request,
                    int fd, std::string& error, const PrimitiveProgress& progress) {
    const lm2d::DrawingSheetData* sheet = SheetAt(drawing, index, error);
    if (!sheet) return false;
    if (format == OutputFormat::Pdf) return WritePdfFile(drawing, {index}, request, fd, error);
    return WriteOneSheet(drawing, *sheet, format, request, fd, error, progress);
}

bool WriteSheetFile(const lm2d::DrawingData& drawing, unsigned index, OutputFormat format, const SizeRequest& request,
                    const std::string& path, std::string& error, const PrimitiveProgress& progress) {
    if (!SheetAt(drawing, index, error)) return false;
    int fd = OpenPath(path, error);
    if (fd < 0) return false;
    return ClosePath(fd, WriteSheetFile(drawing, index, format, request, fd, error, progress), path, error);
}

bool WriteSheetDescriptors(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, OutputFormat format,
                           const SizeRequest& request, const std::vector<int>& fds, std::string& error,
                           const std::function<void(unsigned sheet, size_t done, size_t total)>& progress,
                           unsigned workers, size_t* failedIndex) {
    if (fds.size() != sheets.size()) {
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
    unsigned n = lumora::ProcessorCount();
    if (workers) n = std::min(n, workers);
    std::vector<std::string> errors(sheets.size());
    std::vector<char> failed(sheets.size(), 0);
    std::mutex reporting;
    lumora::ParallelFor(sheets.size(), n, [&](size_t i) {
        unsigned sheet = sheets[i];
        PrimitiveProgress perSheet;
        if (progress)
            perSheet = [&, sheet](size_t done, size_t total) {
                std::lock_guard<std::mutex> lock(reporting);
                progress(sheet, done, total);
            };
        if (WriteOneSheet(drawing, *chosen[i], format, request, fds[i], errors[i], perSheet)) return true;
        failed[i] = 1;
        return false;
    });
    for (size_t i = 0; i < sheets.size(); ++i)
        if (failed[i]) {
            error = errors[i];
            if (failedIndex) *failedIndex = i;
            return false;
        }
    return true;
}

bool WriteSheetFiles(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, OutputFormat format,
                     const SizeRequest& request, const std::vector<std::string>& paths, std::string& error,
                     const std::function<void(unsigned sheet, size_t done, size_t total)>& progress, unsigned workers) {
    if (paths.size() != sheets.size()) {
        error = "one path is needed for each sheet";
        return false;
    }
    std::vector<int> fds;
    bool ok = true;
    for (const auto& path : paths) {
        fds.push_back(OpenPath(path, error));
        if (fds.back() < 0) {
            fds.pop_back();
            ok = false;
            break;
        }
    }
    size_t failed = 0;
    if (ok) ok = WriteSheetDescriptors(drawing, sheets, format, request, fds, error, progress, workers, &failed);
    for (size_t i = 0; i < fds.size(); ++i)
        if (::close(fds[i]) != 0 && ok) {
            error = std::strerror(errno);
            failed = i;
            ok = false;
        }
    if (!ok && error.rfind("cannot write ", 0) != 0 && failed < paths.size() && fds.size() == paths.size())
        error = "cannot write " + paths[failed] + ": " + error;
    return ok;
}

bool WritePdfFile(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, const SizeRequest& request,
                  int fd, std::string& error,
                  const std::function<void(size_t page, size_t done, size_t total)>& progress) {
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
    FdStream stream(fd, 0.0);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(FdStream::Write, &stream, pages[0].Width,
                                                                   pages[0].Height);
    cairo_t* cr = cairo_create(surface);
    for (size_t i = 0; i < pages.size() && cairo_status(cr) == CAIRO_STATUS_SUCCESS; ++i) {
        cairo_pdf_surface_set_size(surface, pages[i].Width, pages[i].Height);
        PrimitiveProgress perPage;
        if (progress) perPage = [&progress, i](size_t done, size_t total) { progress(i, done, total); };
        DrawPage(cr, drawing, *chosen[i], pages[i], true, perPage);
        PdfObjectLinks(cr, *chosen[i], pages[i]);
        cairo_show_page(cr);
    }
    bool ok = Check(cairo_status(cr), stream, error);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (ok) ok = Check(cairo_surface_status(surface), stream, error);
    cairo_surface_destroy(surface);
    return ok;
}

bool WritePdfFile(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, const SizeRequest& request,
                  const std::string& path, std::string& error,
                  const std::function<void(size_t page, size_t done, size_t total)>& progress) {
    int fd = OpenPath(path, error);
    if (fd < 0) return false;
    return ClosePath(fd, WritePdfFile(drawing, sheets, request, fd, error, progress), path, error);
}

}  // namespace lmrender
