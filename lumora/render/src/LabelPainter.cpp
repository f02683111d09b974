#include "LabelPainter.h"

#include "ArcGeometry.h"
#include "StrokeStyle.h"
#include "ThinLines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lmrender {

namespace {

// Below this device height a label is not drawn.
constexpr double kMinDeviceHeight = 0.25;
constexpr double kPi = 3.141592653589793;
// Expansion factors and spacings beyond these are taken as mistakes.
constexpr double kMinExpansion = 0.01, kMaxExpansion = 100.0;
constexpr double kMinSpacing = -1.0, kMaxSpacing = 100.0;
// Continuous alignment beyond this many text extents away is taken as this.
constexpr double kMaxContinuous = 10.0;

double Continuous(float v) { return std::min(std::max(static_cast<double>(v), -kMaxContinuous), kMaxContinuous); }

using lm2d::TextLayout;

double Units(int pango) { return pango / double(PANGO_SCALE); }

// Widens the glyph before every cluster but the first by `gap` (layout
// units): the characters move apart, each keeps its shape. Returns the
// number of gaps made.
int SpreadClusters(PangoLayoutLine* line, double gap) {
    int clusters = 0;
    PangoGlyphInfo* last = nullptr;
    const int add = static_cast<int>(std::lround(gap * PANGO_SCALE));
    for (GSList* r = line->runs; r; r = r->next) {
        PangoGlyphString* glyphs = static_cast<PangoLayoutRun*>(r->data)->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            PangoGlyphInfo& g = glyphs->glyphs[i];
            if (g.attr.is_cluster_start && clusters++ > 0 && last && add != 0) last->geometry.width += add;
            last = &g;
        }
    }
    return clusters > 0 ? clusters - 1 : 0;
}

}  // namespace

LabelLayout::LabelLayout(const lm2d::LabelRecord& label, double height, FontResolver& fonts) {
    if (!Lay(label, height, fonts)) Release();
}

LabelLayout::~LabelLayout() { Release(); }

void LabelLayout::Release() {
    for (Piece& p : Pieces)
        if (p.Layout) g_object_unref(p.Layout);
    Pieces.clear();
}

LabelLayout::Piece LabelLayout::ShapeStrokes(const std::u32string& text, double gap, double& advance, double& inkLeft,
                                             double& inkRight, double& inkTop, double& inkBottom) const {
    Piece piece;
    advance = inkLeft = inkRight = inkTop = inkBottom = 0.0;
    bool ink = false;
    double x = 0.0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i) x += gap;
        const HersheyGlyph* g = Hershey->Glyph(text[i]);
        if (!g) continue;  // not met: Lay strokes only text the face holds
        if (!g->Strokes.empty()) {
            piece.Glyphs.emplace_back(g, x);
            // The slant moves the top and bottom of the glyph sideways.
            const double lean = HersheySlant;
            const double left = x + g->InkLeft + std::min(lean * g->InkBottom, lean * g->InkTop);
            const double right = x + g->InkRight + std::max(lean * g->InkBottom, lean * g->InkTop);
            // Pango's sense: below the baseline is positive.
            const double top = -g->InkTop, bottom = -g->InkBottom;
            if (!ink) {
                inkLeft = left;
                inkRight = right;
                inkTop = top;
                inkBottom = bottom;
                ink = true;
            }
            inkLeft = std::min(inkLeft, left);
            inkRight = std::max(inkRight, right);
            inkTop = std::min(inkTop, top);
            inkBottom = std::max(inkBottom, bottom);
        }
        x += g->Advance;
    }
    advance = x;
    return piece;
}

LabelLayout::Piece LabelLayout::Shape(const std::string& text, double gap, FontResolver& fonts,
                                      const FontResolver::Face& face, double& advance, double& inkLeft,
                                      double& inkRight, double& inkTop, double& inkBottom) {
    Piece piece;
    piece.Layout = pango_layout_new(fonts.Context());
    pango_layout_set_font_description(piece.Layout, face.Description);
    pango_layout_set_single_paragraph_mode(piece.Layout, TRUE);
    pango_layout_set_text(piece.Layout, text.c_str(), static_cast<int>(text.size()));
    advance = inkLeft = inkRight = inkTop = inkBottom = 0.0;
    PangoLayoutLine* line = pango_layout_get_line(piece.Layout, 0);
    if (!line) return piece;
    PangoRectangle ink, logical;
    pango_layout_line_get_extents(line, &ink, &logical);
    const double spread = SpreadClusters(line, gap) * gap;
    advance = Units(logical.width) + spread;
    if (ink.width > 0 && ink.height > 0) {
        // The last glyph moved by every gap; the line's own measures do not
        // know of them.
        inkLeft = Units(ink.x);
        inkRight = Units(ink.x + ink.width) + spread;
        inkTop = Units(ink.y);  // below the baseline is positive, as pango measures
        inkBottom = Units(ink.y + ink.height);
    }
    return piece;
}

bool LabelLayout::Lay(const lm2d::LabelRecord& label, double height, FontResolver& fonts) {
    if (label.Text.empty()) return false;
    const TextLayout& t = label.Layout;
    const bool anchored = Finite(t.Reference);
    Origin = anchored ? t.Reference : label.Position;
    if (!Finite(Origin) || !(height > 0) || !std::isfinite(height)) return false;

    const FontResolver::Face& face = fonts.Get(label.Font.str());
    // A stroked face sets the label when it holds every character (control
    // characters count as spaces); its label units are the face's own.
    const std::vector<char32_t> codes = LabelCodePoints(label.Text);
    Hershey = face.Hershey;
    HersheySlant = face.Slant;
    for (char32_t c : codes)
        if (Hershey && !(c < 0x20 || (c >= 0x7F && c < 0xA0)) && !Hershey->Glyph(c)) Hershey = nullptr;
    const double cap = Hershey ? kHersheyCapHeight : face.CapHeight * kReferenceFontSize;
    const double ascent = Hershey ? kHersheyAscent : face.Ascent * kReferenceFontSize;
    const double descent = Hershey ? kHersheyDescent : face.Descent * kReferenceFontSize;
    Unit = height / cap;
    if (!(Unit > 0) || !std::isfinite(Unit)) return false;

    double expansion = anchored ? t.ExpansionFactor : 1.0 / label.Expansion;
    if (!(expansion >= kMinExpansion && expansion <= kMaxExpansion)) expansion = 1.0;
    double spacing = anchored && std::isfinite(t.CharacterSpacing) ? t.CharacterSpacing : 0.0;
    spacing = std::min(std::max(spacing, kMinSpacing), kMaxSpacing);
    const double angle = std::isfinite(label.Angle) ? label.Angle : 0.0;
    const double skew = std::isfinite(label.Skew) && std::fabs(label.Skew) < 89.0 ? label.Skew : 0.0;
    Cos = std::cos(angle);
    Sin = std::sin(angle);
    Shear = std::tan(skew * kPi / 180.0);
    GlyphX = expansion;
    GlyphY = 1.0;

    // The characters, re-encoded for the face; control characters keep their
    // place but draw nothing.
    // A stroked face reads the bytes as they are (its Greek sets put their
    // letters on the Latin ones themselves).
    std::vector<std::string> chars;
    std::u32string strokedText;
    bool ink = false;
    for (char32_t c : codes) {
        if (!Hershey) c = Reencode(c, face.Encoding);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = ' ';
        ink = ink || c != ' ';
        strokedText += c;
        chars.emplace_back();
        AppendUtf8(chars.back(), c);
    }
    if (!ink) return false;
    // One character, shaped in the face this label is set in.
    size_t next = 0;
    auto shapeOne = [&](double g, double& a, double& l0, double& r0, double& t0, double& b0) {
        const size_t i = next++;
        return Hershey ? ShapeStrokes(strokedText.substr(i, 1), g, a, l0, r0, t0, b0)
                       : Shape(chars[i], g, fonts, face, a, l0, r0, t0, b0);
    };

    const int path = anchored && t.TextPath <= TextLayout::PathDown ? int(t.TextPath) : int(TextLayout::PathRight);
    const bool vertical = path == TextLayout::PathUp || path == TextLayout::PathDown;
    const double gap = spacing * cap;  // between neighbouring characters, label units
    const double inf = std::numeric_limits<double>::infinity();
    InkMinX = InkMinY = inf;
    InkMaxX = InkMaxY = -inf;
    auto addInk = [&](const Piece& p, double l, double r, double top, double bottom) {
        if (r <= l) return;
        InkMinX = std::min(InkMinX, p.X + l * GlyphX);
        InkMaxX = std::max(InkMaxX, p.X + r * GlyphX);
        InkMinY = std::min(InkMinY, p.Y - bottom);
        InkMaxY = std::max(InkMaxY, p.Y - top);
    };

    // The text extent: [minX, maxX] along the baseline; the top, cap, base
    // and bottom lines across it.
    double minX = 0.0, maxX = 0.0;
    double advance, l, r, top, bottom;
    if (path == TextLayout::PathRight) {
        std::string text;
        for (const std::string& c : chars) text += c;
        Piece p = Hershey ? ShapeStrokes(strokedText, gap / GlyphX, advance, l, r, top, bottom)
                          : Shape(text, gap / GlyphX, fonts, face, advance, l, r, top, bottom);
        Pieces.push_back(p);
        addInk(p, l, r, top, bottom);
        maxX = advance * GlyphX;
    } else if (path == TextLayout::PathLeft) {
        // The first character on the right, the others leftwards.
        double x = 0.0;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i) x -= gap;
            Piece p = shapeOne(0.0, advance, l, r, top, bottom);
            x -= advance * GlyphX;
            p.X = x;
            Pieces.push_back(p);
            addInk(p, l, r, top, bottom);
        }
        minX = x;
    } else {
        // A column of characters centred on x = 0, one line height apart.
        const double step = (ascent + descent + gap) * (path == TextLayout::PathUp ? 1.0 : -1.0);
        double widest = 0.0;
        for (size_t i = 0; i < chars.size(); ++i) {
            Piece p = shapeOne(0.0, advance, l, r, top, bottom);
            p.X = -advance * GlyphX / 2.0;
            p.Y = step * static_cast<double>(i);
            Pieces.push_back(p);
            addInk(p, l, r, top, bottom);
            widest = std::max(widest, advance * GlyphX);
        }
        minX = -widest / 2.0;
        maxX = widest / 2.0;
    }
    if (!(InkMaxX > InkMinX)) return false;
    // The lines across: the first and last characters of a column bound it.
    const double far = vertical ? Pieces.back().Y : 0.0;
    const double highest = std::max(0.0, far), lowest = std::min(0.0, far);
    double topLine = highest + ascent, capLine = highest + cap, baseLine = lowest, bottomLine = lowest - descent;

    if (anchored && t.RestrictedType != TextLayout::None) {
        // Shrunk to the box, never stretched: the width against the extent
        // along the baseline, the height against base to cap (or bottom to
        // top for the types that box the whole character).
        const bool whole = t.RestrictedType == TextLayout::BoxedAll || t.RestrictedType == TextLayout::IsotropicAll;
        const bool isotropic = t.RestrictedType == TextLayout::IsotropicCap ||
                               t.RestrictedType == TextLayout::IsotropicAll;
        const double boxW = t.RestrictedWidth / Unit, boxH = t.RestrictedHeight / Unit;
        const double w = maxX - minX, h = whole ? topLine - bottomLine : capLine - baseLine;
        double sx = boxW > 0 && std::isfinite(boxW) && w > boxW ? boxW / w : 1.0;
        double sy = boxH > 0 && std::isfinite(boxH) && h > boxH ? boxH / h : 1.0;
        if (isotropic) sx = sy = std::min(sx, sy);
        GlyphX *= sx;
        GlyphY *= sy;
        for (Piece& p : Pieces) {
            p.X *= sx;
            p.Y *= sy;
        }
        minX *= sx;
        maxX *= sx;
        InkMinX *= sx;
        InkMaxX *= sx;
        topLine *= sy;
        capLine *= sy;
        baseLine *= sy;
        bottomLine *= sy;
        InkMinY *= sy;
        InkMaxY *= sy;
    }

    // The point the alignment names goes to the reference point.
    int horizontal = anchored ? int(t.HorizontalAlignment) : int(TextLayout::HNormal);
    if (horizontal == TextLayout::HNormal)
        horizontal = path == TextLayout::PathRight  ? TextLayout::HLeft
                     : path == TextLayout::PathLeft ? TextLayout::HRight
                                                    : TextLayout::HCentre;
    double ax = minX;
    if (horizontal == TextLayout::HCentre)
        ax = (minX + maxX) / 2.0;
    else if (horizontal == TextLayout::HRight)
        ax = maxX;
    else if (horizontal == TextLayout::HContinuous && std::isfinite(t.ContinuousHorizontal))
        ax = minX + (maxX - minX) * Continuous(t.ContinuousHorizontal);
    int valign = anchored ? int(t.VerticalAlignment) : int(TextLayout::VNormal);
    if (valign == TextLayout::VNormal) valign = path == TextLayout::PathDown ? TextLayout::VTop : TextLayout::VBase;
    double ay = baseLine;
    switch (valign) {
        case TextLayout::VTop: ay = topLine; break;
        case TextLayout::VCap: ay = capLine; break;
        case TextLayout::VHalf: ay = (baseLine + capLine) / 2.0; break;
        case TextLayout::VBottom: ay = bottomLine; break;
        case TextLayout::VContinuous:
            if (std::isfinite(t.ContinuousVertical))
                ay = bottomLine + (topLine - bottomLine) * Continuous(t.ContinuousVertical);
            break;
        default: break;
    }
    for (Piece& p : Pieces) {
        p.X -= ax;
        p.Y -= ay;
    }
    InkMinX -= ax;
    InkMaxX -= ax;
    InkMinY -= ay;
    InkMaxY -= ay;
    return std::isfinite(InkMinX) && std::isfinite(InkMaxX) && std::isfinite(InkMinY) && std::isfinite(InkMaxY);
}

dg::DPoint2D LabelLayout::ToDrawing(double x, double y) const {
    const double sx = x + Shear * y;
    return {Origin.x + Unit * (Cos * sx - Sin * y), Origin.y + Unit * (Sin * sx + Cos * y)};
}

void LabelLayout::ExtendBox(dg::DBox2D& box) const {
    if (Empty()) return;
    for (const dg::DPoint2D& corner : {ToDrawing(InkMinX, InkMinY), ToDrawing(InkMaxX, InkMinY),
                                       ToDrawing(InkMinX, InkMaxY), ToDrawing(InkMaxX, InkMaxY)})
        if (Finite(corner)) box.Extend(corner);
}

bool LabelLayout::InkCorners(dg::DPoint2D corners[4]) const {
    if (Empty()) return false;
    corners[0] = ToDrawing(InkMinX, InkMinY);
    corners[1] = ToDrawing(InkMaxX, InkMinY);
    corners[2] = ToDrawing(InkMaxX, InkMaxY);
    corners[3] = ToDrawing(InkMinX, InkMaxY);
    for (int i = 0; i < 4; ++i)
        if (!Finite(corners[i])) return false;
    return true;
}

void LabelLayout::Draw(cairo_t* cr, const dg::Color& colour, const PageLayout& page, double strokeWidth) const {
    if (Empty()) return;
    const double k = Unit * page.Scale;
    if (!(k > 0) || !std::isfinite(k)) return;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, page.X(Origin.x), page.Y(Origin.y));
    cairo_scale(cr, k, -k);  // label units, y up
    cairo_matrix_t turn, lean;
    cairo_matrix_init(&turn, Cos, Sin, -Sin, Cos, 0.0, 0.0);
    cairo_transform(cr, &turn);
    // Skew leans the up direction toward the baseline direction.
    cairo_matrix_init(&lean, 1.0, 0.0, Shear, 1.0, 0.0, 0.0);
    cairo_transform(cr, &lean);
    SetColour(cr, SafeColour(colour));
    if (Hershey) {
        // The path in label units, stroked on the page in device units.
        for (const Piece& p : Pieces)
            for (const auto& [glyph, offset] : p.Glyphs)
                for (const auto& stroke : glyph->Strokes) {
                    bool first = true;
                    for (const auto& [gx, gy] : stroke) {
                        const double x = p.X + (offset + gx + HersheySlant * gy) * GlyphX, y = p.Y + gy * GlyphY;
                        if (first)
                            cairo_move_to(cr, x, y);
                        else
                            cairo_line_to(cr, x, y);
                        first = false;
                    }
                }
        cairo_restore(cr);
        SetColour(cr, SafeColour(colour));
        const double width = strokeWidth > 0 && std::isfinite(strokeWidth) ? strokeWidth : 1.0;
        cairo_set_line_width(cr, width);
        // A plotter pen's round ends and corners show only on wide pens, and
        // cost the stroker much more than plain ones.
        const bool round = width > kMaxThinLineWidth;
        cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_BEVEL);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        cairo_stroke(cr);
        return;
    }
    for (const Piece& p : Pieces) {
        PangoLayoutLine* line = pango_layout_get_line(p.Layout, 0);
        if (!line) continue;
        cairo_save(cr);
        cairo_translate(cr, p.X, p.Y);
        cairo_scale(cr, GlyphX, -GlyphY);  // back to pango's y down
        // Run by run, each from where the last ended with the widths the
        // spacing changed.
        const char* text = pango_layout_get_text(p.Layout);
        double x = 0.0;
        for (GSList* r = line->runs; r; r = r->next) {
            PangoGlyphItem* run = static_cast<PangoGlyphItem*>(r->data);
            cairo_move_to(cr, x, 0.0);
            pango_cairo_show_glyph_item(cr, text, run);
            x += Units(pango_glyph_string_get_width(run->glyphs));
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
}

template <class Emit>
void LabelLayout::ForEachStrokePoint(const PageLayout& page, Emit emit) const {
    for (const Piece& p : Pieces)
        for (const auto& [glyph, offset] : p.Glyphs)
            for (const auto& stroke : glyph->Strokes) {
                bool first = true;
                for (const auto& [gx, gy] : stroke) {
                    const dg::DPoint2D d = ToDrawing(p.X + (offset + gx + HersheySlant * gy) * GlyphX,
                                                     p.Y + gy * GlyphY);
                    emit(page.X(d.x), page.Y(d.y), first);
                    first = false;
                }
            }
}

void LabelLayout::DrawThin(ThinLineRaster& thin, const dg::Color& colour, const PageLayout& page,
                           double strokeWidth) const {
    if (Empty() || !Hershey) return;
    thin.Begin(SafeColour(colour), strokeWidth, {});
    double lastX = 0.0, lastY = 0.0;
    ForEachStrokePoint(page, [&](double x, double y, bool first) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (first)
            thin.StartPath();
        else
            thin.Segment(lastX, lastY, x, y);
        lastX = x;
        lastY = y;
    });
    thin.Finish();
}

void DrawLabel(cairo_t* cr, const lm2d::LabelRecord& label, double labelHeight, const dg::Color& colour,
               const PageLayout& page, FontResolver& fonts, double strokeWidth, ThinLineRaster* thin) {
    const double height = labelHeight * page.Scale;
    if (!(height >= kMinDeviceHeight) || !std::isfinite(height) || height > 4.0 * page.LongSide()) return;
    LabelLayout layout(label, labelHeight, fonts);
    // Thin strokes go straight into the pixels, as thin lines do.
    if (layout.Stroked() && thin && strokeWidth <= kMaxThinLineWidth)
        layout.DrawThin(*thin, colour, page, strokeWidth);
    else
        layout.Draw(cr, colour, page, strokeWidth);
}

}  // namespace lmrender
