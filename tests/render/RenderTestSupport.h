#pragma once
// Drawings built by hand, rendered through lmgrender to real files, and
// probed: pixels of PNGs in drawing coordinates, text of SVGs and PDFs.

#include "lm2d/DrawingData.h"
#include "lmrender/OutputFile.h"
#include "lmrender/PageLayout.h"
#include "lmrender/SheetRenderer.h"
#include "support/TempFile.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace rendertest {

using cgmtest::TempDir;

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Rgb {
    int R = 0, G = 0, B = 0;
    bool operator==(const Rgb& o) const { return R == o.R && G == o.G && B == o.B; }
    bool Near(const Rgb& o, int tolerance = 40) const {
        return std::abs(R - o.R) <= tolerance && std::abs(G - o.G) <= tolerance && std::abs(B - o.B) <= tolerance;
    }
    bool White() const { return Near({255, 255, 255}, 10); }
};
inline std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "rgb(" << c.R << "," << c.G << "," << c.B << ")";
}

const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kBlack{0, 0, 0};

// One drawing with one sheet; the members of the drawing are set directly
// before each Add, as a loader does.
struct Scene {
    Scene() : Drawing(new lm2d::DrawingData()), Sheet(Drawing->GetDrawingSheet(0, true)) {}

    lm2d::DrawingData& D() { return *Drawing; }

    void Line(std::initializer_list<dg::DPoint2D> pts, bool disjoint = false) {
        lm2d::dvPoint2DList list;
        for (const auto& p : pts) list.Add(p);
        Drawing->CurrentPen = 0;
        Sheet->AddPolyline(list, disjoint);
    }
    void Polygon(std::initializer_list<dg::DPoint2D> pts) {
        lm2d::dvPoint2DList list;
        for (const auto& p : pts) list.Add(p);
        Drawing->CurrentPen = 2;
        Sheet->AddPolygon(list);
    }
    void Rect(double x1, double y1, double x2, double y2) {
        const dg::DPoint2D corners[] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
        Drawing->CurrentPen = 2;
        Sheet->AddPolygon(4, corners);
    }
    // Two zero-length segments at (0, 0) and (100, 100): they draw nothing
    // but make the page that box plus its margin.
    void Frame() {
        lm2d::dvPoint2DList list;
        list.Add(0, 0);
        list.Add(0, 0);
        list.Add(100, 100);
        list.Add(100, 100);
        int pen = Drawing->CurrentPen;
        Drawing->CurrentPen = 0;
        Sheet->AddPolyline(list, true);
        Drawing->CurrentPen = pen;
    }
    void Colour(int pen, float r, float g, float b, float a = 1.0f) {
        Drawing->Pens.SetPenIndexColor(pen, dg::Color(r, g, b, a));
    }

    lm2d::DrawingDataPtr Drawing;
    lm2d::DrawingSheetData* Sheet;
};

// A PNG rendered from a scene, read back from its file.
class Picture {
public:
    Picture(const Scene& scene, double width = 400, unsigned sheet = 0) {
        TempDir dir;
        std::string path = dir.File("out.png");
        lmrender::SizeRequest size;
        size.Width = width;
        std::string error;
        Ok = lmrender::WriteSheetFile(*scene.Drawing, sheet, lmrender::OutputFormat::Png, size, path, error);
        EXPECT_TRUE(Ok) << error;
        Page = lmrender::LayoutSheet(*scene.Drawing->GetDrawingSheet(sheet, false), lmrender::OutputFormat::Png, size);
        Surface = cairo_image_surface_create_from_png(path.c_str());
        EXPECT_EQ(cairo_surface_status(Surface), CAIRO_STATUS_SUCCESS);
        Width = cairo_image_surface_get_width(Surface);
        Height = cairo_image_surface_get_height(Surface);
    }
    // The scene drawn straight onto a white side x side image surface, as a
    // program that embeds the renderer would; with a clip Width above 0,
    // through its clip of that many pixels from the left.
    struct CallerClip {
        double Width;
    };
    Picture(const Scene& scene, int side, CallerClip clip) {
        const lm2d::DrawingSheetData& sheet = *scene.Drawing->GetDrawingSheet(0, false);
        lmrender::SizeRequest size;
        size.Width = side;
        Page = lmrender::LayoutPage(lmrender::SheetExtent(sheet), 0, size);
        Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
        cairo_t* cr = cairo_create(Surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        if (clip.Width > 0) {
            cairo_rectangle(cr, 0, 0, clip.Width, side);
            cairo_clip(cr);
        }
        lmrender::DrawSheet(cr, *scene.Drawing, sheet, Page, false);
        cairo_destroy(cr);
        cairo_surface_flush(Surface);
        Ok = cairo_surface_status(Surface) == CAIRO_STATUS_SUCCESS;
        Width = Height = side;
    }
    ~Picture() { cairo_surface_destroy(Surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The pixel at device position (ix, iy); white outside the image.
    Rgb Pixel(int ix, int iy) const {
        if (ix < 0 || iy < 0 || ix >= Width || iy >= Height) return kWhite;
        const unsigned char* data = cairo_image_surface_get_data(Surface);
        int stride = cairo_image_surface_get_stride(Surface);
        uint32_t v = *reinterpret_cast<const uint32_t*>(data + iy * stride + ix * 4);
        return {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
    }
    // The pixel under drawing position (x, y).
    Rgb At(double x, double y) const {
        return Pixel(static_cast<int>(std::floor(Page.X(x))), static_cast<int>(std::floor(Page.Y(y))));
    }
    // Whether any pixel within `radius` pixels of drawing position (x, y)
    // is not white.
    bool InkNear(double x, double y, int radius = 2) const {
        int cx = static_cast<int>(std::floor(Page.X(x))), cy = static_cast<int>(std::floor(Page.Y(y)));
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (!Pixel(cx + dx, cy + dy).White()) return true;
        return false;
    }
    // Ink and white samples along the drawing segment a-b, one per pixel.
    void Scan(dg::DPoint2D a, dg::DPoint2D b, int& ink, int& blank) const {
        ink = blank = 0;
        double len = std::hypot(Page.X(b.x) - Page.X(a.x), Page.Y(b.y) - Page.Y(a.y));
        int n = std::max(1, static_cast<int>(len));
        for (int i = 0; i <= n; ++i) {
            double t = static_cast<double>(i) / n;
            if (At(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t).White())
                ++blank;
            else
                ++ink;
        }
    }
    // Changes between ink and white along the segment.
    int Transitions(dg::DPoint2D a, dg::DPoint2D b) const {
        double len = std::hypot(Page.X(b.x) - Page.X(a.x), Page.Y(b.y) - Page.Y(a.y));
        int n = std::max(1, static_cast<int>(len)), changes = 0;
        bool last = At(a.x, a.y).White();
        for (int i = 1; i <= n; ++i) {
            double t = static_cast<double>(i) / n;
            bool now = At(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t).White();
            if (now != last) ++changes;
            last = now;
        }
        return changes;
    }

    bool Ok = false;
    lmrender::PageLayout Page;
    cairo_surface_t* Surface = nullptr;
    int Width = 0, Height = 0;
};

// A BMP file image of w x h pixels, rows bottom-up, from top-down RGB rows.
inline std::vector<unsigned char> Bmp(int w, int h, const std::vector<Rgb>& topDown) {
    int stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> b(54 + static_cast<size_t>(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& c = topDown[static_cast<size_t>((h - 1 - y) * w + x)];
            unsigned char* p = &b[54 + static_cast<size_t>(y) * stride + x * 3];
            p[0] = static_cast<unsigned char>(c.B);
            p[1] = static_cast<unsigned char>(c.G);
            p[2] = static_cast<unsigned char>(c.R);
        }
    return b;
}

// Hands a copy of `block` to the sheet, as AddDIB takes it over.
inline void AddBitmap(Scene& s, const std::vector<unsigned char>& block, float left, float top, float right,
                      float bottom, unsigned long size) {
    unsigned char* copy = new unsigned char[block.size() ? block.size() : 1];
    std::copy(block.begin(), block.end(), copy);
    s.Sheet->AddDIB(left, top, right, bottom, copy, size, false);
}

}  // namespace rendertest
