#include "ThinLines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace lmrender {

namespace {

uint32_t Byte(float v) { return static_cast<uint32_t>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); }

// Lays colour (channels 0 and 2, 1 and 3 in 16-bit lanes) at `a` of 255
// on the pixel at p: channel by channel (c * a + d * (255 - a) + 127) / 255,
// two channels a word. No lane exceeds 65407, and (t + 1 + (t >> 8)) >> 8
// is t / 255 below 65280.
inline void LayOn(unsigned char* p, uint32_t a, uint32_t colourRB, uint32_t colourGA) {
    uint32_t pixel;
    std::memcpy(&pixel, p, 4);
    const uint32_t keep = 255 - a;
    uint32_t rb = colourRB * a + (pixel & 0x00FF00FFu) * keep + 0x007F007Fu;
    uint32_t ga = colourGA * a + ((pixel >> 8) & 0x00FF00FFu) * keep + 0x007F007Fu;
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ga = ((ga + 0x00010001u + ((ga >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    const uint32_t out = rb | ga << 8;
    std::memcpy(p, &out, 4);
}

// Asks for the cache line at `address` (never read: any address will do).
inline void Prefetch(uintptr_t address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(reinterpret_cast<const void*>(address), 1);
#else
    (void)address;
#endif
}

}  // namespace

std::unique_ptr<ThinLineRaster> ThinLineRaster::For(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return nullptr;
    unsigned char* data = cairo_image_surface_get_data(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    if (!data || w <= 0 || h <= 0 || stride < 4 * w) return nullptr;
    return std::unique_ptr<ThinLineRaster>(new ThinLineRaster(surface, data, stride, w, h));
}

ThinLineRaster::ThinLineRaster(cairo_surface_t* surface, unsigned char* data, int stride, int width, int height)
    : Surface(surface), Data(data), Stride(stride), Width(width), Height(height) {
    SetClip(nullptr);
}

void ThinLineRaster::SetClip(const double* box) {
    const double whole[4] = {0.0, 0.0, static_cast<double>(Width), static_cast<double>(Height)};
    if (!box) box = whole;
    Clip[0] = std::max(box[0], 0.0);
    Clip[1] = std::max(box[1], 0.0);
    Clip[2] = std::min(box[2], static_cast<double>(Width));
    Clip[3] = std::min(box[3], static_cast<double>(Height));
    if (!(Clip[0] < Clip[2]) || !(Clip[1] < Clip[3])) {
        // Nothing inside: no pixel is touched.
        Clip[2] = Clip[0];
        Clip[3] = Clip[1];
    }
    OuterX0 = static_cast<int>(std::floor(Clip[0]));
    OuterY0 = static_cast<int>(std::floor(Clip[1]));
    OuterX1 = static_cast<int>(std::ceil(Clip[2]));
    OuterY1 = static_cast<int>(std::ceil(Clip[3]));
    InnerX0 = static_cast<int>(std::ceil(Clip[0]));
    InnerY0 = static_cast<int>(std::ceil(Clip[1]));
    InnerX1 = static_cast<int>(std::floor(Clip[2]));
    InnerY1 = static_cast<int>(std::floor(Clip[3]));
}

double ThinLineRaster::ClipShare(int x, int y) const {
    double w = std::min(x + 1.0, Clip[2]) - std::max(static_cast<double>(x), Clip[0]);
    double h = std::min(y + 1.0, Clip[3]) - std::max(static_cast<double>(y), Clip[1]);
    return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

void ThinLineRaster::Begin(const dg::Color& colour, double width, const std::vector<double>& dashes) {
    DashEnds.clear();
    double end = 0.0;
    for (double d : dashes) DashEnds.push_back(end += std::max(0.0, d));
    // A pattern shorter than this is solid to the eye, and would only cost.
    if (!(end > 0.01) || !std::isfinite(end)) DashEnds.clear();
    DashPosition = 0.0;
    // Pixels are laid on from the first piece on.
    cairo_surface_flush(Surface);
    if (Coverage.empty()) Coverage.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
    Colour[0] = Byte(colour.Blue);
    Colour[1] = Byte(colour.Green);
    Colour[2] = Byte(colour.Red);
    Colour[3] = 255;
    Alpha = Byte(colour.Alpha);
    LineWidth = width > 0 && std::isfinite(width) ? width : 1.0;
    ColourRB = Colour[0] | Colour[2] << 16;
    ColourGA = Colour[1] | Colour[3] << 16;
    // Two pieces at an angle share pixels this far from their joint along
    // either's major axis (a sharper angle than about 30 degrees shares
    // more: those pixels are laid on by each, as at a crossing).
    Reach = static_cast<int>(std::ceil(2.0 * std::min(LineWidth, kMaxThinLineWidth))) + 2;
}

void ThinLineRaster::Lay(int x, int y, double coverage) {
    if (x < InnerX0 || x >= InnerX1 || y < InnerY0 || y >= InnerY1) {
        if (x < OuterX0 || x >= OuterX1 || y < OuterY0 || y >= OuterY1) return;
        coverage *= ClipShare(x, y);
    }
    uint32_t add = std::min<uint32_t>(255, static_cast<uint32_t>(coverage * 255.0 + 0.5));
    uint32_t a = (add * Alpha + 127) / 255;
    if (a)
        LayOn(Data + static_cast<size_t>(y) * static_cast<size_t>(Stride) + static_cast<size_t>(x) * 4, a, ColourRB,
              ColourGA);
}

void ThinLineRaster::LayTouched(size_t k) {
    const uint32_t xy = Touched[k];
    const size_t x = xy & 0xFFFFu, y = xy >> 16;
    uint8_t& c = Coverage[y * static_cast<size_t>(Width) + x];
    uint32_t a = (c * Alpha + 127) / 255;
    c = 0;
    if (a) LayOn(Data + y * static_cast<size_t>(Stride) + x * 4, a, ColourRB, ColourGA);
}

void ThinLineRaster::Add(int x, int y, double coverage) {
    if (x < InnerX0 || x >= InnerX1 || y < InnerY0 || y >= InnerY1) {
        if (x < OuterX0 || x >= OuterX1 || y < OuterY0 || y >= OuterY1) return;
        coverage *= ClipShare(x, y);
    }
    uint32_t add = static_cast<uint32_t>(coverage * 255.0 + 0.5);
    if (!add) return;
    size_t at = static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x);
    uint32_t v = Coverage[at];
    if (!v) Touched.push_back(static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x));
    Coverage[at] = static_cast<uint8_t>(std::min<uint32_t>(255, v + add));
}

void ThinLineRaster::Segment(double x0, double y0, double x1, double y1) {
    if (DashEnds.empty()) {
        Solid(x0, y0, x1, y1);
        return;
    }
    double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    if (!(length > 0.0) || !std::isfinite(length)) return;
    const double total = DashEnds.back();
    const double start = DashPosition;
    DashPosition = std::fmod(start + length, total);
    // Only the part that can touch the clip is walked: t0 to t1 of the
    // segment within the clip grown by a line width on every side.
    double t0 = 0.0, t1 = 1.0, grow = LineWidth + 1.0;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x0 - Clip[0] + grow, Clip[2] + grow - x0, y0 - Clip[1] + grow, Clip[3] + grow - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return;
            continue;
        }
        double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (!(t0 < t1)) return;
    double s = t0 * length, end = t1 * length;
    double position = std::fmod(start + s, total);
    size_t k = 0;
    while (k < DashEnds.size() && DashEnds[k] <= position) ++k;
    if (k == DashEnds.size()) {
        k = 0;
        position = 0.0;
    }
    // Each turn ends a dash or gap or the segment; pieces shorter than this
    // count as ends, so rounding cannot stall the walk.
    const double kTiny = 1e-9;
    while (end - s > kTiny) {
        double step = std::min(DashEnds[k] - position, end - s);
        if (k % 2 == 0 && step > kTiny)
            Solid(x0 + dx * (s / length), y0 + dy * (s / length), x0 + dx * ((s + step) / length),
                  y0 + dy * ((s + step) / length));
        if (step > 0.0) {
            s += step;
            position += step;
        }
        if (DashEnds[k] - position <= kTiny && ++k == DashEnds.size()) {
            k = 0;
            position = 0.0;
        }
    }
}

void ThinLineRaster::Solid(double x0, double y0, double x1, double y1) {
    double dx = x1 - x0, dy = y1 - y0;
    if (!(std::fabs(dx) + std::fabs(dy) > 1e-9) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    // Walk the major axis; for a steep line x and y swap roles.
    bool steep = std::fabs(dy) > std::fabs(dx);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
        std::swap(dx, dy);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dx = -dx;
        dy = -dy;
    }
    double m = dy / dx;
    // Half the line's thickness measured across the major axis.
    double half = 0.5 * LineWidth * std::sqrt(1.0 + m * m);
    // Pixels outside the clip take nothing: walk only those it touches.
    double majorLo = steep ? OuterY0 : OuterX0, majorHi = steep ? OuterY1 : OuterX1;
    double minorLo = steep ? OuterX0 : OuterY0, minorHi = steep ? OuterX1 : OuterY1;
    double lo = std::max(x0, majorLo), hi = std::min(x1, majorHi);
    // Only where the band can touch the clip across the minor axis.
    double below = minorLo - half - 1.0, above = minorHi + half + 1.0;
    if (m == 0.0) {
        if (y0 < below || y0 > above) return;
    } else {
        double a = x0 + (below - y0) / m, b = x0 + (above - y0) / m;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    if (!(lo < hi)) return;
    int last = static_cast<int>(minorHi) - 1;
    // Columns this near either end are summed (another piece may meet them
    // at a joint); the others are laid on at once.
    const double nearLo = std::floor(x0) + Reach, nearHi = std::floor(x1) - Reach;
    const size_t majorStep = steep ? static_cast<size_t>(Stride) : 4,
                 minorStep = steep ? 4 : static_cast<size_t>(Stride);
    const int innerMajor0 = steep ? InnerY0 : InnerX0, innerMajor1 = steep ? InnerY1 : InnerX1;
    const int innerMinor0 = steep ? InnerX0 : InnerY0, innerMinor1 = steep ? InnerX1 : InnerY1;
    Drawn = true;
    for (int i = static_cast<int>(std::floor(lo)); i < hi; ++i) {
        double l = std::max(lo, static_cast<double>(i)), r = std::min(hi, i + 1.0);
        double part = r - l;
        if (!(part > 0.0)) continue;
        double yc = y0 + m * ((l + r) * 0.5 - x0);
        double top = yc - half, bottom = yc + half;
        int j0 = static_cast<int>(std::max(minorLo, std::floor(top)));
        int j1 = static_cast<int>(std::min(static_cast<double>(last), std::floor(bottom)));
        const bool direct = i > nearLo && i < nearHi;
        if (direct && i >= innerMajor0 && i < innerMajor1 && j0 >= innerMinor0 && j1 < innerMinor1) {
            // Wholly inside the clip: straight into the pixels.
            unsigned char* p = Data + static_cast<size_t>(i) * majorStep + static_cast<size_t>(j0) * minorStep;
            // The pixels a few columns on: a steep line meets a new row of
            // the image, far from the last, at every column.
            Prefetch(reinterpret_cast<uintptr_t>(p) + 8 * majorStep);
            for (int j = j0; j <= j1; ++j, p += minorStep) {
                double cover = (std::min(bottom, j + 1.0) - std::max(top, static_cast<double>(j))) * part;
                uint32_t add = std::min<uint32_t>(255, static_cast<uint32_t>(cover * 255.0 + 0.5));
                uint32_t a = Alpha == 255 ? add : (add * Alpha + 127) / 255;
                if (a) LayOn(p, a, ColourRB, ColourGA);
            }
            continue;
        }
        for (int j = j0; j <= j1; ++j) {
            double cover = (std::min(bottom, j + 1.0) - std::max(top, static_cast<double>(j))) * part;
            int x = steep ? j : i, y = steep ? i : j;
            if (direct)
                Lay(x, y, cover);
            else
                Add(x, y, cover);
        }
    }
}

void ThinLineRaster::Finish() {
    for (size_t k = 0; k < Touched.size(); ++k) LayTouched(k);
    Touched.clear();
    if (Drawn) cairo_surface_mark_dirty(Surface);
    Drawn = false;
}

}  // namespace lmrender
