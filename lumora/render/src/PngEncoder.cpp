#include "lmrender/PngEncoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <png.h>
#include <vector>

namespace lmrender {

namespace {

// One row of cairo pixels (native-endian 32-bit words) as PNG bytes: RGB, or
// RGBA with the alpha divided out the way cairo's own writer rounds it.
void ConvertRow(const uint32_t* pixels, int width, bool alpha, uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        uint32_t p = pixels[x];
        uint8_t r = static_cast<uint8_t>(p >> 16), g = static_cast<uint8_t>(p >> 8), b = static_cast<uint8_t>(p);
        if (!alpha) {
            *out++ = r;
            *out++ = g;
            *out++ = b;
            continue;
        }
        unsigned a = p >> 24;
        if (a == 0) {
            r = g = b = 0;
        } else if (a != 255) {
            r = static_cast<uint8_t>((r * 255u + a / 2) / a);
            g = static_cast<uint8_t>((g * 255u + a / 2) / a);
            b = static_cast<uint8_t>((b * 255u + a / 2) / a);
        }
        *out++ = r;
        *out++ = g;
        *out++ = b;
        *out++ = static_cast<uint8_t>(a);
    }
}

bool AllOpaque(cairo_surface_t* image) {
    if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) return true;
    const unsigned char* data = cairo_image_surface_get_data(image);
    int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            if ((row[x] >> 24) != 255) return false;
    }
    return true;
}

uint8_t PaethOf(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters `row` (previous row `above`, zeros for the first) into `out`:
// the filter type byte, then the bytes.
void FilterRow(int type, const uint8_t* row, const uint8_t* above, size_t bytes, int bpp, uint8_t* out) {
    out[0] = static_cast<uint8_t>(type);
    uint8_t* o = out + 1;
    switch (type) {
        case 0: std::memcpy(o, row, bytes); break;
        case 1:
            for (size_t i = 0; i < bytes; ++i)
                o[i] = static_cast<uint8_t>(row[i] - (i >= size_t(bpp) ? row[i - bpp] : 0));
            break;
        case 2:
            for (size_t i = 0; i < bytes; ++i) o[i] = static_cast<uint8_t>(row[i] - above[i]);
            break;
        case 3:
            for (size_t i = 0; i < bytes; ++i)
                o[i] = static_cast<uint8_t>(row[i] - ((i >= size_t(bpp) ? row[i - bpp] : 0) + above[i]) / 2);
            break;
        default:
            for (size_t i = 0; i < bytes; ++i) {
                int a = i >= size_t(bpp) ? row[i - bpp] : 0, c = i >= size_t(bpp) ? above[i - bpp] : 0;
                o[i] = static_cast<uint8_t>(row[i] - PaethOf(a, above[i], c));
            }
            break;
    }
}

// The sum of the filtered bytes taken as signed: the usual guess of which
// filter compresses best.
uint64_t Cost(const uint8_t* filtered, size_t bytes) {
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(filtered[i])));
    return sum;
}

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A chunk: length, type, data, CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    PutWord(out, static_cast<uint32_t>(size));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutWord(out, static_cast<uint32_t>(libdeflate_crc32(0, out.data() + start, size + 4)));
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

cairo_status_t WriteWithLibdeflate(cairo_surface_t* image, bool alpha, const PngEncoding& encoding,
                                   cairo_write_func_t write, void* closure) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    int bpp = alpha ? 4 : 3;
    size_t rowBytes = static_cast<size_t>(width) * bpp;
    // Kept from picture to picture: fresh pages cost more than the work.
    thread_local std::vector<uint8_t> filtered, packed, file;
    filtered.resize((rowBytes + 1) * static_cast<size_t>(height));
    std::vector<uint8_t> rows[2] = {std::vector<uint8_t>(rowBytes), std::vector<uint8_t>(rowBytes)};
    std::vector<uint8_t> trial(rowBytes + 1);
    int fixed = encoding.Rows == PngEncoding::Filter::None    ? 0
                : encoding.Rows == PngEncoding::Filter::Sub   ? 1
                : encoding.Rows == PngEncoding::Filter::Up    ? 2
                : encoding.Rows == PngEncoding::Filter::Paeth ? 4
                                                              : -1;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t>& row = rows[y & 1];
        std::vector<uint8_t>& above = rows[(y + 1) & 1];
        if (y == 0) std::fill(above.begin(), above.end(), 0);
        ConvertRow(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride), width, alpha, row.data());
        uint8_t* out = filtered.data() + static_cast<size_t>(y) * (rowBytes + 1);
        if (fixed >= 0) {
            FilterRow(fixed, row.data(), above.data(), rowBytes, bpp, out);
            continue;
        }
        // Each trial is filtered into the row's place or beside it; the
        // better one stays in place.
        uint64_t best = UINT64_MAX;
        static const int kAll[] = {0, 1, 2, 3, 4}, kQuick[] = {0, 1, 2};
        bool quick = encoding.Rows == PngEncoding::Filter::Quick;
        for (int type : quick ? std::vector<int>(kQuick, kQuick + 3) : std::vector<int>(kAll, kAll + 5)) {
            uint8_t* target = best == UINT64_MAX ? out : trial.data();
            FilterRow(type, row.data(), above.data(), rowBytes, bpp, target);
            uint64_t cost = Cost(target + 1, rowBytes);
            if (cost < best) {
                if (target != out) std::memcpy(out, target, rowBytes + 1);
                best = cost;
            }
        }
    }
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor;
    thread_local int compressorLevel = -1;
    if (!compressor || compressorLevel != encoding.Level) {
        compressor.reset(libdeflate_alloc_compressor(encoding.Level));
        compressorLevel = encoding.Level;
        if (!compressor) return CAIRO_STATUS_NO_MEMORY;
    }
    file.clear();
    size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered.size());
    file.reserve(bound + 64);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    file.insert(file.end(), kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    PutWord(header, static_cast<uint32_t>(width));
    PutWord(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    PutChunk(file, "IHDR", header.data(), header.size());
    if (packed.size() < bound) packed.resize(bound);
    size_t size = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), packed.data(), bound);
    if (size == 0) return CAIRO_STATUS_NO_MEMORY;
    PutChunk(file, "IDAT", packed.data(), size);
    PutChunk(file, "IEND", nullptr, 0);
    return write(closure, file.data(), static_cast<unsigned>(file.size()));
}

struct LibpngTarget {
    cairo_write_func_t Write;
    void* Closure;
    cairo_status_t Status = CAIRO_STATUS_SUCCESS;
};

void LibpngWrite(png_structp png, png_bytep data, size_t size) {
    auto* target = static_cast<LibpngTarget*>(png_get_io_ptr(png));
    if (target->Status == CAIRO_STATUS_SUCCESS)
        target->Status = target->Write(target->Closure, data, static_cast<unsigned>(size));
    if (target->Status != CAIRO_STATUS_SUCCESS) png_error(png, "write error");
}

void LibpngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void LibpngWarning(png_structp, png_const_charp) {}

cairo_status_t WriteWithLibpng(cairo_surface_t* image, bool alpha, const PngEncoding& encoding,
                               cairo_write_func_t write, void* closure) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    LibpngTarget target{write, closure};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, LibpngError, LibpngWarning);
    if (!png) return CAIRO_STATUS_NO_MEMORY;
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (!info) {
        status = CAIRO_STATUS_NO_MEMORY;
    } else if (setjmp(png_jmpbuf(png))) {
        status = target.Status != CAIRO_STATUS_SUCCESS ? target.Status : CAIRO_STATUS_NO_MEMORY;
    } else {
        png_set_write_fn(png, &target, LibpngWrite, nullptr);
        png_set_compression_level(png, encoding.Level);
        int filters = encoding.Rows == PngEncoding::Filter::None    ? PNG_FILTER_NONE
                      : encoding.Rows == PngEncoding::Filter::Sub   ? PNG_FILTER_SUB
                      : encoding.Rows == PngEncoding::Filter::Up    ? PNG_FILTER_UP
                      : encoding.Rows == PngEncoding::Filter::Paeth ? PNG_FILTER_PAETH
                      : encoding.Rows == PngEncoding::Filter::Quick ? PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP
                                                                    : PNG_ALL_FILTERS;
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            ConvertRow(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride), width, alpha,
                       row.data());
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return status;
}

}  // namespace

PngEncoding DefaultPngEncoding() { return PngEncoding(); }

cairo_status_t WritePng(cairo_surface_t* image, const PngEncoding& encoding, cairo_write_func_t write, void* closure) {
    cairo_surface_flush(image);
    cairo_format_t format = cairo_image_surface_get_format(image);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return CAIRO_STATUS_INVALID_FORMAT;
    if (cairo_image_surface_get_width(image) <= 0 || cairo_image_surface_get_height(image) <= 0)
        return CAIRO_STATUS_INVALID_SIZE;
    bool alpha = !AllOpaque(image);
    size_t filtered = (static_cast<size_t>(cairo_image_surface_get_width(image)) * (alpha ? 4 : 3) + 1) *
                      static_cast<size_t>(cairo_image_surface_get_height(image));
    if (encoding.Deflate == PngEncoding::Engine::Libdeflate && filtered <= kWholeBufferBytes)
        return WriteWithLibdeflate(image, alpha, encoding, write, closure);
    PngEncoding streamed = encoding;
    if (encoding.Deflate == PngEncoding::Engine::Libdeflate) streamed.Level = std::min(encoding.Level, 9);
    return WriteWithLibpng(image, alpha, streamed, write, closure);
}

}  // namespace lmrender
