// Rendering speed on big sheets: a million line segments (as one polyline,
// as separate two-point polylines, as a disjoint polyline, and with the pen
// changing every line so nothing can share a path), 200,000 small filled
// triangles, and 10,000 labels in an outline face and in a Hershey face
// (stroked), each to a 1024-pixel PNG surface.

#include "lm2d/DrawingData.h"
#include "lmrender/SheetRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int kSegments = 1000000;

// A deterministic scatter of points over a 1000 x 1000 drawing.
struct Scatter {
    uint64_t State = 88172645463325252ull;
    double Next() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return static_cast<double>(State % 1000000) / 1000.0;
    }
};

enum class Shape { OnePolyline, TwoPointPolylines, Disjoint, ChangingPen, Triangles, OutlineLabels, HersheyLabels };

constexpr int kLabels = 10000;

lm2d::DrawingDataPtr Make(Shape shape) {
    lm2d::DrawingDataPtr d(new lm2d::DrawingData());
    lm2d::DrawingSheetData* sheet = d->GetDrawingSheet(0, true);
    Scatter r;
    // Short segments, as in a real drawing: a random walk.
    double x = 500, y = 500;
    auto step = [&]() {
        x = std::fabs(std::fmod(x + r.Next() / 50.0 - 10.0, 1000.0));
        y = std::fabs(std::fmod(y + r.Next() / 50.0 - 10.0, 1000.0));
        return dg::DPoint2D(x, y);
    };
    d->CurrentPen = 0;
    switch (shape) {
        case Shape::OnePolyline: {
            lm2d::dvPoint2DList list(kSegments + 1);
            for (int i = 0; i <= kSegments; ++i) list.Add(step());
            sheet->AddPolyline(list, false);
            break;
        }
        case Shape::Disjoint: {
            lm2d::dvPoint2DList list(2 * kSegments);
            for (int i = 0; i < kSegments; ++i) {
                list.Add(step());
                list.Add(step());
            }
            sheet->AddPolyline(list, true);
            break;
        }
        case Shape::TwoPointPolylines:
        case Shape::ChangingPen:
            for (int i = 0; i < kSegments; ++i) {
                lm2d::dvPoint2DList list(2);
                list.Add(step());
                list.Add(step());
                if (shape == Shape::ChangingPen) d->Pens.SetPenIndexColor(0, dg::Color(0, 0, (i & 1) ? 1.0f : 0.0f, 1));
                sheet->AddPolyline(list, false);
            }
            break;
        case Shape::Triangles:
            d->CurrentPen = 2;
            d->Pens.SetPenIndexColor(2, dg::Color(0.2f, 0.4f, 0.8f, 1));
            for (int i = 0; i < kSegments / 5; ++i) {
                dg::DPoint2D a = step();
                dg::DPoint2D pts[] = {a, {a.x + 3, a.y}, {a.x, a.y + 3}};
                sheet->AddPolygon(3, pts);
            }
            break;
        case Shape::OutlineLabels:
        case Shape::HersheyLabels:
            // Axis-label sized text, as plots hold it: 8 units high on the
            // 1000-unit drawing, some turned.
            d->CurrentPen = 3;
            d->FontName = du::Symbol(shape == Shape::HersheyLabels ? "HERSHEY:SIMPLEX_ROMAN" : "Helvetica");
            d->CharacterHeight = 8;
            for (int i = 0; i < kLabels; ++i) {
                d->SetLabel("label " + std::to_string(i));
                d->LabelPosition = step();
                d->TextAngle = (i % 4 == 0) ? 1.5707964f : 0.0f;
                sheet->AddLabel();
            }
            break;
    }
    return d;
}

void Render(benchmark::State& state, Shape shape) {
    lm2d::DrawingDataPtr d = Make(shape);
    const lm2d::DrawingSheetData& sheet = *d->GetDrawingSheet(0, false);
    lmrender::PageLayout page = lmrender::LayoutPage(lmrender::SheetExtent(sheet), 0, lmrender::SizeRequest());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(page.Width),
                                                          static_cast<int>(page.Height));
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        lmrender::DrawSheet(cr, *d, sheet, page, false);
        cairo_surface_flush(surface);
        cairo_destroy(cr);
    }
    state.counters["primitives"] = static_cast<double>(sheet.GetPrimitives().size());
    cairo_surface_destroy(surface);
}

}  // namespace

BENCHMARK_CAPTURE(Render, million_segments_one_polyline, Shape::OnePolyline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, million_two_point_polylines, Shape::TwoPointPolylines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, million_segments_disjoint, Shape::Disjoint)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, million_polylines_pen_changing, Shape::ChangingPen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, triangles_200k, Shape::Triangles)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, labels_10k_outline, Shape::OutlineLabels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, labels_10k_hershey, Shape::HersheyLabels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
