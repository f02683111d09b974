#pragma once
// A small writer of binary CGM for tests and benchmark generators.
//
//   cgmtest::CgmWriter w;
//   w.BeginMetafile("demo");
//   w.BeginPicture("p1");
//   w.BeginPictureBody();
//   w.Polyline({{0, 0}, {10, 0}, {10, 10}});
//   w.EndPicture();
//   w.EndMetafile();
//   w.Save(path);                       // or w.Bytes()
//
// Parameters are built with Params, which encodes values with the precisions
// the writer has been told about (SetVdcType, SetIntegerPrecision, ...: the
// element writers of those precisions update them too). Element() picks the
// short form for up to 30 bytes and the long form otherwise; LongElement()
// forces the long form with the given partition sizes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace cgmtest {

using Bytes = std::vector<uint8_t>;

struct Precisions {
    int Integer = 16;
    int RealForm = 1;  // 1 fixed point, 0 floating point
    int Real = 32;
    int Index = 16;
    int Colour = 8;
    int ColourIndex = 8;
    int VdcType = 0;  // 0 integer, 1 real
    int VdcInteger = 16;
    int VdcRealForm = 1;
    int VdcReal = 32;
    int ColourMode = 0;  // 0 indexed, 1 direct
};

class Params {
public:
    explicit Params(const Precisions& p) : P(p) {}

    // Integers of any width (1 to 4 bytes), big-endian, two's complement.
    Params& Int(int64_t v, int bits) {
        int k = bits / 8;
        if (k < 1) k = 1;
        for (int i = k - 1; i >= 0; --i)
            Data.push_back(static_cast<uint8_t>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Params& I16(int v) { return Int(v, 16); }
    Params& Integer(int64_t v) { return Int(v, P.Integer); }
    Params& Index(int64_t v) { return Int(v, P.Index); }
    Params& Enum(int v) { return Int(v, 16); }
    Params& ColourIndex(int64_t v) { return Int(v, P.ColourIndex); }

    // A real in the given form: 1 fixed point, anything else IEEE floating point.
    Params& RealAs(double v, int bits, int form) {
        if (form == 1) {
            double whole = std::floor(v);
            double frac = v - whole;
            if (bits == 64) {
                Int(static_cast<int64_t>(whole), 32);
                Int(static_cast<int64_t>(frac * 4294967296.0), 32);
            } else {
                Int(static_cast<int64_t>(whole), 16);
                Int(static_cast<int64_t>(frac * 65536.0), 16);
            }
        } else if (bits == 64) {
            uint64_t u;
            std::memcpy(&u, &v, 8);
            Int(static_cast<int64_t>(u >> 32), 32);
            Int(static_cast<int64_t>(u & 0xFFFFFFFFu), 32);
        } else {
            float f = static_cast<float>(v);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Int(u, 32);
        }
        return *this;
    }
    Params& Real(double v) { return RealAs(v, P.Real, P.RealForm); }
    Params& Float32(double v) { return RealAs(v, 32, 0); }

    Params& Vdc(double v) {
        if (P.VdcType == 1) return RealAs(v, P.VdcReal, P.VdcRealForm);
        return Int(static_cast<int64_t>(std::llround(v)), P.VdcInteger);
    }
    Params& Point(double x, double y) { return Vdc(x).Vdc(y); }
    Params& Points(std::initializer_list<std::pair<double, double>> pts) {
        for (auto& p : pts) Point(p.first, p.second);
        return *this;
    }
    Params& Points(const std::vector<std::pair<double, double>>& pts) {
        for (auto& p : pts) Point(p.first, p.second);
        return *this;
    }

    // Direct colour components as integers of the colour precision.
    Params& Rgb(int r, int g, int b) { return Int(r, P.Colour).Int(g, P.Colour).Int(b, P.Colour); }
    // A colour as the attribute elements read it: an index or direct.
    Params& Colour(int indexOrRed, int g = 0, int b = 0) {
        if (P.ColourMode == 0) return ColourIndex(indexOrRed);
        return Rgb(indexOrRed, g, b);
    }

    // Short form up to 254 bytes, long form (one or more chunks) beyond.
    Params& String(const std::string& s) {
        if (s.size() < 255) {
            Data.push_back(static_cast<uint8_t>(s.size()));
        } else {
            Data.push_back(255);
            size_t done = 0;
            while (done < s.size()) {
                size_t chunk = std::min<size_t>(s.size() - done, 0x7FFF);
                bool more = done + chunk < s.size();
                Int(static_cast<int64_t>(chunk | (more ? 0x8000 : 0)), 16);
                Data.insert(Data.end(), s.begin() + static_cast<long>(done),
                            s.begin() + static_cast<long>(done + chunk));
                done += chunk;
            }
            return *this;
        }
        Data.insert(Data.end(), s.begin(), s.end());
        return *this;
    }
    Params& Raw(std::initializer_list<uint8_t> b) {
        Data.insert(Data.end(), b);
        return *this;
    }
    Params& Raw(const Bytes& b) {
        Data.insert(Data.end(), b.begin(), b.end());
        return *this;
    }

    Bytes Data;

private:
    const Precisions& P;
};

class CgmWriter {
public:
    Precisions P;

    Params Make() const { return Params(P); }

    // One element; short form up to 30 bytes, else long form in 32767-byte partitions.
    CgmWriter& Element(int cls, int id, const Bytes& params = {}) {
        if (params.size() <= 30) {
            Header(cls, id, static_cast<int>(params.size()));
            Out.insert(Out.end(), params.begin(), params.end());
        } else {
            std::vector<size_t> parts;
            for (size_t done = 0; done < params.size(); done += 0x7FFF)
                parts.push_back(std::min<size_t>(0x7FFF, params.size() - done));
            WriteLong(cls, id, params, parts);
        }
        if (params.size() & 1) Out.push_back(0);
        return *this;
    }
    CgmWriter& Element(int cls, int id, const Params& p) { return Element(cls, id, p.Data); }

    // Long form with the partition sizes given (they must add up to params.size()).
    CgmWriter& LongElement(int cls, int id, const Bytes& params, const std::vector<size_t>& partitions) {
        WriteLong(cls, id, params, partitions);
        if (params.size() & 1) Out.push_back(0);
        return *this;
    }

    // One element as it stands in the file, to embed in another element's
    // parameters (METAFILE DEFAULTS REPLACEMENT).
    Bytes ElementBytes(int cls, int id, const Bytes& params = {}) const {
        CgmWriter inner;
        inner.P = P;
        inner.Element(cls, id, params);
        return inner.Out;
    }
    Bytes ElementBytes(int cls, int id, const Params& p) const { return ElementBytes(cls, id, p.Data); }
    // METAFILE DEFAULTS REPLACEMENT holding the given embedded elements.
    CgmWriter& MetafileDefaults(const Bytes& embedded) { return Element(1, 12, embedded); }

    // Raw bytes, for broken input.
    CgmWriter& Raw(const Bytes& b) {
        Out.insert(Out.end(), b.begin(), b.end());
        return *this;
    }

    // ---- Delimiters (class 0) ----
    CgmWriter& BeginMetafile(const std::string& name = "test") { return Element(0, 1, Make().String(name)); }
    CgmWriter& EndMetafile() { return Element(0, 2); }
    CgmWriter& BeginPicture(const std::string& name = "picture") { return Element(0, 3, Make().String(name)); }
    CgmWriter& BeginPictureBody() { return Element(0, 4); }
    CgmWriter& EndPicture() { return Element(0, 5); }
    CgmWriter& BeginFigure() { return Element(0, 8); }
    CgmWriter& EndFigure() { return Element(0, 9); }
    // BEGIN APPLICATION STRUCTURE: identifier, type, inheritance flag
    // (0 state list, 1 application structure).
    CgmWriter& BeginStructure(const std::string& id, const std::string& type, int inheritance = 0) {
        return Element(0, 21, Make().String(id).String(type).Enum(inheritance));
    }
    CgmWriter& BeginStructureBody() { return Element(0, 22); }
    CgmWriter& EndStructure() { return Element(0, 23); }
    // APPLICATION STRUCTURE ATTRIBUTE: the attribute type and a structured
    // data record made with Record() (carried like a string).
    CgmWriter& StructureAttribute(const std::string& name, const Bytes& record) {
        return Element(9, 1, Make().String(name).String(std::string(record.begin(), record.end())));
    }
    // A record member of `type` with `count` values, written by `values`.
    template <typename F>
    Bytes RecordMember(int type, int count, F values) const {
        Params m = Make();
        m.Index(type).Integer(count);
        values(m);
        return m.Data;
    }
    // A member of strings (type 14, string fixed) and one of VDC values (16).
    Bytes StringMember(const std::vector<std::string>& texts, int type = 14) const {
        return RecordMember(type, static_cast<int>(texts.size()), [&](Params& m) {
            for (const auto& t : texts) m.String(t);
        });
    }
    Bytes VdcMember(const std::vector<double>& values) const {
        return RecordMember(16, static_cast<int>(values.size()), [&](Params& m) {
            for (double v : values) m.Vdc(v);
        });
    }
    Bytes IndexMember(int value) const {
        return RecordMember(11, 1, [&](Params& m) { m.Index(value); });
    }
    Bytes EnumMember(int value) const {
        return RecordMember(5, 1, [&](Params& m) { m.Enum(value); });
    }

    // ---- Metafile descriptor (class 1); they update the writer's precisions ----
    CgmWriter& MetafileVersion(int v = 1) { return Element(1, 1, Make().Integer(v)); }
    CgmWriter& VdcType(int type) {
        Element(1, 3, Make().Enum(type));
        P.VdcType = type;
        return *this;
    }
    CgmWriter& IntegerPrecision(int bits) {
        Element(1, 4, Make().Integer(bits));
        if (bits == 8 || bits == 16 || bits == 24 || bits == 32) P.Integer = bits;
        return *this;
    }
    // form 1 fixed (widths whole, fraction), 0 floating (exponent, fraction).
    CgmWriter& RealPrecision(int form, int a, int b) {
        Element(1, 5, Make().Enum(form).Integer(a).Integer(b));
        P.RealForm = form;
        if (a + b == 32 || a + b == 64) P.Real = a + b;
        return *this;
    }
    CgmWriter& IndexPrecision(int bits) {
        Element(1, 6, Make().Integer(bits));
        P.Index = bits;
        return *this;
    }
    CgmWriter& ColourPrecision(int bits) {
        Element(1, 7, Make().Integer(bits));
        P.Colour = bits;
        return *this;
    }
    CgmWriter& ColourIndexPrecision(int bits) {
        Element(1, 8, Make().Integer(bits));
        P.ColourIndex = bits;
        return *this;
    }
    CgmWriter& MaximumColourIndex(int n) { return Element(1, 9, Make().ColourIndex(n)); }
    CgmWriter& FontList(const std::vector<std::string>& names) {
        Params p = Make();
        for (auto& n : names) p.String(n);
        return Element(1, 13, p);
    }

    // ---- Picture descriptor (class 2) ----
    CgmWriter& ScalingMode(int mode, double factor) { return Element(2, 1, Make().Enum(mode).Float32(factor)); }
    CgmWriter& ColourSelectionMode(int mode) {
        Element(2, 2, Make().Enum(mode));
        P.ColourMode = mode;
        return *this;
    }
    CgmWriter& LineWidthMode(int mode) { return Element(2, 3, Make().Enum(mode)); }
    CgmWriter& EdgeWidthMode(int mode) { return Element(2, 5, Make().Enum(mode)); }
    CgmWriter& VdcExtent(double x1, double y1, double x2, double y2) {
        return Element(2, 6, Make().Point(x1, y1).Point(x2, y2));
    }
    CgmWriter& BackgroundColour(int r, int g, int b) { return Element(2, 7, Make().Rgb(r, g, b)); }

    // ---- Control (class 3) ----
    CgmWriter& VdcIntegerPrecision(int bits) {
        Element(3, 1, Make().Integer(bits));
        P.VdcInteger = bits;
        return *this;
    }
    CgmWriter& VdcRealPrecision(int form, int a, int b) {
        Element(3, 2, Make().Enum(form).Integer(a).Integer(b));
        P.VdcRealForm = form;
        if (a + b == 32 || a + b == 64) P.VdcReal = a + b;
        return *this;
    }

    CgmWriter& ClipRectangle(double x1, double y1, double x2, double y2) {
        return Element(3, 5, Make().Point(x1, y1).Point(x2, y2));
    }
    CgmWriter& ClipIndicator(int on) { return Element(3, 6, Make().Enum(on)); }
    CgmWriter& MitreLimit(double limit) { return Element(3, 19, Make().Real(limit)); }

    // ---- Picture descriptor (class 2) ----
    // LINE AND EDGE TYPE DEFINITION: the repeat length is a VDC value when the
    // line width mode is absolute (`vdcLength`), else a real.
    CgmWriter& LineAndEdgeTypeDefinition(int type, double length, bool vdcLength, const std::vector<int>& elements) {
        Params p = Make().Index(type);
        if (vdcLength)
            p.Vdc(length);
        else
            p.Real(length);
        for (int e : elements) p.Integer(e);
        return Element(2, 17, p);
    }

    // ---- Primitives (class 4) ----
    CgmWriter& Polyline(const std::vector<std::pair<double, double>>& pts) { return Element(4, 1, Make().Points(pts)); }
    CgmWriter& DisjointPolyline(const std::vector<std::pair<double, double>>& pts) {
        return Element(4, 2, Make().Points(pts));
    }
    CgmWriter& Polymarker(const std::vector<std::pair<double, double>>& pts) {
        return Element(4, 3, Make().Points(pts));
    }
    CgmWriter& Text(double x, double y, const std::string& s, int final = 1) {
        return Element(4, 4, Make().Point(x, y).Enum(final).String(s));
    }
    CgmWriter& Polygon(const std::vector<std::pair<double, double>>& pts) { return Element(4, 7, Make().Points(pts)); }
    // Points with edge-out flags: 0 invisible, 1 visible, 2 close invisible, 3 close visible.
    CgmWriter& PolygonSet(const std::vector<std::pair<std::pair<double, double>, int>>& pts) {
        Params p = Make();
        for (auto& e : pts) p.Point(e.first.first, e.first.second).Enum(e.second);
        return Element(4, 8, p);
    }
    CgmWriter& Rectangle(double x1, double y1, double x2, double y2) {
        return Element(4, 11, Make().Point(x1, y1).Point(x2, y2));
    }
    CgmWriter& Circle(double x, double y, double r) { return Element(4, 12, Make().Point(x, y).Vdc(r)); }

    // ---- Attributes (class 5) ----
    CgmWriter& LineType(int t) { return Element(5, 2, Make().Index(t)); }
    CgmWriter& LineWidth(double w) { return Element(5, 3, Make().Real(w)); }
    CgmWriter& LineColour(int indexOrRed, int g = 0, int b = 0) {
        return Element(5, 4, Make().Colour(indexOrRed, g, b));
    }
    CgmWriter& CharacterHeight(double h) { return Element(5, 15, Make().Vdc(h)); }
    CgmWriter& TextColour(int indexOrRed, int g = 0, int b = 0) {
        return Element(5, 14, Make().Colour(indexOrRed, g, b));
    }
    CgmWriter& InteriorStyle(int s) { return Element(5, 22, Make().Enum(s)); }
    CgmWriter& FillColour(int indexOrRed, int g = 0, int b = 0) {
        return Element(5, 23, Make().Colour(indexOrRed, g, b));
    }
    CgmWriter& EdgeVisibility(int on) { return Element(5, 30, Make().Enum(on)); }
    CgmWriter& EdgeColour(int indexOrRed, int g = 0, int b = 0) {
        return Element(5, 29, Make().Colour(indexOrRed, g, b));
    }
    // Start index, then direct colours.
    CgmWriter& ColourTable(int start, const std::vector<std::array<int, 3>>& colours) {
        Params p = Make();
        p.ColourIndex(start);
        for (auto& c : colours) p.Rgb(c[0], c[1], c[2]);
        return Element(5, 34, p);
    }

    // ---- Curves, text and attributes (classes 4 and 5) ----
    CgmWriter& RestrictedText(double width, double height, double x, double y, const std::string& s, int final = 1) {
        return Element(4, 5, Make().Vdc(width).Vdc(height).Point(x, y).Enum(final).String(s));
    }
    CgmWriter& Arc3Point(double x1, double y1, double x2, double y2, double x3, double y3) {
        return Element(4, 13, Make().Point(x1, y1).Point(x2, y2).Point(x3, y3));
    }
    // closeType: 0 pie, 1 chord.
    CgmWriter& Arc3PointClose(double x1, double y1, double x2, double y2, double x3, double y3, int closeType) {
        return Element(4, 14, Make().Point(x1, y1).Point(x2, y2).Point(x3, y3).Enum(closeType));
    }
    CgmWriter& ArcCentre(double cx, double cy, double dxs, double dys, double dxe, double dye, double r) {
        return Element(4, 15, Make().Point(cx, cy).Vdc(dxs).Vdc(dys).Vdc(dxe).Vdc(dye).Vdc(r));
    }
    CgmWriter& ArcCentreClose(double cx, double cy, double dxs, double dys, double dxe, double dye, double r,
                              int closeType) {
        return Element(4, 16, Make().Point(cx, cy).Vdc(dxs).Vdc(dys).Vdc(dxe).Vdc(dye).Vdc(r).Enum(closeType));
    }
    // Centre and the end points of two conjugate diameters.
    CgmWriter& Ellipse(double cx, double cy, double x1, double y1, double x2, double y2) {
        return Element(4, 17, Make().Point(cx, cy).Point(x1, y1).Point(x2, y2));
    }
    CgmWriter& EllipticalArc(double cx, double cy, double x1, double y1, double x2, double y2, double dxs, double dys,
                             double dxe, double dye) {
        return Element(4, 18, Make().Point(cx, cy).Point(x1, y1).Point(x2, y2).Vdc(dxs).Vdc(dys).Vdc(dxe).Vdc(dye));
    }
    CgmWriter& EllipticalArcClose(double cx, double cy, double x1, double y1, double x2, double y2, double dxs,
                                  double dys, double dxe, double dye, int closeType) {
        return Element(
            4, 19,
            Make().Point(cx, cy).Point(x1, y1).Point(x2, y2).Vdc(dxs).Vdc(dys).Vdc(dxe).Vdc(dye).Enum(closeType));
    }
    // continuity: 1 discontinuous (4 points per segment), 2 continuous (4, then 3 per segment).
    CgmWriter& PolyBezier(int continuity, const std::vector<std::pair<double, double>>& pts) {
        return Element(4, 26, Make().Index(continuity).Points(pts));
    }
    // NON-UNIFORM (RATIONAL) B-SPLINE: order and count as VDC-precision
    // integers, control points as VDC, knots, range and weights as VDC reals.
    CgmWriter& BSpline(int order, const std::vector<std::pair<double, double>>& pts, const std::vector<double>& knots,
                       double start, double end, const std::vector<double>* weights = nullptr) {
        Params p = Make();
        p.Int(order, P.VdcInteger).Int(static_cast<int64_t>(pts.size()), P.VdcInteger);
        for (auto& pt : pts) {
            if (P.VdcType == 1)
                p.RealAs(pt.first, P.VdcReal, P.VdcRealForm).RealAs(pt.second, P.VdcReal, P.VdcRealForm);
            else
                p.Int(static_cast<int64_t>(std::llround(pt.first)), P.VdcInteger)
                    .Int(static_cast<int64_t>(std::llround(pt.second)), P.VdcInteger);
        }
        for (double k : knots) p.RealAs(k, P.VdcReal, P.VdcRealForm);
        p.RealAs(start, P.VdcReal, P.VdcRealForm).RealAs(end, P.VdcReal, P.VdcRealForm);
        if (weights)
            for (double w : *weights) p.RealAs(w, P.VdcReal, P.VdcRealForm);
        return Element(4, weights ? 25 : 24, p);
    }
    CgmWriter& MarkerColour(int indexOrRed, int g = 0, int b = 0) {
        return Element(5, 8, Make().Colour(indexOrRed, g, b));
    }
    CgmWriter& TextFontIndex(int i) { return Element(5, 10, Make().Index(i)); }
    CgmWriter& CharacterExpansion(double f) { return Element(5, 12, Make().Real(f)); }
    // Up vector, then base vector.
    CgmWriter& CharacterOrientation(double xu, double yu, double xb, double yb) {
        return Element(5, 16, Make().Vdc(xu).Vdc(yu).Vdc(xb).Vdc(yb));
    }
    CgmWriter& TextPath(int path) { return Element(5, 17, Make().Enum(path)); }
    CgmWriter& TextAlignment(int horizontal, int vertical, double contH = 0.0, double contV = 0.0) {
        return Element(5, 18, Make().Enum(horizontal).Enum(vertical).Real(contH).Real(contV));
    }
    CgmWriter& HatchIndex(int h) { return Element(5, 24, Make().Index(h)); }
    CgmWriter& EdgeType(int t) { return Element(5, 27, Make().Index(t)); }
    CgmWriter& LineCap(int cap, int dashCap) { return Element(5, 37, Make().Index(cap).Index(dashCap)); }
    CgmWriter& LineJoin(int join) { return Element(5, 38, Make().Index(join)); }
    CgmWriter& EdgeCap(int cap, int dashCap) { return Element(5, 44, Make().Index(cap).Index(dashCap)); }
    CgmWriter& EdgeJoin(int join) { return Element(5, 45, Make().Index(join)); }
    CgmWriter& EdgeWidth(double w) { return Element(5, 28, Make().Real(w)); }

    const Bytes& Data() const { return Out; }

    bool Save(const std::string& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = Out.empty() || std::fwrite(Out.data(), 1, Out.size(), f) == Out.size();
        return std::fclose(f) == 0 && ok;
    }

    Bytes Out;

private:
    void Header(int cls, int id, int length) {
        int word = (cls & 0xF) << 12 | (id & 0x7F) << 5 | (length & 0x1F);
        Out.push_back(static_cast<uint8_t>(word >> 8));
        Out.push_back(static_cast<uint8_t>(word & 0xFF));
    }
    void WriteLong(int cls, int id, const Bytes& params, const std::vector<size_t>& parts) {
        Header(cls, id, 31);
        size_t done = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            size_t n = parts[i];
            bool more = i + 1 < parts.size();
            Out.push_back(static_cast<uint8_t>((more ? 0x80 : 0) | ((n >> 8) & 0x7F)));
            Out.push_back(static_cast<uint8_t>(n & 0xFF));
            for (size_t k = 0; k < n && done < params.size(); ++k) Out.push_back(params[done++]);
        }
    }
};

}  // namespace cgmtest
