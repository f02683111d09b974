#pragma once
// PNG files from cairo image surfaces, with the deflate engine, level and
// row filter chosen (cairo's own writer uses libpng at zlib's default level
// with every filter tried per row, the slowest choice for drawings).

#include <cairo.h>
#include <cstddef>

namespace lmrender {

struct PngEncoding {
    enum class Engine { Libpng, Libdeflate };
    // PNG row filters; Adaptive picks per row the filter whose bytes sum
    // least (libpng: every filter tried); Quick does so among None, Sub and
    // Up, the cheap ones (libdeflate only; libpng tries those three).
    enum class Filter { None, Sub, Up, Paeth, Adaptive, Quick };
    Engine Deflate = Engine::Libdeflate;
    int Level = 6;
    Filter Rows = Filter::Quick;
};

// The encoding lumora writes PNG files with: chosen by the PNG encoding
// benchmark (bench/png) on the shared corpus.
PngEncoding DefaultPngEncoding();

// Writes `image` (CAIRO_FORMAT_ARGB32 or RGB24) as a PNG file through
// `write`: RGB when every pixel is opaque, RGBA (not premultiplied) otherwise.
// Images whose filtered rows pass kWholeBufferBytes go through libpng, which
// streams.
cairo_status_t WritePng(cairo_surface_t* image, const PngEncoding& encoding, cairo_write_func_t write, void* closure);

constexpr size_t kWholeBufferBytes = size_t(256) << 20;

}  // namespace lmrender
