#include "ObjectOverlay.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace lmrender {

namespace {

struct Device {
    const PageLayout& Page;
    double X(double x) const { return Page.X(x) * Page.StretchX; }
    double Y(double y) const { return Page.Y(y) * Page.StretchY; }
};

std::string Num(double v) {
    if (!std::isfinite(v)) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string Escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Control characters are not allowed in XML 1.0.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    out += ' ';
                else
                    out += c;
        }
    }
    return out;
}

// The outline of a region as path data in device units.
std::string RegionPath(const lm2d::ObjectRegion& r, const Device& d) {
    std::string p;
    auto move = [&](char op, const dg::DPoint2D& q) { p += op + Num(d.X(q.x)) + "," + Num(d.Y(q.y)) + " "; };
    const auto& pts = r.Points;
    switch (r.Type) {
        case lm2d::ObjectRegion::Rectangle:
            if (pts.size() < 2) return p;
            move('M', pts[0]);
            move('L', {pts[1].x, pts[0].y});
            move('L', pts[1]);
            move('L', {pts[0].x, pts[1].y});
            break;
        case lm2d::ObjectRegion::Ellipse: {
            if (pts.size() < 3) return p;
            const dg::DPoint2D c = pts[0];
            const double ax = pts[1].x - c.x, ay = pts[1].y - c.y, bx = pts[2].x - c.x, by = pts[2].y - c.y;
            for (int i = 0; i < 64; ++i) {
                const double t = i * (2 * M_PI / 64);
                move(i ? 'L' : 'M',
                     {c.x + ax * std::cos(t) + bx * std::sin(t), c.y + ay * std::cos(t) + by * std::sin(t)});
            }
            break;
        }
        case lm2d::ObjectRegion::Polybezier:
            if (pts.empty()) return p;
            move('M', pts[0]);
            for (size_t i = 1; i + 2 < pts.size(); i += 3) {
                move('C', pts[i]);
                move(' ', pts[i + 1]);
                move(' ', pts[i + 2]);
            }
            break;
        default:
            for (size_t i = 0; i < pts.size(); ++i) move(i ? 'L' : 'M', pts[i]);
    }
    return p + "Z";
}

// The device box of the object's hotspot; false when it has none.
bool HotspotBox(const lm2d::DrawingSheetData& sheet, const lm2d::DrawingObject& o, const Device& d, double box[4]) {
    const dg::DBox2D b = lm2d::ObjectBounds(sheet, o);
    if (b.Empty) return false;
    const double x0 = d.X(b.Min.x), x1 = d.X(b.Max.x), y0 = d.Y(b.Max.y), y1 = d.Y(b.Min.y);
    box[0] = std::fmin(x0, x1);
    box[1] = std::fmin(y0, y1);
    box[2] = std::fabs(x1 - x0);
    box[3] = std::fabs(y1 - y0);
    return std::isfinite(box[0] + box[1] + box[2] + box[3]);
}

class SvgWriter {
public:
    SvgWriter(const lm2d::DrawingSheetData& sheet, const PageLayout& page) : Sheet(sheet), Dev{page} {
        const auto& objects = sheet.GetObjects();
        Children.resize(objects.size() + 1);
        for (size_t i = 0; i < objects.size(); ++i) {
            const int32_t parent = objects[i].Parent;
            const size_t slot = parent >= 0 && static_cast<size_t>(parent) < i ? static_cast<size_t>(parent) + 1 : 0;
            Children[slot].push_back(i);
        }
    }

    std::string Write() {
        Out = "<g id=\"cgm-objects\" fill=\"none\" stroke=\"none\" pointer-events=\"all\">\n";
        Walk(0);
        return Out + "</g>\n";
    }

private:
    void Walk(size_t slot) {
        for (size_t i : Children[slot]) Object(i);
    }

    std::string UniqueId(const std::string& id) {
        std::string x = XmlId(id);
        if (Used.insert(x).second) return x;
        for (int n = 2;; ++n) {
            std::string y = x + "-" + std::to_string(n);
            if (Used.insert(y).second) return y;
        }
    }

    void Object(size_t i) {
        const lm2d::DrawingObject& o = Sheet.GetObjects()[i];
        Out += "<g id=\"" + UniqueId(o.Id) + "\" class=\"cgm-object\" data-id=\"" + Escape(o.Id) + "\" data-type=\"" +
               Escape(o.Type) + "\"";
        if (!o.Name.empty()) Out += " data-name=\"" + Escape(o.Name) + "\"";
        if (!o.LayerName.empty()) Out += " data-layer=\"" + Escape(o.LayerName) + "\"";
        if (o.Visibility == 0) Out += " display=\"none\"";
        Out += ">";
        const std::string& tip = !o.Screentip.empty() ? o.Screentip : o.Name;
        if (!tip.empty()) Out += "<title>" + Escape(tip) + "</title>";
        const bool link = !o.Links.empty();
        if (link) {
            const lm2d::ObjectLink& l = o.Links.front();
            Out += "<a href=\"" + Escape(l.Uri) + "\" xlink:href=\"" + Escape(l.Uri) + "\"";
            if (!l.Behaviour.empty() && l.Behaviour != "_replace") Out += " target=\"" + Escape(l.Behaviour) + "\"";
            if (!l.Description.empty()) Out += " xlink:title=\"" + Escape(l.Description) + "\"";
            Out += ">";
        }
        if (!o.Regions.empty()) {
            for (const lm2d::ObjectRegion& r : o.Regions)
                Out += "<path class=\"cgm-hotspot\" d=\"" + RegionPath(r, Dev) + "\"/>";
        } else {
            double box[4];
            if (HotspotBox(Sheet, o, Dev, box))
                Out += "<rect class=\"cgm-hotspot\" x=\"" + Num(box[0]) + "\" y=\"" + Num(box[1]) + "\" width=\"" +
                       Num(box[2]) + "\" height=\"" + Num(box[3]) + "\"/>";
        }
        if (link) Out += "</a>";
        Out += "\n";
        Walk(i + 1);
        Out += "</g>\n";
    }

    const lm2d::DrawingSheetData& Sheet;
    Device Dev;
    std::vector<std::vector<size_t>> Children;
    std::set<std::string> Used;
    std::string Out;
};

// A string for cairo's tag attributes: single-quoted, ' and \ escaped.
std::string TagString(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace

std::string XmlId(const std::string& id) {
    std::string out;
    const bool letterFirst = !id.empty() && std::isalpha(static_cast<unsigned char>(id[0]));
    if (!letterFirst) out += '_';
    for (unsigned char c : id) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%02X_", c);
            out += buf;
        }
    }
    return out;
}

std::vector<char> HiddenPrimitives(const lm2d::DrawingSheetData& sheet) {
    std::vector<char> hidden;
    const size_t n = sheet.GetPrimitives().size();
    for (const lm2d::DrawingObject& o : sheet.GetObjects()) {
        if (o.Visibility != 0) continue;
        if (hidden.empty()) hidden.assign(n, 0);
        for (size_t i = o.PrimitiveFirst; i < o.PrimitiveEnd && i < n; ++i) hidden[i] = 1;
    }
    return hidden;
}

std::string SvgObjectLayer(const lm2d::DrawingSheetData& sheet, const PageLayout& page) {
    if (sheet.GetObjects().empty()) return std::string();
    return SvgWriter(sheet, page).Write();
}

void PdfObjectLinks(cairo_t* cr, const lm2d::DrawingSheetData& sheet, const PageLayout& page) {
    const Device dev{page};
    for (const lm2d::DrawingObject& o : sheet.GetObjects()) {
        if (o.Links.empty() || o.Links.front().Uri.empty() || o.Visibility == 0) continue;
        double box[4];
        if (!HotspotBox(sheet, o, dev, box)) continue;
        const std::string attributes = "uri=" + TagString(o.Links.front().Uri) + " rect=[" + Num(box[0]) + " " +
                                       Num(box[1]) + " " + Num(box[2]) + " " + Num(box[3]) + "]";
        cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(cr, CAIRO_TAG_LINK);
    }
}

}  // namespace lmrender
