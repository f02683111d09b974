#include "BmpImage.h"

#include <cstdint>
#include <cstring>

namespace lmrender {

namespace {

uint32_t U32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

}  // namespace

cairo_surface_t* DecodeBmp(const unsigned char* block, size_t size) {
    if (!block || size < kFileHeader + kInfoHeader || block[0] != 'B' || block[1] != 'M') return nullptr;
    uint32_t dataOffset = U32(block + 10);
    uint32_t infoSize = U32(block + 14);
    int32_t width = static_cast<int32_t>(U32(block + 18));
    int32_t height = static_cast<int32_t>(U32(block + 22));
    uint16_t bits = U16(block + 28);
    uint32_t compression = U32(block + 30);
    if (infoSize < kInfoHeader || bits != 24 || compression != 0) return nullptr;
    bool topDown = height < 0;
    int64_t rows = topDown ? -int64_t(height) : int64_t(height);
    if (width <= 0 || rows <= 0 || width > 32767 || rows > 32767) return nullptr;
    if (uint64_t(width) * uint64_t(rows) > kMaxBitmapPixels) return nullptr;
    uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    if (dataOffset < kFileHeader + kInfoHeader || dataOffset > size) return nullptr;
    // The last row needs only its pixels, not its padding.
    uint64_t needed = stride * uint64_t(rows - 1) + uint64_t(width) * 3;
    if (needed > size - dataOffset) return nullptr;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, static_cast<int>(rows));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    int outStride = cairo_image_surface_get_stride(surface);
    for (int64_t y = 0; y < rows; ++y) {
        int64_t sourceRow = topDown ? y : rows - 1 - y;
        const unsigned char* in = block + dataOffset + stride * uint64_t(sourceRow);
        uint32_t* out = reinterpret_cast<uint32_t*>(pixels + y * outStride);
        for (int32_t x = 0; x < width; ++x, in += 3)
            out[x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | uint32_t(in[0]);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace lmrender
