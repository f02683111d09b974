#include "Hatch.h"

#include <cmath>

namespace lmrender {

namespace {

enum Direction { kHorizontal = 1, kVertical = 2, kRising = 4, kFalling = 8 };

int Directions(int fillStyle) {
    switch (fillStyle) {
        case 2: return kRising;
        case 3: return kFalling;
        case 4: return kHorizontal;
        case 5: return kVertical;
        case 6: return kHorizontal | kVertical;
        case 7: return kRising | kFalling;
        default: return 0;
    }
}

}  // namespace

bool IsHatch(int fillStyle) { return Directions(fillStyle) != 0; }

void HatchCurrentPath(cairo_t* cr, int fillStyle, const StrokeStyle& line, double spacing) {
    int dirs = Directions(fillStyle);
    if (!dirs || !(spacing > 0)) return;
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_path_t* area = cairo_copy_path(cr);
    cairo_new_path(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (x2 > x1 && y2 > y1) {
        // Lines of the grid k * spacing that cross the clip box.
        if (dirs & kHorizontal)
            for (double k = std::floor(y1 / spacing); k * spacing <= y2; ++k) {
                cairo_move_to(cr, x1, k * spacing);
                cairo_line_to(cr, x2, k * spacing);
            }
        if (dirs & kVertical)
            for (double k = std::floor(x1 / spacing); k * spacing <= x2; ++k) {
                cairo_move_to(cr, k * spacing, y1);
                cairo_line_to(cr, k * spacing, y2);
            }
        // Diagonals 45 degrees apart by `spacing`: x + y = c (rising on the
        // page, whose y points down) and x - y = c.
        double step = spacing * std::sqrt(2.0);
        if (dirs & kRising)
            for (double k = std::floor((x1 + y1) / step); k * step <= x2 + y2; ++k) {
                double c = k * step;
                cairo_move_to(cr, c - y1, y1);
                cairo_line_to(cr, c - y2, y2);
            }
        if (dirs & kFalling)
            for (double k = std::floor((x1 - y2) / step); k * step <= x2 - y1; ++k) {
                double c = k * step;
                cairo_move_to(cr, c + y1, y1);
                cairo_line_to(cr, c + y2, y2);
            }
        ApplyStroke(cr, line);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    cairo_append_path(cr, area);
    cairo_path_destroy(area);
}

}  // namespace lmrender
