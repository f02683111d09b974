#pragma once
// Thin solid lines drawn straight into the pixels of an image surface.
// cairo's general stroker turns every line into a polygon and scans it at
// 15 sub-rows a pixel; a dense drawing of long thin lines spends nearly all
// its time there. Here each segment costs the pixels it covers: per pixel
// column along the line (row, for steep lines), the part of the line's band
// over each pixel, times the part of the column the segment spans. Coverage
// is laid on as the line is drawn, straight into the pixel, except around
// the ends of each piece: there it is summed over the batch (one polyline,
// or lines of one style drawn together) and laid on once at its end, so a
// polyline's joints are neither darkened nor lightened where its segments
// meet, nor a path's start where it closes. Where a path crosses itself
// away from its joints, each crossing piece is laid on, as two lines
// crossing are. A long line thus costs the pixels it covers, not a second
// pass over them.

#include "dg/Geometry.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace lmrender {

// Lines at most this wide (device pixels) are drawn here.
constexpr double kMaxThinLineWidth = 2.0;

class ThinLineRaster {
public:
    // Null unless `surface` is an image surface of 32-bit pixels.
    static std::unique_ptr<ThinLineRaster> For(cairo_surface_t* surface);

    // Starts a batch of lines `width` pixels wide in `colour`, dashed by
    // `dashes` (pixels, dash and gap by turns; empty: solid).
    void Begin(const dg::Color& colour, double width, const std::vector<double>& dashes);
    // Starts a new path: the dash pattern starts again.
    void StartPath() { DashPosition = 0.0; }
    // A segment of the batch, in device pixels, continuing the path's dash
    // pattern; ends are cut square.
    void Segment(double x0, double y0, double x1, double y1);
    // Lays the batch on the pixels.
    void Finish();
    // Lines are drawn only inside box (left, top, right, bottom, device
    // pixels), pixels on its border in part, as cairo clips; null: the whole
    // image. Not during a batch.
    void SetClip(const double* box);

private:
    ThinLineRaster(cairo_surface_t* surface, unsigned char* data, int stride, int width, int height);
    // Sums coverage into pixel (x, y), to be laid on later.
    void Add(int x, int y, double coverage);
    // Lays coverage on pixel (x, y) at once.
    void Lay(int x, int y, double coverage);
    // The part of pixel (x, y) inside the clip.
    double ClipShare(int x, int y) const;
    void Solid(double x0, double y0, double x1, double y1);
    void LayTouched(size_t k);

    cairo_surface_t* Surface;
    unsigned char* Data;
    int Stride, Width, Height;
    std::vector<uint8_t> Coverage;        // per pixel, 255 is full; zero outside a batch
    std::vector<uint32_t> Touched;        // pixels with summed coverage: y << 16 | x
    uint32_t Colour[4] = {0, 0, 0, 255};  // blue, green, red, alpha as the pixel holds them
    uint32_t Alpha = 255;
    uint32_t ColourRB = 0, ColourGA = 0;  // the colour's channels 0 and 2, 1 and 3 in 16-bit lanes
    double LineWidth = 1.0;
    // Columns this near a piece's end (along its major axis) are summed.
    int Reach = 3;
    bool Drawn = false;            // whether the batch has drawn anything
    std::vector<double> DashEnds;  // where each dash or gap ends along one pattern
    double DashPosition = 0.0;     // along the pattern, where the path has got to
    // The clip (device pixels), the pixels it touches [Outer..) and the
    // pixels wholly inside it [Inner..).
    double Clip[4] = {0, 0, 0, 0};
    int OuterX0 = 0, OuterY0 = 0, OuterX1 = 0, OuterY1 = 0;
    int InnerX0 = 0, InnerY0 = 0, InnerX1 = 0, InnerY1 = 0;
};

}  // namespace lmrender
