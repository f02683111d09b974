#include "lmrender/SheetRenderer.h"

#include "ArcGeometry.h"
#include "BmpImage.h"
#include "FontResolver.h"
#include "Hatch.h"
#include "LabelPainter.h"
#include "ObjectOverlay.h"
#include "SheetAccess.h"
#include "StrokeStyle.h"
#include "ThinLines.h"
#include "lmrender/RenderStyle.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lmrender {

namespace {

constexpr int kLinePen = 0;
constexpr int kEdgePen = 1;
constexpr int kFillPen = 2;
constexpr int kTextPen = 3;
constexpr int kMarkerPen = 4;
constexpr int kSolidFill = 0;
constexpr int kHollowFill = 1;
constexpr int kScaledWidth = 1;
// Progress is reported after about this many primitives and points.
constexpr uint64_t kProgressStep = 1 << 18;

// Whether device space is the target's pixels, all of them: no clip, no
// device offset or scale.
bool Unclipped(cairo_t* cr) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    if (sx != 1 || sy != 1 || ox != 0 || oy != 0) return false;
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return x1 <= 0 && y1 <= 0 && x2 >= cairo_image_surface_get_width(target) &&
           y2 >= cairo_image_surface_get_height(target);
}

// A closed (or closable) area: the shape of a polygon, circle or closed arc.
struct Area {
    PointSpan Points;
    const dg::DCircle2D* Circle = nullptr;
    const dg::DCircularArc2D* CircularArc = nullptr;
    const dg::DEllipticalArc2D* EllipticalArc = nullptr;
    int Style = lm2d::ARC_PIE;  // closure of arcs
    // A region: Points holds its contours one after the other.
    const std::vector<uint32_t>* Contours = nullptr;
};

class Painter {
public:
    Painter(cairo_t* cr, const lm2d::DrawingData& drawing, const lm2d::DrawingSheetData& sheet, const PageLayout& page,
            bool vector)
        : Cr(cr), Drawing(drawing), Sheet(sheet), Page(page), Strokes(drawing.LineStyles, page, vector),
          Vector(vector) {
        HatchSpacing = std::max(kMinHatchSpacing, page.LongSide() * kHatchSpacingFraction);
        // Thin lines go straight into the pixels of an image surface (the
        // caller's transformation is the identity: DrawSheet makes it so).
        if (!vector && Unclipped(cr)) Thin = ThinLineRaster::For(cairo_get_target(cr));
    }

    void Paint(const PrimitiveProgress& progress) {
        const auto& prims = Sheet.GetPrimitives();
        const auto& states = Drawing.GetStates();
        static const lm2d::DrawState kDefaultState;
        // Work is counted in points as well as primitives: one polyline can
        // hold a million of them.
        uint64_t work = 0, reported = 0;
        // The marks of hidden layers are not drawn.
        const std::vector<char> hidden = HiddenPrimitives(Sheet);
        for (size_t i = 0; i < prims.size(); ++i) {
            if (!hidden.empty() && hidden[i]) continue;
            const lm2d::Primitive& p = prims[i];
            const lm2d::DrawState& s = p.State < states.size() ? states[p.State] : kDefaultState;
            if (p.State != ClipState) UseClip(p.State, s);
            Draw(p, s);
            work += 1 + p.Count;
            if (progress && work - reported >= kProgressStep) {
                reported = work;
                progress(i + 1, prims.size());
            }
        }
        Flush();
        if (Clipped) cairo_restore(Cr);
        Clipped = false;
        if (progress) progress(prims.size(), prims.size());
    }

private:
    // --- clipping ---
    // The state's clip rectangle on the page (left, top, right, bottom);
    // false when the state clips nothing that is on the page.
    bool DeviceClip(const lm2d::DrawState& s, double box[4]) const {
        if (!s.Clip) return false;
        const double* r = s.ClipRectangle;
        // Not a rectangle at all (a broken model): nothing to clip by.
        if (std::isnan(r[0] + r[1] + r[2] + r[3])) return false;
        double x0 = Page.X(std::min(r[0], r[2])), x1 = Page.X(std::max(r[0], r[2]));
        double y0 = Page.Y(std::max(r[1], r[3])), y1 = Page.Y(std::min(r[1], r[3]));
        if (std::isnan(x0 + x1 + y0 + y1)) return false;
        // cairo takes no infinite rectangle; a little beyond the page is as good.
        auto clamp = [](double v, double hi) { return std::min(std::max(v, -1.0), hi + 1.0); };
        box[0] = clamp(x0, Page.Width);
        box[1] = clamp(y0, Page.Height);
        box[2] = clamp(x1, Page.Width);
        box[3] = clamp(y1, Page.Height);
        return !(box[0] <= 0.0 && box[1] <= 0.0 && box[2] >= Page.Width && box[3] >= Page.Height);
    }
    // Makes the clip of state `index` the one in force. The caller's own
    // clip stays under it: ours is pushed with cairo_save.
    void UseClip(uint32_t index, const lm2d::DrawState& s) {
        ClipState = index;
        double box[4];
        bool on = DeviceClip(s, box);
        if (on == Clipped && (!on || std::equal(box, box + 4, ClipBox))) return;
        Flush();
        if (Clipped) cairo_restore(Cr);
        Clipped = on;
        if (Thin) Thin->SetClip(on ? box : nullptr);
        if (!on) return;
        std::copy(box, box + 4, ClipBox);
        cairo_save(Cr);
        cairo_new_path(Cr);
        cairo_rectangle(Cr, box[0], box[1], box[2] - box[0], box[3] - box[1]);
        cairo_clip(Cr);
    }

    // --- device coordinates ---
    bool MoveTo(const dg::DPoint2D& p) {
        if (!Finite(p)) return false;
        cairo_move_to(Cr, Page.X(p.x), Page.Y(p.y));
        return true;
    }
    bool LineTo(const dg::DPoint2D& p) {
        if (!Finite(p)) return false;
        cairo_line_to(Cr, Page.X(p.x), Page.Y(p.y));
        return true;
    }
    // A run of points as one open path; unusable points break it. A long run
    // is stroked in pieces of kMaxBatchSegments segments, the dashes
    // continuing across the cut: cairo's time for one path grows faster than
    // its length. Points closer than kMinStep device units (on both axes) to
    // the last point drawn are passed over, the last of them still ending
    // the run: a dense plot of millions of points then costs what its
    // picture holds, and no point is off by more than that step.
    void AppendPolyline(const dg::DPoint2D* pts, size_t n) {
        const double minStep = Vector ? kMinVectorStep : kMinRasterStep;
        bool open = false, skipped = false;
        double px = 0, py = 0, sx = 0, sy = 0, length = 0;
        const bool thin = Pending == Batch::Thin;
        auto lineTo = [&](double x, double y) {
            if (thin) {
                Thin->Segment(px, py, x, y);
                px = x;
                py = y;
                return;
            }
            if (Pending == Batch::Stroke && PendingSegments >= kMaxBatchSegments) {
                StrokeStyle same = PendingStroke;
                Flush();
                Pending = Batch::Stroke;
                PendingStroke = same;
                PendingDashOffset = length;
                cairo_move_to(Cr, px, py);
            }
            cairo_line_to(Cr, x, y);
            length += std::hypot(x - px, y - py);
            ++PendingSegments;
            px = x;
            py = y;
        };
        for (size_t i = 0; i < n; ++i) {
            if (!Finite(pts[i])) {
                if (skipped) lineTo(sx, sy);
                open = skipped = false;
                continue;
            }
            double x = Page.X(pts[i].x), y = Page.Y(pts[i].y);
            if (!open) {
                if (thin)
                    Thin->StartPath();
                else
                    cairo_move_to(Cr, x, y);
                open = true;
                skipped = false;
                length = 0;
                px = x;
                py = y;
            } else if (std::fabs(x - px) < minStep && std::fabs(y - py) < minStep) {
                sx = x;
                sy = y;
                skipped = true;
            } else {
                lineTo(x, y);
                skipped = false;
            }
        }
        if (skipped) lineTo(sx, sy);
    }
    // A counter-clockwise (drawing) arc of signed sweep; continues the current
    // path with a line to its start when there is one.
    void AppendCircularArc(const dg::DPoint2D& c, double r, double start, double sweep) {
        double R = r * Page.Scale;
        if (!Finite(c) || !(R > 0) || !std::isfinite(R) || !std::isfinite(start) || !std::isfinite(sweep)) return;
        double x = Page.X(c.x), y = Page.Y(c.y);
        // The page's y points down, so angles turn the other way.
        if (sweep >= 0)
            cairo_arc_negative(Cr, x, y, R, -start, -start - sweep);
        else
            cairo_arc(Cr, x, y, R, -start, -start - sweep);
    }
    void AppendEllipticalArc(const dg::DEllipticalArc2D& e, double start, double sweep) {
        if (!Finite(e.Center) || !std::isfinite(start) || !std::isfinite(sweep)) return;
        double s = Page.Scale;
        double ax = e.Axis1.x * s, ay = -e.Axis1.y * s, bx = e.Axis2.x * s, by = -e.Axis2.y * s;
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
        double det = ax * by - bx * ay;
        double norm = std::hypot(ax, ay) * std::hypot(bx, by);
        if (std::fabs(det) > 1e-9 * norm && norm > 1e-12) {
            // Exact curves: the unit circle mapped by the ellipse's axes.
            cairo_matrix_t saved, m;
            cairo_get_matrix(Cr, &saved);
            cairo_matrix_init(&m, ax, ay, bx, by, Page.X(e.Center.x), Page.Y(e.Center.y));
            cairo_transform(Cr, &m);
            cairo_arc(Cr, 0.0, 0.0, 1.0, start, start + sweep);
            cairo_set_matrix(Cr, &saved);
            return;
        }
        // Flat (a segment or a point): follow the parameter in steps.
        const int steps = 64;
        for (int k = 0; k <= steps; ++k) {
            dg::DPoint2D p = e.PointAt(start + sweep * k / steps);
            if (!cairo_has_current_point(Cr))
                MoveTo(p);
            else
                LineTo(p);
        }
    }

    // --- strokes ---
    // Lines take the line pen with the line type and width, whatever pen
    // was current when they were recorded: the readers leave it as the last
    // area or label set it. Two pens are deliberate: a line recorded with
    // the edge pen is the visible edge of an area (edge type and width), and
    // one recorded with the marker pen is part of a marker, drawn solid in
    // the marker colour.
    StrokeStyle LineStroke(const lm2d::DrawState& s) const {
        if (s.CurrentPen == kMarkerPen) return Strokes.Make(s.Pens[kMarkerPen], kScaledWidth, -1);
        if (s.CurrentPen == kEdgePen) return EdgeStroke(s);
        return Strokes.Make(s.Pens[kLinePen], s.LineWidthUnit, s.LineType,
                            LineEnds{s.LineCap, s.LineDashCap, s.LineJoin, s.MitreLimit});
    }
    const StrokeStyle& LineStrokeOf(const lm2d::Primitive& p, const lm2d::DrawState& s) {
        if (p.State != CachedState) {
            CachedLineStroke = LineStroke(s);
            CachedState = p.State;
        }
        return CachedLineStroke;
    }
    StrokeStyle EdgeStroke(const lm2d::DrawState& s) const {
        return Strokes.Make(s.Pens[kEdgePen], s.EdgeWidthUnit, s.EdgeType,
                            LineEnds{s.EdgeCap, s.EdgeDashCap, s.EdgeJoin, s.MitreLimit});
    }

    // Starts (or continues) a batch of line paths drawn with `stroke`.
    // Consecutive opaque strokes of one style share a path: with full
    // opacity, drawing them together looks the same as one by one. Straight
    // thin lines on a raster page with butt ends and mitred corners are
    // drawn by ThinLineRaster.
    bool BeginStroke(const StrokeStyle& stroke, bool straight = false) {
        if (!stroke.Visible) return false;
        if (straight && Thin && stroke.Width <= kMaxThinLineWidth && stroke.PlainEnds()) {
            if (Pending == Batch::Thin && stroke == PendingStroke) return true;
            Flush();
            Pending = Batch::Thin;
            PendingStroke = stroke;
            Thin->Begin(stroke.Colour, stroke.Width, stroke.Dashes);
            return true;
        }
        if (Pending == Batch::Stroke && stroke.Opaque() && stroke == PendingStroke &&
            PendingSegments < kMaxBatchSegments)
            return true;
        Flush();
        Pending = Batch::Stroke;
        PendingStroke = stroke;
        PendingSegments = 0;
        return true;
    }
    void EndStroke() {
        // A translucent stroke must not be merged with the next; a piece that
        // continues dashes has an offset the next line must not inherit.
        if (!PendingStroke.Opaque() || PendingDashOffset != 0.0) Flush();
    }

    void Flush() {
        if (Pending == Batch::Thin) {
            Thin->Finish();
        } else if (Pending == Batch::Stroke) {
            ApplyStroke(Cr, PendingStroke, PendingDashOffset);
            cairo_stroke(Cr);
        } else if (Pending == Batch::Fill) {
            SetColour(Cr, PendingFill);
            cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(Cr);
        }
        cairo_new_path(Cr);
        Pending = Batch::None;
        PendingSegments = 0;
        PendingDashOffset = 0.0;
    }

    // A line whose points all coincide: producers write it for a dot.
    static bool IsDot(const PointSpan& span) {
        const dg::DPoint2D& first = span.Data[0];
        for (size_t i = 1; i < span.Count; ++i)
            if (span.Data[i].x != first.x || span.Data[i].y != first.y) return false;
        return Finite(first);
    }
    // The dot of a zero-length line: a disc as wide as the line (a
    // stroke's ends would draw nothing at all with butt caps).
    void DrawDot(const dg::DPoint2D& at, const StrokeStyle& stroke) {
        if (!stroke.Visible) return;
        Flush();
        const double radius = std::max(stroke.Width, 1.0) / 2.0;
        cairo_new_path(Cr);
        cairo_arc(Cr, Page.X(at.x), Page.Y(at.y), radius, 0.0, 2.0 * M_PI);
        SetColour(Cr, stroke.Colour);
        cairo_fill(Cr);
    }

    // --- primitives ---
    void Draw(const lm2d::Primitive& p, const lm2d::DrawState& s) {
        switch (p.Kind) {
            case lm2d::PrimitiveKind::Polyline: {
                PointSpan span = PointsOf(Sheet, p);
                if (span.Count >= 2 && IsDot(span)) {
                    DrawDot(span.Data[0], LineStrokeOf(p, s));
                    return;
                }
                if (span.Count < 2 || !BeginStroke(LineStrokeOf(p, s), true)) return;
                AppendPolyline(span.Data, span.Count);
                EndStroke();
                return;
            }
            case lm2d::PrimitiveKind::DisjointPolyline: {
                PointSpan span = PointsOf(Sheet, p);
                if (span.Count < 2 || !BeginStroke(LineStrokeOf(p, s), true)) return;
                for (size_t i = 0; i + 1 < span.Count; i += 2) AppendPolyline(span.Data + i, 2);
                EndStroke();
                return;
            }
            case lm2d::PrimitiveKind::DerivedArcs:
                if (auto* d = ItemOf(Sheet.GetDerivedArcs(), p)) DrawDerivedArcs(*d, p, s);
                return;
            case lm2d::PrimitiveKind::Polygon: {
                Area a;
                a.Points = PointsOf(Sheet, p);
                if (a.Points.Count) DrawArea(a, s);
                return;
            }
            case lm2d::PrimitiveKind::Region:
                if (auto* r = ItemOf(Sheet.GetRegions(), p)) {
                    Area a;
                    a.Points = PoolSpan(Sheet.GetPoints(), r->PointFirst, p.Count);
                    a.Contours = &r->Contours;
                    if (a.Points.Count) DrawArea(a, s);
                }
                return;
            case lm2d::PrimitiveKind::Circle:
                if (auto* c = ItemOf(Sheet.GetCircles(), p)) {
                    Area a;
                    a.Circle = c;
                    DrawArea(a, s);
                }
                return;
            case lm2d::PrimitiveKind::CircularArc:
                if (auto* c = ItemOf(Sheet.GetCircularArcs(), p)) DrawCircularArc(*c, p, s);
                return;
            case lm2d::PrimitiveKind::EllipticalArc:
                if (auto* e = ItemOf(Sheet.GetEllipticalArcs(), p)) DrawEllipticalArc(*e, p, s);
                return;
            case lm2d::PrimitiveKind::Label:
            case lm2d::PrimitiveKind::FontLabel:
                if (auto* l = ItemOf(Sheet.GetLabels(), p)) {
                    Flush();
                    // Labels always take the text pen, whatever pen is current.
                    // Stroked faces draw with the pen of a line of nominal width.
                    DrawLabel(Cr, *l, LabelHeight(*l, p.Kind), s.Pens[kTextPen].Colour, Page, Fonts,
                              Strokes.DeviceWidth(1.0f, 1), Thin.get());
                }
                return;
            case lm2d::PrimitiveKind::Bitmap:
                if (auto* b = ItemOf(Sheet.GetBitmaps(), p)) {
                    Flush();
                    DrawBitmap(*b);
                }
                return;
        }
    }

    void DrawDerivedArcs(const lm2d::DerivedArcsRecord& d, const lm2d::Primitive& p, const lm2d::DrawState& s) {
        PointSpan all = PoolSpan(Sheet.GetPoints(), d.PointFirst, p.Count);
        if (all.Count < 2 || !BeginStroke(LineStrokeOf(p, s))) return;
        cairo_new_sub_path(Cr);
        for (const lm2d::ArcFitPiece& piece : d.Pieces) {
            if (piece.First >= all.Count || piece.Count > all.Count - piece.First) continue;
            if (piece.IsArc) {
                AppendCircularArc(piece.Center, piece.Radius, piece.StartAngle, piece.SweepAngle);
            } else {
                const dg::DPoint2D* pts = all.Data + piece.First;
                for (size_t i = 0; i < piece.Count; ++i) {
                    if (!cairo_has_current_point(Cr))
                        MoveTo(pts[i]);
                    else
                        LineTo(pts[i]);
                }
            }
            ++PendingSegments;
        }
        EndStroke();
    }

    void DrawCircularArc(const dg::DCircularArc2D& arc, const lm2d::Primitive& p, const lm2d::DrawState& s) {
        if (arc.Degenerate) {
            // Collinear points: the arc is the way through them.
            if (!BeginStroke(LineStrokeOf(p, s), true)) return;
            const dg::DPoint2D pts[] = {arc.Start, arc.Middle, arc.End};
            AppendPolyline(pts, 3);
            EndStroke();
            return;
        }
        if (p.Style == lm2d::ARC_CHORD || p.Style == lm2d::ARC_PIE) {
            Area a;
            a.CircularArc = &arc;
            a.Style = p.Style;
            DrawArea(a, s);
            return;
        }
        if (!BeginStroke(LineStrokeOf(p, s))) return;
        cairo_new_sub_path(Cr);
        AppendCircularArc(arc.Center, arc.Radius, arc.StartAngle, CcwSweep(arc.StartAngle, arc.EndAngle));
        ++PendingSegments;
        EndStroke();
    }

    void DrawEllipticalArc(const dg::DEllipticalArc2D& arc, const lm2d::Primitive& p, const lm2d::DrawState& s) {
        bool closed = p.Style == lm2d::ARC_CHORD || p.Style == lm2d::ARC_PIE;
        // A whole turn recorded open under a hollow interior is an ellipse
        // (the readers record hollow ellipses so): an area like the others.
        bool hollowEllipse = !closed && s.FillStyle == kHollowFill && CcwSweep(arc.StartAngle, arc.EndAngle) >= kTwoPi;
        if (p.Filled || closed || hollowEllipse) {
            Area a;
            a.EllipticalArc = &arc;
            a.Style = p.Style == lm2d::ARC_CHORD ? lm2d::ARC_CHORD : lm2d::ARC_PIE;
            DrawArea(a, s);
            return;
        }
        // Open: the line of the arc.
        if (!BeginStroke(LineStrokeOf(p, s))) return;
        AppendArea(Area{{}, nullptr, nullptr, &arc, lm2d::ARC_OPEN});
        ++PendingSegments;
        EndStroke();
    }

    // Adds an area's outline as one closed sub-path (open for an open arc);
    // a region's as one closed sub-path per contour.
    void AppendArea(const Area& a) {
        if (a.Contours) {
            size_t first = 0;
            for (uint32_t n : *a.Contours) {
                if (n > a.Points.Count - first) break;
                cairo_new_sub_path(Cr);
                AppendPolyline(a.Points.Data + first, n);
                cairo_close_path(Cr);
                first += n;
            }
            return;
        }
        cairo_new_sub_path(Cr);
        if (a.Circle) {
            AppendCircularArc(a.Circle->Center, a.Circle->Radius, 0.0, kTwoPi);
        } else if (a.CircularArc || a.EllipticalArc) {
            double start = a.CircularArc ? a.CircularArc->StartAngle : a.EllipticalArc->StartAngle;
            double sweep = CcwSweep(start, a.CircularArc ? a.CircularArc->EndAngle : a.EllipticalArc->EndAngle);
            // A whole turn closes on itself: no line to the centre.
            bool whole = sweep >= kTwoPi;
            if (a.Style == lm2d::ARC_PIE && !whole)
                MoveTo(a.CircularArc ? a.CircularArc->Center : a.EllipticalArc->Center);
            if (a.CircularArc)
                AppendCircularArc(a.CircularArc->Center, a.CircularArc->Radius, start, sweep);
            else
                AppendEllipticalArc(*a.EllipticalArc, start, sweep);
            if (a.Style == lm2d::ARC_OPEN && !whole) return;
        } else {
            AppendPolyline(a.Points.Data, a.Points.Count);
        }
        cairo_close_path(Cr);
    }

    // A convex polygon of at most four corners, added counter-clockwise on
    // the page, so that such polygons can share one nonzero-winding fill.
    bool AppendConvexSmallPolygon(const PointSpan& pts) {
        if (pts.Count < 3 || pts.Count > 4) return false;
        double dx[4], dy[4];
        for (size_t i = 0; i < pts.Count; ++i) {
            if (!Finite(pts.Data[i])) return false;
            dx[i] = Page.X(pts.Data[i].x);
            dy[i] = Page.Y(pts.Data[i].y);
        }
        int sign = 0;
        for (size_t i = 0; i < pts.Count; ++i) {
            size_t j = (i + 1) % pts.Count, k = (i + 2) % pts.Count;
            double cross = (dx[j] - dx[i]) * (dy[k] - dy[j]) - (dy[j] - dy[i]) * (dx[k] - dx[j]);
            int sg = cross > 0 ? 1 : cross < 0 ? -1 : 0;
            if (sg && sign && sg != sign) return false;
            if (sg) sign = sg;
        }
        if (!sign) return true;  // no area: nothing to add
        if (sign > 0) {
            cairo_move_to(Cr, dx[0], dy[0]);
            for (size_t i = 1; i < pts.Count; ++i) cairo_line_to(Cr, dx[i], dy[i]);
        } else {
            cairo_move_to(Cr, dx[pts.Count - 1], dy[pts.Count - 1]);
            for (size_t i = pts.Count - 1; i-- > 0;) cairo_line_to(Cr, dx[i], dy[i]);
        }
        cairo_close_path(Cr);
        return true;
    }

    // Areas take the fill pen with the fill style for their interior and,
    // when edges are visible, the edge pen with the edge type and width for
    // their boundary. An area recorded with the marker pen is a marker: solid
    // in the marker colour, no edge.
    void DrawArea(const Area& a, const lm2d::DrawState& s) {
        bool marker = s.CurrentPen == kMarkerPen;
        int fill = marker ? kSolidFill : s.FillStyle;
        StrokeStyle edge;
        bool edged = !marker && s.EdgeVisible && (edge = EdgeStroke(s)).Visible;
        dg::Color fillColour = SafeColour(s.Pens[marker ? kMarkerPen : kFillPen].Colour);

        // Solid, opaque, edgeless triangles and quadrilaterals (what polygon
        // sets are cut into) share one fill: no seams between neighbours.
        if (fill == kSolidFill && !edged && fillColour.Alpha >= 1.0f && !a.Contours && a.Points.Count >= 3 &&
            a.Points.Count <= 4) {
            if (!(Pending == Batch::Fill && PendingFill == fillColour && PendingSegments < kMaxBatchSegments)) {
                Flush();
                Pending = Batch::Fill;
                PendingFill = fillColour;
            }
            if (AppendConvexSmallPolygon(a.Points)) {
                PendingSegments += a.Points.Count;
                return;
            }
        }
        Flush();
        AppendArea(a);
        cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
        if (fill == kSolidFill) {
            SetColour(Cr, fillColour);
            cairo_fill_preserve(Cr);
        } else if (fill == kHollowFill) {
            // Hollow: the boundary in the fill colour (a visible edge is
            // drawn over it).
            ApplyStroke(Cr, Strokes.Hairline(fillColour));
            cairo_stroke_preserve(Cr);
        } else if (IsHatch(fill)) {
            HatchCurrentPath(Cr, fill, Strokes.Hairline(fillColour), HatchSpacing);
        }
        // Any other code is an empty interior: nothing but the edge.
        if (edged) {
            ApplyStroke(Cr, edge);
            cairo_stroke_preserve(Cr);
        }
        cairo_new_path(Cr);
    }

    void DrawBitmap(const lm2d::BitmapRecord& b) {
        double left = b.Left, top = b.Top, right = b.Right, bottom = b.Bottom;
        if (!Usable(left) || !Usable(top) || !Usable(right) || !Usable(bottom)) return;
        cairo_surface_t* image = DecodeBmp(b.Block.get(), b.Size);
        if (!image) return;
        int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        // Image pixel (0, 0) at (left, top), (w, h) at (right, bottom).
        double x0 = Page.X(left), y0 = Page.Y(top), x1 = Page.X(right), y1 = Page.Y(bottom);
        double sx = (x1 - x0) / w, sy = (y1 - y0) / h;
        if (std::fabs(sx) > 1e-9 && std::fabs(sy) > 1e-9 && std::isfinite(sx) && std::isfinite(sy)) {
            cairo_save(Cr);
            cairo_translate(Cr, x0, y0);
            cairo_scale(Cr, sx, sy);
            cairo_set_source_surface(Cr, image, 0, 0);
            // Cells stay crisp squares rather than smeared gradients.
            cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_NEAREST);
            cairo_rectangle(Cr, 0, 0, w, h);
            cairo_fill(Cr);
            cairo_restore(Cr);
        }
        cairo_surface_destroy(image);
    }

    enum class Batch { None, Stroke, Fill, Thin };

    cairo_t* Cr;
    const lm2d::DrawingData& Drawing;
    const lm2d::DrawingSheetData& Sheet;
    const PageLayout& Page;
    StrokeMaker Strokes;
    FontResolver Fonts;
    std::unique_ptr<ThinLineRaster> Thin;
    double HatchSpacing = 8.0;
    Batch Pending = Batch::None;
    StrokeStyle PendingStroke;
    dg::Color PendingFill;
    bool Vector = false;
    size_t PendingSegments = 0;
    double PendingDashOffset = 0.0;
    // The line stroke of the last state seen: consecutive primitives mostly
    // share their state.
    uint32_t CachedState = UINT32_MAX;
    StrokeStyle CachedLineStroke;
    // The state whose clip is in force, and that clip on the page when
    // Clipped (left, top, right, bottom).
    uint32_t ClipState = UINT32_MAX;
    bool Clipped = false;
    double ClipBox[4] = {0, 0, 0, 0};
};

}  // namespace

void DrawSheet(cairo_t* cr, const lm2d::DrawingData& drawing, const lm2d::DrawingSheetData& sheet,
               const PageLayout& page, bool vector, const PrimitiveProgress& progress) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    if (!page.Transparent) {
        dg::Color background = drawing.HasBackground ? SafeColour(drawing.Background) : dg::Color::WHITE;
        SetColour(cr, background);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, 0, 0, page.Width, page.Height);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_set_tolerance(cr, 0.1);

    cairo_font_options_t* options = cairo_font_options_create();
    // Glyph advances and capital heights must not snap to whole pixels: the
    // label layout uses them as measurements.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    Painter(cr, drawing, sheet, page, vector).Paint(progress);
    cairo_restore(cr);
}

}  // namespace lmrender
