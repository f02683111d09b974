/*
 * Encodes small images in memory and cuts the PNG ones up the way a tile carries them. EncodeJpeg
 * flattens the pixels into samples and passes them to the shared encoder, while EncodePng drives
 * libpng, whose output reaches a byte vector through the WriteToVector callback. SplitPng then
 * takes such a finished PNG and separates the chunks before the image data from the rest, so that
 * a test can put the first part in the parameters record and the second in the bitstream.
 */
#pragma once
// JPEG and PNG streams made with the libraries themselves, for the tile tests.

#include "RasterTestSupport.h"
#include "support/ImageEncoders.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

namespace rastertest {

// A JPEG of the image (rows of RGB, or grey when `grey`), with a comment and
// an application marker when `markers`.
inline Bytes EncodeJpeg(int width, int height, const std::vector<Rgb>& pixels, bool grey = false,
                        bool markers = false) {
    const int components = grey ? 1 : 3;
    Bytes samples;
    samples.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * components);
    // `pixels` must hold at least width * height entries, row by row. For a grey image only the
    // red member of each is used, as the level.
    for (int i = 0; i < width * height; ++i) {
        const Rgb& p = pixels[static_cast<size_t>(i)];
        samples.push_back(static_cast<uint8_t>(p.R));
        if (!grey) {
            samples.push_back(static_cast<uint8_t>(p.G));
            samples.push_back(static_cast<uint8_t>(p.B));
        }
    }
    return imageenc::EncodeJpeg(width, height, components, samples, 100, false, markers);
}

// The tests fill this by position, as in {type, depth, interlaced, palette}, so the order of the
// members matters.
struct PngSpec {
    int ColourType = PNG_COLOR_TYPE_RGB;
    int BitDepth = 8;
    bool Interlaced = false;
    std::vector<Rgb> Palette;
    int Level = -1;  // zlib level; 0 stores the rows uncompressed
};

// libpng calls this many times for one image; the io pointer is the vector given to
// png_set_write_fn, and each piece is appended to it.
inline void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// A null flush function would make libpng use its default, which treats the io pointer as a FILE.
inline void NoFlush(png_structp) {}

// `samples` holds each row's samples as integers of the bit depth.
inline Bytes EncodePng(const PngSpec& s, int width, int height, const std::vector<std::vector<int>>& samples) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here, and the caller gets an empty stream.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToVector, NoFlush);
    // Turns off libpng's check of the indexes against the palette, so that tests can write indexes
    // the palette does not have.
    png_set_check_for_invalid_index(png, 0);
    if (s.Level >= 0) png_set_compression_level(png, s.Level);
    // Unfiltered rows keep their samples as given behind one filter byte. With Level 0 this makes
    // offsets countable: 8 RGB pixels take 1 + 24 = 25 bytes.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), s.BitDepth, s.ColourType,
                 s.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const Rgb& c : s.Palette)
        palette.push_back({static_cast<png_byte>(c.R), static_cast<png_byte>(c.G), static_cast<png_byte>(c.B)});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    std::vector<std::vector<png_byte>> rows;
    for (const auto& r : samples) {
        // Counts samples, not pixels, and rounds up to whole bytes: four 2-bit samples take (8 +
        // 7) / 8 = 1 byte.
        std::vector<png_byte> row((r.size() * static_cast<size_t>(s.BitDepth) + 7) / 8, 0);
        for (size_t i = 0; i < r.size(); ++i) {
            if (s.BitDepth == 16) {
                row[2 * i] = static_cast<png_byte>(r[i] >> 8);
                row[2 * i + 1] = static_cast<png_byte>(r[i]);
            } else if (s.BitDepth == 8) {
                row[i] = static_cast<png_byte>(r[i]);
            } else {
                size_t bit = i * static_cast<size_t>(s.BitDepth);
                // PNG packs small samples from the high bit down. The 2-bit samples 1, 2, 3, 0 are
                // shifted by 6, 4, 2 and 0 and give 0x6C. A sample too large for the depth would
                // spill into its neighbour.
                row[bit / 8] |= static_cast<png_byte>(r[i] << (8 - s.BitDepth - bit % 8));
            }
        }
        rows.push_back(row);
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // Reads one pointer for each image row, so `samples` needs `height` rows; it also makes the
    // Adam7 passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Chunks before the first IDAT, and the bytes from it to the end.
inline void SplitPng(const Bytes& png, std::vector<Bytes>& head, Bytes& rest) {
    // Skips the 8-byte signature, which goes into neither part. Chunk lengths are taken as they
    // stand, so the input must be a complete PNG.
    size_t at = 8;
    while (at + 8 <= png.size()) {
        size_t n = static_cast<size_t>(png[at]) << 24 | static_cast<size_t>(png[at + 1]) << 16 |
                   static_cast<size_t>(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) break;
        // A chunk is its length, type, data and CRC, hence n + 12: an IHDR of 13 data bytes takes
        // 25, and the next chunk starts at 33.
        head.emplace_back(png.begin() + static_cast<long>(at), png.begin() + static_cast<long>(at + n + 12));
        at += n + 12;
    }
    rest.assign(png.begin() + static_cast<long>(at), png.end());
}

}  // namespace rastertest
