// Deterministic generator of large, realistic CGM files for the benchmarks.
//
//   bench-gen OUTDIR SIZE_MB [KIND...]
//
// Kinds: plot (polyline-heavy binary plot), plot-text (the same in clear
// text), polysets (polygon sets with holes), labels (text-heavy sheets),
// pictures (many small pictures), cells (cell arrays); and two files of a
// fixed size that SIZE_MB does not change, named without it: polymarker-100k
// (one POLYMARKER of 100,000 plus markers) and polyline-500k (one POLYLINE of
// 500,000 points), which should load in about the same time and memory. Every
// file is also written as a gzip copy (NAME.gz). The same arguments always
// give the same bytes.

#include "../../tests/support/CgmWriter.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A small deterministic generator (xorshift), so files never depend on the
// standard library's random engines.
struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint64_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }
};

class Sink {
public:
    explicit Sink(const std::string& path) : Path(path), File(std::fopen(path.c_str(), "wb")) {}
    ~Sink() {
        if (File) std::fclose(File);
    }
    bool Ok() const { return File != nullptr; }
    void Put(const std::vector<uint8_t>& b) {
        if (!b.empty()) std::fwrite(b.data(), 1, b.size(), File);
        Size += b.size();
    }
    void Put(const std::string& s) {
        std::fwrite(s.data(), 1, s.size(), File);
        Size += s.size();
    }
    size_t Size = 0;
    std::string Path;

private:
    std::FILE* File;
};

// Moves what the writer holds to the file.
void Drain(cgmtest::CgmWriter& w, Sink& out) {
    out.Put(w.Out);
    w.Out.clear();
}

void Header(cgmtest::CgmWriter& w, const char* name) {
    w.BeginMetafile(name);
    w.MetafileVersion(1);
    w.MaximumColourIndex(255);
    w.FontList({"Helvetica", "Times-Roman", "Courier"});
}

void PictureStart(cgmtest::CgmWriter& w, int n) {
    w.BeginPicture("picture " + std::to_string(n));
    w.VdcExtent(0, 0, 32767, 32767);
    w.BackgroundColour(255, 255, 255);
    w.BeginPictureBody();
    w.ColourTable(1, {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {40, 40, 40}});
}

void Plot(Sink& out, size_t target) {
    cgmtest::CgmWriter w;
    Rng rng;
    Header(w, "plot");
    int picture = 0;
    while (out.Size + w.Out.size() < target) {
        PictureStart(w, ++picture);
        // A plot: axes, then curves of 2000 points each.
        w.LineColour(4);
        w.Polyline({{1000, 1000}, {31000, 1000}});
        w.Polyline({{1000, 1000}, {1000, 31000}});
        for (int curve = 0; curve < 200 && out.Size + w.Out.size() < target; ++curve) {
            w.LineColour(1 + curve % 3);
            w.LineType(1 + curve % 5);
            std::vector<std::pair<double, double>> pts;
            pts.reserve(2000);
            double phase = rng.Unit() * 6.28, amp = 3000 + rng.Unit() * 9000;
            for (int i = 0; i < 2000; ++i) {
                double x = 1000 + i * 15.0;
                double y = 16000 + amp * std::sin(phase + i * 0.01) + (rng.Unit() - 0.5) * 400;
                pts.emplace_back(std::floor(x), std::floor(y));
            }
            w.Polyline(pts);
            if (w.Out.size() > (1 << 20)) Drain(w, out);
        }
        w.EndPicture();
    }
    w.EndMetafile();
    Drain(w, out);
}

void PlotText(Sink& out, size_t target) {
    Rng rng;
    out.Put(
        std::string("BEGMF 'plot';\nMFVERSION 1;\nMFELEMLIST 'DRAWINGPLUS';\nVDCTYPE INTEGER;\nMAXCOLRINDEX 255;\n"));
    int picture = 0;
    std::string buf;
    while (out.Size + buf.size() < target) {
        // The colour table belongs to the picture descriptor: a clear-text
        // body does not take one.
        buf += "BEGPIC 'picture " + std::to_string(++picture) + "';\nVDCEXT 0 0 32767 32767;\nBACKCOLR 255 255 255;\n";
        buf += "COLRTABLE 1 255 0 0 0 128 0 0 0 255 40 40 40;\nBEGPICBODY;\n";
        buf += "LINECOLR 4;\nLINE 1000,1000 31000,1000;\nLINE 1000,1000 1000,31000;\n";
        for (int curve = 0; curve < 200 && out.Size + buf.size() < target; ++curve) {
            buf += "LINECOLR " + std::to_string(1 + curve % 3) + ";\nLINETYPE " + std::to_string(1 + curve % 5) +
                   ";\nLINE";
            double phase = rng.Unit() * 6.28, amp = 3000 + rng.Unit() * 9000;
            for (int i = 0; i < 2000; ++i) {
                long x = 1000 + i * 15;
                long y = static_cast<long>(16000 + amp * std::sin(phase + i * 0.01) + (rng.Unit() - 0.5) * 400);
                buf += (i % 8 == 0) ? "\n " : " ";
                buf += std::to_string(x) + "," + std::to_string(y);
            }
            buf += ";\n";
            if (buf.size() > (1 << 20)) {
                out.Put(buf);
                buf.clear();
            }
        }
        buf += "ENDPIC;\n";
    }
    buf += "ENDMF;\n";
    out.Put(buf);
}

void PolygonSets(Sink& out, size_t target) {
    cgmtest::CgmWriter w;
    Rng rng;
    Header(w, "polysets");
    int picture = 0;
    while (out.Size + w.Out.size() < target) {
        PictureStart(w, ++picture);
        w.InteriorStyle(1);
        for (int i = 0; i < 2000 && out.Size + w.Out.size() < target; ++i) {
            double x = rng.Unit() * 30000, y = rng.Unit() * 30000, s = 50 + rng.Unit() * 500;
            w.FillColour(1 + i % 3);
            // A square with a square hole, each contour closed.
            w.PolygonSet({{{x, y}, 1},
                          {{x + s, y}, 1},
                          {{x + s, y + s}, 1},
                          {{x, y + s}, 3},
                          {{x + s / 4, y + s / 4}, 1},
                          {{x + 3 * s / 4, y + s / 4}, 1},
                          {{x + 3 * s / 4, y + 3 * s / 4}, 1},
                          {{x + s / 4, y + 3 * s / 4}, 3}});
            if (w.Out.size() > (1 << 20)) Drain(w, out);
        }
        w.EndPicture();
    }
    w.EndMetafile();
    Drain(w, out);
}

void Labels(Sink& out, size_t target) {
    cgmtest::CgmWriter w;
    Rng rng;
    Header(w, "labels");
    static const char* kWords[] = {"valve",        "bracket",   "bolt M6", "see detail A",
                                   "torque 25 Nm", "part 4711", "washer"};
    int picture = 0;
    while (out.Size + w.Out.size() < target) {
        PictureStart(w, ++picture);
        for (int i = 0; i < 5000 && out.Size + w.Out.size() < target; ++i) {
            w.TextColour(1 + i % 3);
            w.CharacterHeight(100 + (i % 7) * 20);
            w.Text(std::floor(rng.Unit() * 30000), std::floor(rng.Unit() * 30000), kWords[rng.Next() % 7]);
            if (w.Out.size() > (1 << 20)) Drain(w, out);
        }
        w.EndPicture();
    }
    w.EndMetafile();
    Drain(w, out);
}

void Pictures(Sink& out, size_t target) {
    cgmtest::CgmWriter w;
    Rng rng;
    Header(w, "pictures");
    int picture = 0;
    while (out.Size + w.Out.size() < target) {
        PictureStart(w, ++picture);
        for (int i = 0; i < 20; ++i) {
            double x = rng.Unit() * 30000, y = rng.Unit() * 30000;
            w.Polyline({{x, y}, {x + 500, y}, {x + 500, y + 500}});
            w.Rectangle(x, y, x + 200, y + 200);
            w.Circle(x, y, 100);
        }
        w.Text(100, 100, "sheet " + std::to_string(picture));
        w.EndPicture();
        if (w.Out.size() > (1 << 20)) Drain(w, out);
    }
    w.EndMetafile();
    Drain(w, out);
}

void Cells(Sink& out, size_t target) {
    cgmtest::CgmWriter w;
    Rng rng;
    Header(w, "cells");
    int picture = 0;
    while (out.Size + w.Out.size() < target) {
        PictureStart(w, ++picture);
        for (int i = 0; i < 50 && out.Size + w.Out.size() < target; ++i) {
            const int nx = 256, ny = 256;
            double x = rng.Unit() * 28000, y = rng.Unit() * 28000;
            // CELL ARRAY: corners P, Q, R; nx, ny; local colour precision 8; packed mode 1.
            cgmtest::Params p = w.Make();
            p.Point(x, y).Point(x + 2000, y + 2000).Point(x + 2000, y);
            p.Integer(nx).Integer(ny).Integer(8).Enum(1);
            std::vector<uint8_t> cells(static_cast<size_t>(nx) * ny);
            for (int r = 0; r < ny; ++r)
                for (int c = 0; c < nx; ++c)
                    cells[static_cast<size_t>(r) * nx + c] = static_cast<uint8_t>((r ^ c) & 0xFF);
            p.Raw(cells);
            w.Element(4, 9, p);
            Drain(w, out);
        }
        w.EndPicture();
    }
    w.EndMetafile();
    Drain(w, out);
}

// A scatter plot: one picture holding axes and one POLYMARKER of 100,000
// plus markers.
void Polymarker(Sink& out, size_t) {
    cgmtest::CgmWriter w;
    Rng rng;
    Header(w, "polymarker");
    PictureStart(w, 1);
    w.LineColour(4);
    w.Polyline({{1000, 1000}, {31000, 1000}});
    w.Polyline({{1000, 1000}, {1000, 31000}});
    w.Element(5, 6, w.Make().Index(2));  // MARKER TYPE plus
    w.MarkerColour(1);
    std::vector<std::pair<double, double>> pts;
    pts.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        pts.emplace_back(std::floor(1000 + rng.Unit() * 30000), std::floor(1000 + rng.Unit() * 30000));
    w.Polymarker(pts);
    w.EndPicture();
    w.EndMetafile();
    Drain(w, out);
}

// The same picture with one POLYLINE of 500,000 points instead.
void LongPolyline(Sink& out, size_t) {
    cgmtest::CgmWriter w;
    Rng rng;
    Header(w, "polyline");
    PictureStart(w, 1);
    w.LineColour(4);
    w.Polyline({{1000, 1000}, {31000, 1000}});
    w.Polyline({{1000, 1000}, {1000, 31000}});
    w.LineColour(1);
    std::vector<std::pair<double, double>> pts;
    pts.reserve(500000);
    for (int i = 0; i < 500000; ++i) {
        double x = 1000 + i * (30000.0 / 500000);
        double y = 16000 + 12000 * std::sin(i * 0.0005) + (rng.Unit() - 0.5) * 400;
        pts.emplace_back(std::floor(x), std::floor(y));
    }
    w.Polyline(pts);
    w.EndPicture();
    w.EndMetafile();
    Drain(w, out);
}

bool Gzip(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    gzFile out = gzopen((path + ".gz").c_str(), "wb6");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> buf(1 << 20);
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
        if (gzwrite(out, buf.data(), static_cast<unsigned>(n)) != static_cast<int>(n)) ok = false;
    std::fclose(in);
    return gzclose(out) == Z_OK && ok;
}

struct Kind {
    const char* Name;
    const char* Suffix;
    void (*Make)(Sink&, size_t);
    bool FixedSize = false;  // named without the size, which it ignores
};

const Kind kKinds[] = {
    {"plot", ".bin.cgm", Plot},
    {"plot-text", ".txt.cgm", PlotText},
    {"polysets", ".bin.cgm", PolygonSets},
    {"labels", ".bin.cgm", Labels},
    {"pictures", ".bin.cgm", Pictures},
    {"cells", ".bin.cgm", Cells},
    {"polymarker-100k", ".bin.cgm", Polymarker, true},
    {"polyline-500k", ".bin.cgm", LongPolyline, true},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-gen OUTDIR SIZE_MB [KIND...]\nkinds:");
        for (const auto& k : kKinds) std::fprintf(stderr, " %s", k.Name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::string dir = argv[1];
    double mb = std::atof(argv[2]);
    if (!(mb > 0)) {
        std::fprintf(stderr, "bench-gen: SIZE_MB must be positive\n");
        return 2;
    }
    size_t target = static_cast<size_t>(mb * 1e6);
    for (const auto& k : kKinds) {
        bool wanted = argc == 3;
        for (int i = 3; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], k.Name) == 0;
        if (!wanted) continue;
        std::string path = dir + "/" + k.Name + (k.FixedSize ? std::string() : std::string("-") + argv[2] + "MB") +
                           k.Suffix;
        {
            Sink out(path);
            if (!out.Ok()) {
                std::fprintf(stderr, "bench-gen: cannot write %s\n", path.c_str());
                return 1;
            }
            k.Make(out, target);
        }
        if (!Gzip(path)) {
            std::fprintf(stderr, "bench-gen: cannot gzip %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
