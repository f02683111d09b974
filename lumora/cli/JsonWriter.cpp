#include "cli/JsonWriter.h"

#include "util/Quoting.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace lumora {

using namespace lm2d;

namespace {

class Out {
public:
    explicit Out(std::FILE* f) : File(f) { Buf.reserve(kFlushAt + 256); }
    ~Out() { Flush(); }

    void Raw(const char* s) {
        Buf.append(s);
        MaybeFlush();
    }
    void Raw(char c) { Buf.push_back(c); }
    void Key(const char* k) {
        Buf.push_back('"');
        Buf.append(k);
        Buf.append("\":");
    }
    void Num(double v) {
        if (!std::isfinite(v)) {
            Buf.append("null");
            return;
        }
        char tmp[32];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        Buf.append(tmp, r.ptr);
    }
    void Int(long long v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        Buf.append(tmp, r.ptr);
    }
    void Bool(bool b) { Buf.append(b ? "true" : "false"); }
    void Point(const dg::DPoint2D& p) {
        Buf.push_back('[');
        Num(p.x);
        Buf.push_back(',');
        Num(p.y);
        Buf.push_back(']');
        MaybeFlush();
    }
    void Vec(const dg::DVec2& v) { Point(dg::DPoint2D(v.x, v.y)); }
    void Colour(const dg::Color& c) {
        Buf.push_back('[');
        Num(c.Red);
        Buf.push_back(',');
        Num(c.Green);
        Buf.push_back(',');
        Num(c.Blue);
        Buf.push_back(',');
        Num(c.Alpha);
        Buf.push_back(']');
    }
    // Valid UTF-8 passes through; any other byte is written as the Latin-1
    // character of that code.
    void Str(const std::string& s) {
        AppendJsonString(Buf, s, StrayByte::Latin1);
        MaybeFlush();
    }
    bool Flush() {
        if (!Buf.empty() && std::fwrite(Buf.data(), 1, Buf.size(), File) != Buf.size()) Failed = true;
        Buf.clear();
        return !Failed;
    }
    bool Ok() const { return !Failed; }

private:
    static constexpr size_t kFlushAt = 1 << 16;

    void MaybeFlush() {
        if (Buf.size() >= kFlushAt) Flush();
    }

    std::FILE* File;
    std::string Buf;
    bool Failed = false;
};

void WritePen(Out& o, const char* key, int index, const Pen& pen) {
    o.Key(key);
    o.Raw("{\"index\":");
    o.Int(index);
    o.Raw(",\"colour\":");
    o.Colour(pen.Colour);
    o.Raw(",\"width\":");
    o.Num(pen.Width);
    o.Raw('}');
}

// The DrawState members besides the pens, for each primitive and for the state
// at the end of the load: a new state field is one line here.
void WriteStateFields(Out& o, const DrawState& st) {
    o.Raw("\"line_type\":");
    o.Int(st.LineType);
    o.Raw(",\"edge_type\":");
    o.Int(st.EdgeType);
    o.Raw(",\"fill_style\":");
    o.Int(st.FillStyle);
    o.Raw(",\"edge_visible\":");
    o.Bool(st.EdgeVisible);
    // The clip rectangle (null when nothing is clipped), the line and edge
    // ends ([cap, dash cap]) and corners, and the mitre limit.
    o.Raw(",\"clip\":");
    if (st.Clip) {
        o.Raw('[');
        for (int i = 0; i < 4; ++i) {
            if (i) o.Raw(',');
            o.Num(st.ClipRectangle[i]);
        }
        o.Raw(']');
    } else {
        o.Raw("null");
    }
    o.Raw(",\"line_cap\":[");
    o.Int(st.LineCap);
    o.Raw(',');
    o.Int(st.LineDashCap);
    o.Raw("],\"line_join\":");
    o.Int(st.LineJoin);
    o.Raw(",\"edge_cap\":[");
    o.Int(st.EdgeCap);
    o.Raw(',');
    o.Int(st.EdgeDashCap);
    o.Raw("],\"edge_join\":");
    o.Int(st.EdgeJoin);
    o.Raw(",\"mitre_limit\":");
    o.Num(st.MitreLimit);
}

void WritePoints(Out& o, const char* key, const dg::DPoint2D* pts, uint64_t n) {
    o.Key(key);
    o.Raw('[');
    for (uint64_t i = 0; i < n; ++i) {
        if (i) o.Raw(',');
        o.Point(pts[i]);
    }
    o.Raw(']');
}

void WriteLayout(Out& o, const TextLayout& t) {
    o.Raw(",\"layout\":{\"reference\":");
    o.Point(t.Reference);
    o.Raw(",\"horizontal\":");
    o.Int(t.HorizontalAlignment);
    o.Raw(",\"vertical\":");
    o.Int(t.VerticalAlignment);
    o.Raw(",\"continuous\":[");
    o.Num(t.ContinuousHorizontal);
    o.Raw(',');
    o.Num(t.ContinuousVertical);
    o.Raw("],\"spacing\":");
    o.Num(t.CharacterSpacing);
    o.Raw(",\"expansion_factor\":");
    o.Num(t.ExpansionFactor);
    o.Raw(",\"path\":");
    o.Int(t.TextPath);
    o.Raw(",\"restricted\":");
    if (t.RestrictedType == TextLayout::None) {
        o.Raw("null}");
        return;
    }
    o.Raw("{\"width\":");
    o.Num(t.RestrictedWidth);
    o.Raw(",\"height\":");
    o.Num(t.RestrictedHeight);
    o.Raw(",\"type\":");
    o.Int(t.RestrictedType);
    o.Raw("}}");
}

void WritePrimitive(Out& o, const DrawingData& d, const DrawingSheetData& sheet, const Primitive& p) {
    const DrawState& st = d.GetStates()[p.State];
    o.Raw("{\"kind\":\"");
    o.Raw(KindName(p.Kind));
    o.Raw("\",");
    WritePen(o, "pen", st.CurrentPen, st.Current());
    o.Raw(',');
    WriteStateFields(o, st);
    o.Raw(',');
    const auto& pool = sheet.GetPoints();
    switch (p.Kind) {
        case PrimitiveKind::Polyline:
        case PrimitiveKind::DisjointPolyline: WritePoints(o, "points", pool.data() + p.First, p.Count); break;
        case PrimitiveKind::Polygon:
            WritePen(o, "edge_pen", 1, st.Pens[1]);
            o.Raw(',');
            WritePoints(o, "points", pool.data() + p.First, p.Count);
            break;
        case PrimitiveKind::Circle: {
            const auto& c = sheet.GetCircles()[p.First];
            o.Key("center");
            o.Point(c.Center);
            o.Raw(",\"radius\":");
            o.Num(c.Radius);
            break;
        }
        case PrimitiveKind::CircularArc: {
            const auto& a = sheet.GetCircularArcs()[p.First];
            o.Key("style");
            o.Int(p.Style);
            if (a.ThreePoint) {
                o.Raw(",\"start\":");
                o.Point(a.Start);
                o.Raw(",\"middle\":");
                o.Point(a.Middle);
                o.Raw(",\"end\":");
                o.Point(a.End);
            } else {
                o.Raw(",\"center\":");
                o.Point(a.Center);
                o.Raw(",\"radius\":");
                o.Num(a.Radius);
                o.Raw(",\"start_angle\":");
                o.Num(a.StartAngle);
                o.Raw(",\"end_angle\":");
                o.Num(a.EndAngle);
            }
            break;
        }
        case PrimitiveKind::EllipticalArc: {
            const auto& a = sheet.GetEllipticalArcs()[p.First];
            o.Key("center");
            o.Point(a.Center);
            o.Raw(",\"axis1\":");
            o.Vec(a.Axis1);
            o.Raw(",\"axis2\":");
            o.Vec(a.Axis2);
            o.Raw(",\"start_angle\":");
            o.Num(a.StartAngle);
            o.Raw(",\"end_angle\":");
            o.Num(a.EndAngle);
            o.Raw(",\"style\":");
            o.Int(p.Style);
            o.Raw(",\"filled\":");
            o.Bool(p.Filled);
            break;
        }
        case PrimitiveKind::Label:
        case PrimitiveKind::FontLabel: {
            const auto& l = sheet.GetLabels()[p.First];
            o.Key("text");
            o.Str(l.Text);
            o.Raw(",\"position\":");
            o.Point(l.Position);
            o.Raw(",\"height\":");
            o.Num(l.Height);
            o.Raw(",\"expansion\":");
            o.Num(l.Expansion);
            o.Raw(",\"angle\":");
            o.Num(l.Angle);
            o.Raw(",\"skew\":");
            o.Num(l.Skew);
            o.Raw(",\"font\":");
            o.Str(l.Font.str());
            WriteLayout(o, l.Layout);
            break;
        }
        case PrimitiveKind::Bitmap: {
            const auto& b = sheet.GetBitmaps()[p.First];
            o.Key("rect");
            o.Raw('[');
            o.Num(b.Left);
            o.Raw(',');
            o.Num(b.Top);
            o.Raw(',');
            o.Num(b.Right);
            o.Raw(',');
            o.Num(b.Bottom);
            o.Raw("],\"width\":");
            o.Int(b.Width);
            o.Raw(",\"height\":");
            o.Int(b.Height);
            o.Raw(",\"size\":");
            o.Int(static_cast<long long>(b.Size));
            break;
        }
        case PrimitiveKind::Region: {
            const auto& r = sheet.GetRegions()[p.First];
            WritePen(o, "edge_pen", 1, st.Pens[1]);
            o.Raw(",\"contours\":[");
            uint64_t first = r.PointFirst;
            for (size_t i = 0; i < r.Contours.size(); ++i) {
                if (i) o.Raw(',');
                o.Raw('[');
                for (uint32_t k = 0; k < r.Contours[i]; ++k) {
                    if (k) o.Raw(',');
                    o.Point(pool.data()[first + k]);
                }
                o.Raw(']');
                first += r.Contours[i];
            }
            o.Raw(']');
            break;
        }
        case PrimitiveKind::DerivedArcs: {
            const auto& r = sheet.GetDerivedArcs()[p.First];
            WritePoints(o, "points", pool.data() + r.PointFirst, p.Count);
            o.Raw(",\"tolerance\":");
            o.Num(r.Tolerance);
            o.Raw(",\"pieces\":[");
            bool first = true;
            for (const auto& piece : r.Pieces) {
                if (!first) o.Raw(',');
                first = false;
                o.Raw(piece.IsArc ? "{\"type\":\"arc\"" : "{\"type\":\"polyline\"");
                o.Raw(",\"first\":");
                o.Int(static_cast<long long>(piece.First));
                o.Raw(",\"count\":");
                o.Int(static_cast<long long>(piece.Count));
                if (piece.IsArc) {
                    o.Raw(",\"center\":");
                    o.Point(piece.Center);
                    o.Raw(",\"radius\":");
                    o.Num(piece.Radius);
                    o.Raw(",\"start_angle\":");
                    o.Num(piece.StartAngle);
                    o.Raw(",\"sweep_angle\":");
                    o.Num(piece.SweepAngle);
                }
                o.Raw('}');
            }
            o.Raw(']');
            break;
        }
    }
    o.Raw('}');
}

void WriteObject(Out& o, const DrawingObject& ob) {
    o.Raw("{\"id\":");
    o.Str(ob.Id);
    o.Raw(",\"type\":");
    o.Str(ob.Type);
    o.Raw(",\"parent\":");
    o.Int(ob.Parent);
    o.Raw(",\"primitives\":[");
    o.Int(ob.PrimitiveFirst);
    o.Raw(',');
    o.Int(ob.PrimitiveEnd);
    o.Raw("],\"closed\":");
    o.Bool(ob.Closed);
    const std::pair<const char*, const std::string*> texts[] = {{"name", &ob.Name},
                                                                {"layername", &ob.LayerName},
                                                                {"layerdesc", &ob.LayerDescription},
                                                                {"screentip", &ob.Screentip},
                                                                {"content", &ob.Content}};
    for (const auto& t : texts) {
        if (t.second->empty()) continue;
        o.Raw(',');
        o.Key(t.first);
        o.Str(*t.second);
    }
    if (!ob.Regions.empty()) {
        o.Raw(",\"regions\":[");
        for (size_t i = 0; i < ob.Regions.size(); ++i) {
            if (i) o.Raw(',');
            o.Raw("{\"type\":");
            o.Int(ob.Regions[i].Type);
            o.Raw(',');
            WritePoints(o, "points", ob.Regions[i].Points.data(), ob.Regions[i].Points.size());
            o.Raw('}');
        }
        o.Raw(']');
    }
    if (!ob.ViewContext.empty()) {
        o.Raw(',');
        WritePoints(o, "viewcontext", ob.ViewContext.data(), ob.ViewContext.size());
    }
    if (!ob.Links.empty()) {
        o.Raw(",\"links\":[");
        for (size_t i = 0; i < ob.Links.size(); ++i) {
            if (i) o.Raw(',');
            o.Raw("{\"uri\":");
            o.Str(ob.Links[i].Uri);
            o.Raw(",\"description\":");
            o.Str(ob.Links[i].Description);
            o.Raw(",\"behaviour\":");
            o.Str(ob.Links[i].Behaviour);
            o.Raw('}');
        }
        o.Raw(']');
    }
    if (ob.Visibility >= 0) {
        o.Raw(",\"visibility\":");
        o.Bool(ob.Visibility == 1);
    }
    if (ob.Interactivity >= 0) {
        o.Raw(",\"interactivity\":");
        o.Bool(ob.Interactivity == 1);
    }
    if (!ob.Other.empty()) {
        o.Raw(",\"other\":[");
        for (size_t i = 0; i < ob.Other.size(); ++i) {
            if (i) o.Raw(',');
            o.Raw("{\"name\":");
            o.Str(ob.Other[i].Name);
            o.Raw(",\"value\":");
            o.Str(ob.Other[i].Value);
            o.Raw('}');
        }
        o.Raw(']');
    }
    o.Raw('}');
}

}  // namespace

bool WriteDrawingJson(const DrawingData& d, std::FILE* file) {
    Out o(file);
    o.Raw("{\"sheets\":[");
    for (unsigned s = 0; s < d.GetTotalDrawingSheets(); ++s) {
        const DrawingSheetData* sheet = d.GetDrawingSheet(s);
        if (s) o.Raw(',');
        o.Raw("\n{\"index\":");
        o.Int(s);
        o.Raw(",\"unit\":");
        o.Int(sheet->Unit);
        o.Raw(",\"primitives\":[");
        bool first = true;
        for (const Primitive& p : sheet->GetPrimitives()) {
            o.Raw(first ? "\n" : ",\n");
            first = false;
            WritePrimitive(o, d, *sheet, p);
        }
        o.Raw("],\"objects\":[");
        first = true;
        for (const DrawingObject& ob : sheet->GetObjects()) {
            o.Raw(first ? "\n" : ",\n");
            first = false;
            WriteObject(o, ob);
        }
        o.Raw("]}");
    }
    o.Raw("],\n\"background\":");
    o.Colour(d.Background);
    o.Raw(",\"has_background\":");
    o.Bool(d.HasBackground);
    o.Raw(",\"line_width_unit\":");
    o.Int(d.LineWidthUnit);
    o.Raw(",\"edge_width_unit\":");
    o.Int(d.EdgeWidthUnit);
    o.Raw(",\"header_setting_1\":");
    o.Int(d.HeaderSetting1);
    o.Raw(",\"header_setting_2\":");
    o.Int(d.HeaderSetting2);
    o.Raw(",\n\"line_styles\":[");
    bool first = true;
    for (unsigned i = 0; i < d.LineStyles.Size(); ++i) {
        const LineStyle* ls = d.LineStyles.GetLineStyle(i);
        if (!ls) continue;
        if (!first) o.Raw(',');
        first = false;
        o.Raw("{\"index\":");
        o.Int(i);
        o.Raw(",\"pattern\":");
        o.Int(ls->Pattern);
        o.Raw(",\"values\":[");
        for (size_t k = 0; k < ls->Dashes.size(); ++k) {
            if (k) o.Raw(',');
            o.Num(ls->Dashes[k]);
        }
        o.Raw(']');
        // A pattern of its own length: the values are relative.
        if (ls->Length != 0.0f) {
            o.Raw(",\"length\":");
            o.Num(ls->Length);
            o.Raw(",\"length_unit\":");
            o.Int(ls->LengthUnit);
        }
        o.Raw('}');
    }
    o.Raw("],\n\"pens\":[");
    for (int i = 0; i < PenList::kPens; ++i) {
        if (i) o.Raw(',');
        o.Raw("{\"index\":");
        o.Int(i);
        o.Raw(",\"colour\":");
        o.Colour(d.Pens.GetPen(i).Colour);
        o.Raw(",\"width\":");
        o.Num(d.Pens.GetPen(i).Width);
        o.Raw('}');
    }
    o.Raw("],\n");
    WriteStateFields(o, d);
    o.Raw(",\"current_pen\":");
    o.Int(d.CurrentPen);
    o.Raw(",\n\"metafile\":{\"name\":");
    o.Str(d.Metafile.Name);
    o.Raw(",\"description\":");
    o.Str(d.Metafile.Description);
    o.Raw(",\"version\":");
    o.Int(d.Metafile.Version);
    o.Raw(",\"encoding\":");
    o.Str(d.Metafile.Encoding);
    o.Raw(",\"fonts\":[");
    for (size_t i = 0; i < d.Metafile.Fonts.size(); ++i) {
        if (i) o.Raw(',');
        o.Str(d.Metafile.Fonts[i]);
    }
    o.Raw("]}");
    o.Raw(",\n\"font\":{\"name\":");
    o.Str(d.FontName.str());
    o.Raw(",\"height\":");
    o.Num(d.CharacterHeight);
    o.Raw(",\"expansion\":");
    o.Num(d.InverseCharacterExpansion);
    o.Raw(",\"angle\":");
    o.Num(d.TextAngle);
    o.Raw(",\"skew\":");
    o.Num(d.TextSkew);
    o.Raw("}}\n");
    return o.Flush() && std::fflush(file) == 0;
}

}  // namespace lumora
