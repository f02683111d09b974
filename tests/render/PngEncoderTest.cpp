// PNG files of the encoder read back by cairo: every engine and filter gives
// the same pixels, opaque pictures as RGB, others as RGBA with the alpha
// divided out as cairo's own writer does.

#include "lmrender/PngEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lmrender::PngEncoding;

// Encodes small generated pictures into strings and compares what cairo reads back with a
// reference. Append and Read are cairo stream callbacks over a std::string, so the bytes go to
// memory and back with no file between. Picture supplies the input, cairo's own writer and reader
// give the expected surface, and Pixels flattens both surfaces into vectors for one comparison.
// The last test swaps Append for a callback that fails.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct Reader {
    const std::string* Data;
    size_t At = 0;
};

cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    // At never passes the size, so the subtraction cannot wrap and gives the bytes left. cairo
    // wants exactly length bytes, so a short rest is an error, not a partial read.
    if (r->Data->size() - r->At < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->Data->data() + r->At, length);
    r->At += length;
    return CAIRO_STATUS_SUCCESS;
}

// A picture with flat areas, a gradient, noise and (with alpha) every
// opacity: rows every filter treats differently. 37 pixels wide: no row is a
// multiple of the word size.
cairo_surface_t* Picture(cairo_format_t format) {
    const int w = 37, h = 23;
    cairo_surface_t* s = cairo_image_surface_create(format, w, h);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    uint32_t noise = 12345;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < w; ++x) {
            // Unsigned wrap-around makes this a repeatable generator: every run gets the same
            // picture. Only bits from 16 up are used, as the low ones repeat quickly.
            noise = noise * 1103515245u + 12345u;
            uint32_t a = format == CAIRO_FORMAT_ARGB32 ? (x * 7 + y * 11) % 256 : 255;
            // Every channel stays within 0 to 255 (x * 6 ends at 216, x * 3 + y at 123), so the
            // shifts below never spill into a neighbour.
            uint32_t r = y < 8 ? 200 : x * 6, g = y < 16 ? x * 3 + y : (noise >> 16) & 255, b = 90;
            // Premultiplied, as cairo keeps them.
            row[x] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

std::vector<uint32_t> Pixels(cairo_surface_t* s) {
    std::vector<uint32_t> out;
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                      y * cairo_image_surface_get_stride(s));
        // cairo leaves the top byte of an RGB24 pixel unused; forcing it to 0xff keeps equal
        // pictures from differing there.
        for (int x = 0; x < w; ++x)
            out.push_back(cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? row[x] | 0xff000000u : row[x]);
    }
    return out;
}

TEST(PngEncoder, EveryEncodingReadsBackAsCairosOwnWriterWrites) {
    using E = PngEncoding::Engine;
    using F = PngEncoding::Filter;
    for (cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
        cairo_surface_t* picture = Picture(format);
        std::string reference;
        ASSERT_EQ(cairo_surface_write_to_png_stream(picture, Append, &reference), CAIRO_STATUS_SUCCESS);
        Reader referenceReader{&reference};
        // The target is cairo's round trip, not the picture itself: dividing out 8-bit alpha and
        // multiplying it back can round.
        cairo_surface_t* expected = cairo_image_surface_create_from_png_stream(Read, &referenceReader);
        for (E engine : {E::Libpng, E::Libdeflate}) {
            for (F filter : {F::None, F::Sub, F::Up, F::Paeth, F::Adaptive, F::Quick}) {
                PngEncoding encoding{engine, engine == E::Libpng ? 6 : 12, filter};
                std::string file;
                ASSERT_EQ(lmrender::WritePng(picture, encoding, Append, &file), CAIRO_STATUS_SUCCESS);
                // IHDR's colour type: RGB for an opaque picture, RGBA otherwise.
                ASSERT_GT(file.size(), 26u);
                // 8 signature bytes, 8 of chunk length and type, 4 of width, 4 of height and 1 of
                // bit depth put the colour type at offset 25.
                EXPECT_EQ(file[25], format == CAIRO_FORMAT_RGB24 ? 2 : 6);
                Reader reader{&file};
                cairo_surface_t* back = cairo_image_surface_create_from_png_stream(Read, &reader);
                ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
                EXPECT_EQ(Pixels(back), Pixels(expected))
                    << "format " << format << " engine " << int(engine) << " filter " << int(filter);
                cairo_surface_destroy(back);
            }
        }
        cairo_surface_destroy(expected);
        cairo_surface_destroy(picture);
    }
}

TEST(PngEncoder, AWriteErrorIsTheWritersStatus) {
    cairo_surface_t* picture = Picture(CAIRO_FORMAT_RGB24);
    // Fails on the first call and ignores its closure, so nullptr can be passed below.
    auto fail = [](void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_WRITE_ERROR; };
    for (auto engine : {PngEncoding::Engine::Libpng, PngEncoding::Engine::Libdeflate}) {
        PngEncoding encoding;
        encoding.Deflate = engine;
        EXPECT_EQ(lmrender::WritePng(picture, encoding, fail, nullptr), CAIRO_STATUS_WRITE_ERROR);
    }
    cairo_surface_destroy(picture);
}

}  // namespace
