#pragma once
// JPEG and CCITT T.6 streams made by the image libraries themselves, for the
// tile tests and the fuzz seeds.

#include "TempFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

namespace imageenc {

using Bytes = std::vector<uint8_t>;

// A JPEG of `samples` (rows of width × components bytes, 1 grey or 3 RGB);
// `markers` adds a comment and an application marker.
inline Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples, int quality,
                        bool progressive = false, bool markers = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    if (markers) {
        const char comment[] = "tile made in a test";
        jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(comment), sizeof comment);
        Bytes app(300, 0xA5);
        jpeg_write_marker(&c, JPEG_APP0 + 2, app.data(), static_cast<unsigned>(app.size()));
    }
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
    for (int y = 0; y < height; ++y) {
        JSAMPROW r = const_cast<JSAMPROW>(samples.data() + static_cast<size_t>(y) * stride);
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes result(out, out + size);
    free(out);
    return result;
}

// The raw G4 strip of a bitonal image (true = black) encoded by libtiff.
inline Bytes EncodeT6(const std::vector<std::vector<bool>>& image) {
    if (image.empty()) return {};
    const cgmtest::TempFile file;  // libtiff writes and reads files only
    const char* name = file.Path.c_str();
    uint32_t h = static_cast<uint32_t>(image.size()), w = static_cast<uint32_t>(image[0].size());
    TIFF* out = TIFFOpen(name, "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<unsigned char> row((w + 7) / 8);
    for (uint32_t y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < w; ++x)
            if (image[y][x]) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        TIFFWriteScanline(out, row.data(), y, 0);
    }
    TIFFClose(out);
    TIFF* in = TIFFOpen(name, "r");
    Bytes strip(static_cast<size_t>(TIFFRawStripSize(in, 0)));
    TIFFReadRawStrip(in, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(in);
    return strip;
}

}  // namespace imageenc
