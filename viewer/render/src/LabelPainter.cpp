#include "LabelPainter.h"

#include "ArcGeometry.h"
#include "StrokeStyle.h"

#include <algorithm>
#include <cmath>

namespace lmrender {

namespace {

// Below this device height a label is not drawn.
constexpr double kMinDeviceHeight = 0.25;
constexpr double kPi = 3.141592653589793;

}  // namespace

size_t LabelLength(const std::string& text) { return std::min(text.size(), kMaxLabelBytes); }

void DrawLabel(cairo_t* cr, const lm2d::LabelRecord& label, double labelHeight, const dg::Color& colour,
               const PageLayout& page, FontResolver& fonts) {
    if (label.Text.empty() || !Finite(label.Position)) return;
    double height = labelHeight * page.Scale;
    if (!(height >= kMinDeviceHeight) || !std::isfinite(height) || height > 4.0 * page.LongSide()) return;
    double expansion = label.Expansion > 0 && std::isfinite(label.Expansion) ? label.Expansion : 1.0;
    // The expansion factor widens glyphs; an absurd one is left out.
    double factor = 1.0 / expansion;
    if (factor > 100.0 || factor < 0.01) factor = 1.0;
    double angle = std::isfinite(label.Angle) ? label.Angle : 0.0;
    double skew = std::isfinite(label.Skew) && std::fabs(label.Skew) < 89.0 ? label.Skew : 0.0;

    const FontResolver::Face& face = fonts.Get(label.Font.str());
    std::vector<char32_t> chars = LabelCodePoints(label.Text);
    std::string text;
    bool ink = false;
    for (char32_t c : chars) {
        c = Reencode(c, face.Encoding);
        // Control characters keep their cell but draw nothing.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = ' ';
        ink = ink || c != ' ';
        AppendUtf8(text, c);
    }
    if (!ink) return;

    PangoLayout* layout = pango_layout_new(fonts.Context());
    pango_layout_set_font_description(layout, face.Description);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoLayoutLine* line = pango_layout_get_line(layout, 0);
    if (!line) {
        g_object_unref(layout);
        return;
    }
    // Layout units: kReferenceFontSize is the font size; the label is drawn
    // scaled by `size` / kReferenceFontSize, widened by the expansion.
    double size = height / face.CapHeight;
    double scale = size / kReferenceFontSize;
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    double natural = logical.width / double(PANGO_SCALE);
    // The model's width in layout units: characters x height / expansion,
    // unwidened and unscaled.
    double target = static_cast<double>(LabelLength(label.Text)) * kReferenceFontSize * face.CapHeight;
    int clusters = 0;
    for (GSList* r = line->runs; r; r = r->next) {
        PangoGlyphString* glyphs = static_cast<PangoLayoutRun*>(r->data)->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i) clusters += glyphs->glyphs[i].attr.is_cluster_start ? 1 : 0;
    }
    // Glyphs are widened by the expansion factor. A factor below one
    // narrows them only as far as the model's width needs: restricted text
    // gets the factor that fills its box, and narrowing glyphs the width has
    // room for would only spread them apart.
    double widen = factor;
    if (widen < 1.0 && natural > 0.0) widen = std::max(widen, std::min(1.0, target * factor / natural));
    // Measured in widened units from here on.
    target *= factor / widen;
    double start = 0.0;
    if (clusters > 1) {
        // The difference goes evenly between the clusters: the first starts
        // at the position, the last ends at the model's width.
        double gap = (target - natural) / (clusters - 1);
        PangoGlyphInfo* last = nullptr;
        int seen = 0;
        for (GSList* r = line->runs; r; r = r->next) {
            PangoGlyphString* glyphs = static_cast<PangoLayoutRun*>(r->data)->glyphs;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                PangoGlyphInfo& g = glyphs->glyphs[i];
                if (g.attr.is_cluster_start && seen++ > 0 && last)
                    last->geometry.width += static_cast<int>(std::lround(gap * PANGO_SCALE));
                last = &g;
            }
        }
    } else {
        start = (target - natural) / 2.0;  // one character: centred in its cell
    }
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, page.X(label.Position.x), page.Y(label.Position.y));
    // The page's y points down: a counter-clockwise angle turns the other way.
    cairo_rotate(cr, -angle);
    // Skew leans the up direction toward the baseline direction.
    cairo_matrix_t shear;
    cairo_matrix_init(&shear, 1.0, 0.0, -std::tan(skew * kPi / 180.0), 1.0, 0.0, 0.0);
    cairo_transform(cr, &shear);
    cairo_scale(cr, scale * widen, scale);
    SetColour(cr, SafeColour(colour));
    // Run by run, each from where the last ended with the widths changed
    // above (the line's own measurements do not know of them).
    double x = start;
    for (GSList* r = line->runs; r; r = r->next) {
        PangoGlyphItem* run = static_cast<PangoGlyphItem*>(r->data);
        cairo_move_to(cr, x, 0.0);
        pango_cairo_show_glyph_item(cr, text.c_str(), run);
        x += pango_glyph_string_get_width(run->glyphs) / double(PANGO_SCALE);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
    g_object_unref(layout);
}

}  // namespace lmrender
