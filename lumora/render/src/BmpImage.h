#pragma once
// Decodes the bitmap blocks that sheets hold: a BMP file image with an
// uncompressed 24-bit picture (rows bottom-up unless the height is negative,
// blue-green-red, padded to four bytes). Never reads outside the block.

#include <cairo.h>

#include <cstddef>

namespace lmrender {

// Pictures larger than this many pixels are refused.
constexpr size_t kMaxBitmapPixels = size_t(1) << 26;

// A new RGB24 image surface, or null when the block is not such a BMP.
cairo_surface_t* DecodeBmp(const unsigned char* block, size_t size);

}  // namespace lmrender
