#include "LabelPainter.h"

#include "ArcGeometry.h"
#include "StrokeStyle.h"

#include <cmath>

namespace lmrender {

namespace {

// A label longer than this is cut: nobody reads it, and it bounds the work.
constexpr size_t kMaxCharacters = 4096;
// Below this device height a label is not drawn.
constexpr double kMinDeviceHeight = 0.25;
constexpr double kPi = 3.141592653589793;

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not valid.
size_t Utf8Length(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = Utf8Length(s, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

}  // namespace

std::vector<std::string> LabelCharacters(const std::string& text) {
    std::vector<std::string> out;
    if (ValidUtf8(text)) {
        for (size_t i = 0; i < text.size() && out.size() < kMaxCharacters;) {
            size_t n = Utf8Length(text, i);
            out.push_back(text.substr(i, n));
            i += n;
        }
    } else {
        for (size_t i = 0; i < text.size() && out.size() < kMaxCharacters; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                out.push_back(std::string(1, static_cast<char>(c)));
            } else {
                char two[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
                out.push_back(std::string(two, 2));
            }
        }
    }
    return out;
}

void DrawLabel(cairo_t* cr, const lm2d::LabelRecord& label, double labelHeight, const dg::Color& colour,
               const PageLayout& page, FontResolver& fonts) {
    if (label.Text.empty() || !Finite(label.Position)) return;
    double height = labelHeight * page.Scale;
    if (!(height >= kMinDeviceHeight) || !std::isfinite(height) || height > 4.0 * page.LongSide()) return;
    double expansion = label.Expansion > 0 && std::isfinite(label.Expansion) ? label.Expansion : 1.0;
    double cell = height / expansion;
    if (!std::isfinite(cell) || cell > 4.0 * page.LongSide()) return;
    double angle = std::isfinite(label.Angle) ? label.Angle : 0.0;
    double skew = std::isfinite(label.Skew) && std::fabs(label.Skew) < 89.0 ? label.Skew : 0.0;

    const FontResolver::Face& face = fonts.Get(label.Font.str());
    std::vector<std::string> chars = LabelCharacters(label.Text);

    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, page.X(label.Position.x), page.Y(label.Position.y));
    // The page's y points down: a counter-clockwise angle turns the other way.
    cairo_rotate(cr, -angle);
    // Skew leans the up direction toward the baseline direction.
    cairo_matrix_t shear;
    cairo_matrix_init(&shear, 1.0, 0.0, -std::tan(skew * kPi / 180.0), 1.0, 0.0, 0.0);
    cairo_transform(cr, &shear);
    // Glyphs as wide as their cells ask: a narrow expansion squeezes them.
    double squeeze = 1.0 / expansion;
    if (squeeze > 100.0 || squeeze < 0.01) squeeze = 1.0;
    cairo_scale(cr, squeeze, 1.0);
    cairo_set_font_face(cr, face.FontFace);
    cairo_set_font_size(cr, height / face.CapHeight);
    SetColour(cr, SafeColour(colour));
    for (size_t i = 0; i < chars.size(); ++i) {
        unsigned char first = static_cast<unsigned char>(chars[i][0]);
        if (first < 0x20 || first == 0x7F || chars[i] == " ") continue;
        cairo_text_extents_t ext;
        cairo_text_extents(cr, chars[i].c_str(), &ext);
        double centre = (static_cast<double>(i) + 0.5) * cell / squeeze;
        cairo_move_to(cr, centre - ext.x_advance / 2.0, 0.0);
        cairo_show_text(cr, chars[i].c_str());
    }
    cairo_restore(cr);
    cairo_new_path(cr);
}

}  // namespace lmrender
