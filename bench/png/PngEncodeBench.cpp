// PNG encodings compared on real pictures: every PNG file given (lumora's
// renderings of the corpus) is decoded once, then encoded with cairo's own
// writer (libpng, zlib level 6, every filter tried per row: what lumora
// used before) and with each engine, level and row filter of PngEncoder.
// Prints one row per encoding: milliseconds per megapixel, the total size
// against cairo's and the largest such ratio of one picture.
//   png-encode-bench [--runs N] FILE.png...

#include "lmrender/PngEncoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lmrender::PngEncoding;

cairo_status_t Count(void* closure, const unsigned char*, unsigned int length) {
    *static_cast<size_t*>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

struct Variant {
    std::string Name;
    bool Cairo;
    PngEncoding Encoding;
};

const char* FilterName(PngEncoding::Filter f) {
    switch (f) {
        case PngEncoding::Filter::None: return "none";
        case PngEncoding::Filter::Sub: return "sub";
        case PngEncoding::Filter::Up: return "up";
        case PngEncoding::Filter::Paeth: return "paeth";
        case PngEncoding::Filter::Adaptive: return "adaptive";
        case PngEncoding::Filter::Quick: return "quick";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::vector<cairo_surface_t*> images;
    double megapixels = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        cairo_surface_t* s = cairo_image_surface_create_from_png(argv[i]);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            continue;
        }
        megapixels += cairo_image_surface_get_width(s) * double(cairo_image_surface_get_height(s)) / 1e6;
        images.push_back(s);
    }
    if (images.empty()) {
        std::fprintf(stderr, "usage: png-encode-bench [--runs N] FILE.png...\n");
        return 2;
    }
    std::vector<Variant> variants = {{"cairo (libpng 6, all filters)", true, {}}};
    using E = PngEncoding::Engine;
    using F = PngEncoding::Filter;
    for (int level : {3, 6})
        for (F f : {F::None, F::Up, F::Quick, F::Adaptive})
            variants.push_back(
                {"libpng " + std::to_string(level) + ", " + FilterName(f), false, {E::Libpng, level, f}});
    for (int level : {2, 4, 6})
        for (F f : {F::None, F::Up, F::Quick, F::Adaptive})
            variants.push_back(
                {"libdeflate " + std::to_string(level) + ", " + FilterName(f), false, {E::Libdeflate, level, f}});
    PngEncoding chosen = lmrender::DefaultPngEncoding();
    std::printf("%zu pictures, %.1f megapixels; best of %d runs\n", images.size(), megapixels, runs);
    std::printf("%-34s %10s %10s %8s %8s\n", "encoding", "ms/MPixel", "KB", "size", "worst");
    size_t cairoBytes = 0;
    std::vector<size_t> cairoEach(images.size());
    for (const auto& v : variants) {
        double best = 1e30, worst = 0;
        size_t bytes = 0;
        for (int r = 0; r < runs; ++r) {
            bytes = 0;
            auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < images.size(); ++i) {
                size_t before = bytes;
                if (v.Cairo)
                    cairo_surface_write_to_png_stream(images[i], Count, &bytes);
                else
                    lmrender::WritePng(images[i], v.Encoding, Count, &bytes);
                if (v.Cairo) cairoEach[i] = bytes - before;
                worst = std::max(worst, double(bytes - before) / double(cairoEach[i]));
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (v.Cairo) cairoBytes = bytes;
        bool isChosen = !v.Cairo && v.Encoding.Deflate == chosen.Deflate && v.Encoding.Level == chosen.Level &&
                        v.Encoding.Rows == chosen.Rows;
        std::printf("%-34s %10.1f %10.0f %7.0f%% %7.0f%%%s\n", v.Name.c_str(), best * 1000 / megapixels, bytes / 1024.0,
                    100.0 * double(bytes) / double(cairoBytes), 100.0 * worst, isChosen ? "  (lumora)" : "");
    }
    for (auto* s : images) cairo_surface_destroy(s);
    return 0;
}
