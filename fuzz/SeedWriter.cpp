// Writes small seed inputs for the fuzz targets: tiles made by the image
// libraries themselves (JPEG, PNG, T.6) behind the tile header of
// tests/support/TileInput.h, and binary metafiles made with the test-side
// writer.
//   fuzz_seeds DIR    writes DIR/<Target>/<name>
#include "CgmWriter.h"
#include "ImageEncoders.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using cgmtest::Bytes;
namespace fs = std::filesystem;

void Put(const fs::path& dir, const std::string& target, const std::string& name, const Bytes& b) {
    fs::create_directories(dir / target);
    std::FILE* f = std::fopen((dir / target / name).c_str(), "wb");
    if (!f) return;
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// Tile header (TileInput.h): w x h cells, 16-bit index and integer precision,
// 8-bit colour precision.
Bytes Header(int w, int h, bool direct, int extra = 0) {
    return {static_cast<uint8_t>(w - 1), static_cast<uint8_t>(h - 1), static_cast<uint8_t>(0x09 | (direct ? 0x40 : 0)),
            static_cast<uint8_t>(extra << 5)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Group(int type, int count, const Bytes& members) {
    Bytes g{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(count >> 8),
            static_cast<uint8_t>(count)};
    g.insert(g.end(), members.begin(), members.end());
    return g;
}
Bytes Record(const Bytes& groups) {
    Bytes out{static_cast<uint8_t>(groups.size())};
    out.insert(out.end(), groups.begin(), groups.end());
    return out;
}

Bytes Jpeg(int w, int h, int components, bool progressive) {
    Bytes samples(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(components));
    const size_t stride = static_cast<size_t>(w) * static_cast<size_t>(components);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(((i % stride) * 37 + (i / stride) * 11) & 0xFF);
    return imageenc::EncodeJpeg(w, h, components, samples, 50, progressive);
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* b = static_cast<Bytes*>(png_get_io_ptr(png));
    b->insert(b->end(), data, data + n);
}
void PngFlush(png_structp) {}

// Whole PNG stream without its signature.
Bytes Png(int w, int h, int colourType, int depth, bool interlaced) {
    Bytes b;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &b, PngWrite, PngFlush);
    png_set_IHDR(png, info, w, h, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 4);
    png_write_info(png, info);
    int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
    std::vector<unsigned char> row(static_cast<size_t>(w) * channels * (depth == 16 ? 2 : 1) + 8);
    int passes = png_set_interlace_handling(png);
    for (int p = 0; p < passes; ++p)
        for (int y = 0; y < h; ++y) {
            for (size_t x = 0; x < row.size(); ++x)
                row[x] = static_cast<unsigned char>((x * 13 + y * 7) & (depth < 8 ? 0x55 : 0xFF));
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    b.erase(b.begin(), b.begin() + 8);
    return b;
}

// Splits a stream (without signature) into its chunks before IDAT and the rest.
void SplitPng(const Bytes& s, Bytes* head, Bytes* rest) {
    std::vector<Bytes> chunks;
    size_t at = 0;
    while (at + 8 <= s.size()) {
        uint32_t n = static_cast<uint32_t>(s[at]) << 24 | s[at + 1] << 16 | s[at + 2] << 8 | s[at + 3];
        if (std::string(s.begin() + at + 4, s.begin() + at + 8) == "IDAT") break;
        chunks.emplace_back(s.begin() + at, s.begin() + at + 12 + n);
        at += 12 + n;
    }
    Bytes members;
    for (const Bytes& c : chunks) {
        members.insert(members.end(), c.begin(), c.end());
        if (c.size() & 1) members.push_back(0);
    }
    *head = Group(20, static_cast<int>(chunks.size()), members);
    rest->assign(s.begin() + at, s.end());
}

Bytes T6(int w, int h) {
    std::vector<std::vector<bool>> image(static_cast<size_t>(h), std::vector<bool>(static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image[static_cast<size_t>(y)][static_cast<size_t>(x)] = ((0x0F << (y % 5)) >> (7 - x % 8)) & 1;
    return imageenc::EncodeT6(image);
}

using Points = std::vector<std::pair<std::pair<double, double>, int>>;

// A closed outline of a polygon set: edge-out flag 3 (close visible) on its last point.
void Outline(Points& set, const std::vector<std::pair<double, double>>& pts) {
    for (size_t i = 0; i < pts.size(); ++i) set.push_back({pts[i], i + 1 == pts.size() ? 3 : 1});
}

std::vector<std::pair<double, double>> Star(int spikes, double inner, double outer, double cx, double cy) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 2 * spikes; ++i) {
        double a = M_PI * i / spikes, r = (i & 1) ? inner : outer;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

Bytes Metafile(const Points& set) {
    cgmtest::CgmWriter w;
    w.BeginMetafile("seed");
    w.MetafileVersion(1);
    w.BeginPicture("p");
    w.BeginPictureBody();
    w.InteriorStyle(1);
    w.PolygonSet(set);
    w.EndPicture();
    w.EndMetafile();
    return w.Data();
}

// Markers of every type in both size modes, and 16-bit direct colours with
// their colour value extent.
Bytes MarkersAndColours() {
    cgmtest::CgmWriter w;
    w.BeginMetafile("seed");
    w.ColourPrecision(16);
    w.Element(1, 10, w.Make().Rgb(0, 0, 0).Rgb(65535, 65535, 65535));
    cgmtest::CgmWriter inner;
    Bytes defaults = inner.ElementBytes(2, 6, inner.Make().Point(0, 0).Point(1000, 800));
    Bytes mode = inner.ElementBytes(2, 4, inner.Make().Enum(1));
    defaults.insert(defaults.end(), mode.begin(), mode.end());
    w.MetafileDefaults(defaults);
    w.BeginPicture("p");
    w.ColourTable(1, {{0, 0, 65535}, {45875, 32768, 0}});
    w.BeginPictureBody();
    for (int type = 1; type <= 6; ++type) {
        w.Element(5, 6, w.Make().Index(type));
        w.Element(5, 7, w.Make().Real(1.5));
        w.MarkerColour(type % 3);
        w.Polymarker({{100.0 * type, 100}, {100.0 * type, 300}, {100.0 * type + 50, 500}});
    }
    w.EndPicture();
    w.BeginPicture("absolute");
    w.Element(2, 4, w.Make().Enum(0));
    w.ColourSelectionMode(1);
    w.VdcExtent(0, 0, 500, 500);
    w.BeginPictureBody();
    w.Element(5, 7, w.Make().Vdc(12));
    w.MarkerColour(45875, 32768, 0);
    w.Polymarker({{10, 10}, {20, 20}});
    w.EndPicture();
    w.EndMetafile();
    return w.Data();
}

// Text and geometry both encodings share: restricted text, alignment, paths,
// fonts, the reversed centre arc, Bezier curves and polygon sets.
const char kTextGeometry[] =
    "BEGMF 'seed'; FONTLIST 'Helvetica' 'Times-Roman';\n"
    "BEGPIC 'p'; BEGPICBODY;\n"
    "TEXTFONTINDEX 2; TEXTALIGN ctr half 0.0 0.0; RESTRTEXT 400 100 (50, 50) final 'restricted';\n"
    "TEXTPATH left; TEXT 500 500 final 'left'; TEXTPATH up; TEXT 600 100 final 'up'; TEXTPATH right;\n"
    "ARCCTRREV (100, 100) (0, 1024) (1024, 0) 64; ARC3PTCLOSE 0 0 40000 5 2 0 PIE;\n"
    "POLYBEZIER 2 (0,0) (10,20) (30,20) (40,0) (50,-20) (70,-20) (80,0);\n"
    "PARABARC (40,60) (0,0) (80,0);\n"
    "INTSTYLE SOLID; POLYGONSET (0,0) vis (100,0) vis (100,100) invis (0,100) closevis (20,20) invis (80,20) "
    "invis (50,80) closeinvis;\n"
    "ENDPIC; ENDMF;\n";

Bytes BinaryTextGeometry() {
    cgmtest::CgmWriter w;
    w.BeginMetafile("seed");
    w.MetafileVersion(1);
    w.BeginPicture("p");
    w.BeginPictureBody();
    w.Element(5, 17, w.Make().Enum(1));  // TEXT PATH left
    w.Text(500, 500, "left");
    w.RestrictedText(400, 100, 50, 50, "restricted");
    w.Element(4, 20, w.Make().Point(100, 100).Vdc(0).Vdc(1024).Vdc(1024).Vdc(0).Vdc(64));  // ARC CENTRE REVERSED
    w.Element(4, 23, w.Make().Points({{512, 900}, {100, 100}, {900, 100}}));               // PARABOLIC ARC
    w.EndPicture();
    w.EndMetafile();
    return w.Data();
}

// Clipping, defined line types, ends and corners.
Bytes BinaryControls() {
    cgmtest::CgmWriter w;
    w.BeginMetafile("seed");
    w.MetafileVersion(3);
    w.MetafileDefaults(w.ElementBytes(3, 6, w.Make().Enum(1)));
    w.BeginPicture("p");
    w.VdcExtent(0, 0, 1000, 1000);
    w.LineWidthMode(0);
    w.LineAndEdgeTypeDefinition(-1, 200, true, {102, 102});
    w.LineAndEdgeTypeDefinition(-2, 100, true, {26, 77});
    w.BeginPictureBody();
    w.ClipRectangle(100, 100, 900, 900);
    w.LineType(-1).LineCap(3, 3).LineJoin(2).MitreLimit(4.0);
    w.Polyline({{0, 500}, {500, 950}, {1000, 500}});
    w.LineType(-2).EdgeType(-1).EdgeCap(4, 2).EdgeJoin(4).EdgeVisibility(1);
    w.Polygon({{50, 50}, {500, 200}, {950, 50}});
    w.ClipIndicator(0);
    w.Polyline({{-100, -100}, {1100, 1100}});
    w.EndPicture();
    w.EndMetafile();
    return w.Data();
}

const char kClearTextControls[] =
    "BEGMF 'seed'; MFVERSION 3; BEGMFDEFAULTS; CLIP ON; LINEJOIN 3; ENDMFDEFAULTS;\n"
    "BEGPIC 'p'; VDCEXT 0 0 1000 1000; LINEWIDTHMODE ABS; LINEEDGETYPEDEF -1 204 102 102;\n"
    "LINEEDGETYPEDEF -2 103 26 77; BEGPICBODY;\n"
    "CLIPRECT (100, 100) (900, 900); LINETYPE -1; LINECAP 2 3; LINEJOIN 2; MITRELIMIT 10.4;\n"
    "LINE (0, 500) (500, 950) (1000, 500); LINETYPE -2; EDGECAP butt match; EDGEJOIN miter;\n"
    "EDGEVIS ON; POLYGON 50 50 500 200 950 50; CLIP OFF; LINE -100 -100 1100 1100;\n"
    "ENDPIC; ENDMF;\n";

const char kClearTextMarkers[] =
    "BEGMF 'seed'; COLRVALUEEXT 0 0 0 1000 1000 1000;\n"
    "BEGMFDEFAULTS; COLRTABLE 1 0 0 1000 1000 0 0; LINEWIDTHMODE ABS; VDCEXT 0 0 100 100; ENDMFDEFAULTS;\n"
    "BEGPIC 'p'; MARKERSIZEMODE ABS; BEGPICBODY;\n"
    "MARKERTYPE 4; MARKERSIZE 3; MARKERCOLR 2; MARKER 10 10 20 20 30 30;\n"
    "COLRTABLE 3 500 500 500; MARKERTYPE 1; MARKER 40 40; LINE 0 0 50 50;\n"
    "ENDPIC; ENDMF;\n";

// Two metafiles in one file, the second with closed figures: an arc and two
// lines, a rectangle with a circular hole, a nested and an unclosed figure.
Bytes FiguresInASecondMetafile() {
    cgmtest::CgmWriter w;
    w.BeginMetafile("first").BeginPicture("p").BeginPictureBody();
    w.Polyline({{0, 0}, {100, 100}});
    w.EndPicture().EndMetafile();
    w.BeginMetafile("second").BeginPicture("q").BeginPictureBody();
    w.InteriorStyle(1).EdgeVisibility(1);
    w.BeginFigure();
    w.Polyline({{0, 0}, {100, 0}});
    w.ArcCentre(100, 50, 0, -50, 0, 50, 50);
    w.Polyline({{100, 100}, {0, 100}});
    w.EndFigure();
    w.BeginFigure().Rectangle(200, 0, 300, 100).Circle(250, 50, 20).EndFigure();
    w.BeginFigure().Arc3Point(0, 200, 50, 250, 100, 200).BeginFigure().Polyline({{100, 200}, {0, 200}});
    w.EndFigure().EndFigure();
    w.BeginFigure().Ellipse(400, 400, 450, 400, 400, 420);
    w.EndPicture().EndMetafile();
    return w.Data();
}

const char kClearTextFigures[] =
    "BEGMF 'first'; BEGPIC 'p'; BEGPICBODY; LINE 0 0 100 100; ENDPIC; ENDMF;\n"
    "BEGMF 'second'; BEGPIC 'q'; BEGPICBODY; INTSTYLE SOLID; EDGEVIS ON;\n"
    "BEGFIGURE; LINE (0,0) (100,0); ARCCTR (100,50) (0,-50) (0,50) 50; LINE (100,100) (0,100); ENDFIGURE;\n"
    "BEGFIGURE; RECT 200 0 300 100; CIRCLE 250 50 20; POLYGONSET 0 0 VIS 10 0 VIS 10 10 CLOSEVIS; ENDFIGURE;\n"
    "BEGFIGURE; ELLIPARCCLOSE 400 400 450 400 400 420 1 0 0 1 PIE; BEGFIGURE; ENDFIGURE; ENDFIGURE;\n"
    "BEGFIGURE; ARC3PT 0 200 50 250 100 200;\n"
    "ENDPIC; ENDMF;\n";

// Application structures: a layer holding hotspots with every attribute,
// each region shape, a link, an unknown attribute, and one left open.
Bytes Structures() {
    cgmtest::CgmWriter w;
    w.BeginMetafile("aps").BeginPicture("p").BeginPictureBody();
    w.BeginStructure("L1", "layer").StructureAttribute("layername", w.StringMember({"CALL OUTS"}));
    w.StructureAttribute("visibility", w.EnumMember(1)).BeginStructureBody();
    const int shapes[][2] = {{1, 4}, {2, 6}, {3, 8}, {4, 8}};
    for (const auto& shape : shapes) {
        w.BeginStructure("hot" + std::to_string(shape[0]), "grobject");
        w.StructureAttribute("name", w.StringMember({std::to_string(shape[0])}));
        std::vector<double> values;
        for (int i = 0; i < shape[1]; ++i) values.push_back(10.0 * i + shape[0]);
        Bytes region = w.IndexMember(shape[0]);
        Bytes vdc = w.VdcMember(values);
        region.insert(region.end(), vdc.begin(), vdc.end());
        w.StructureAttribute("region", region);
        w.StructureAttribute("linkuri", w.StringMember({"parts.html#p", "Part", "_blank"}));
        w.StructureAttribute("screentip", w.StringMember({"tip"}));
        w.StructureAttribute("viewcontext", w.VdcMember({0, 0, 100, 100}));
        w.StructureAttribute("partno", w.StringMember({"X-1"}));
        w.BeginStructureBody().Text(10.0 * shape[0], 10, std::to_string(shape[0])).EndStructure();
    }
    w.EndStructure().BeginStructure("open", "grobject").BeginStructureBody().Polyline({{0, 0}, {50, 50}});
    w.EndPicture().EndMetafile();
    return w.Data();
}

const char kClearTextStructures[] =
    "BEGMF 'aps'; BEGPIC 'p'; BEGPICBODY;\n"
    "BEGAPS 'L1' 'layer' STLIST; APSATTR 'layername' 14 1 'CALL OUTS'; APSATTR 'visibility' 5 1 1; BEGAPSBODY;\n"
    "BEGAPS 'hot1' 'grobject' STLIST; APSATTR 'name' 14 1 '1'; APSATTR 'region' 11 1 3 16 8 0 0 10 0 10 10 0 10;\n"
    "APSATTR 'linkuri' 14 3 'parts.html#p' 'Part' '_blank'; APSATTR 'screentip' 14 1 'tip'; BEGAPSBODY;\n"
    "TEXT (5,5) FINAL '1'; ENDAPS; ENDAPS; BEGAPS 'open' 'grobject' STLIST; BEGAPSBODY; LINE (0,0) (50,50);\n"
    "ENDPIC; ENDMF;\n";

// Cell arrays, hatches and pattern indexes of clear text, and a line reaching
// beyond the declared VDC range.
const char kClearTextCellsAndHatches[] =
    "BEGMF 'seed'; BEGMFDEFAULTS; VDCINTEGERPREC -1000 1000; ENDMFDEFAULTS;\n"
    "BEGPIC 'p'; COLRTABLE 1 255 0 0 0 0 255; BEGPICBODY;\n"
    "CELLARRAY (0,0) (30,20) (30,0) 3 2 255 (1 2 1) (2 1 2);\n"
    "CELLARRAY (30,20) (0,0) (0,20) 2 2 8 1 2;\n"
    "INTSTYLE HATCH; HATCHINDEX 3; POLYGON 0 0 100 0 100 100; HATCHINDEX 6; RECT 200 0 300 100;\n"
    "INTSTYLE PATTERN; PATINDEX 2; RECT 0 200 100 300;\n"
    "LINE 0 0 500 5 1001 10 -2000 20;\n"
    "ENDPIC; ENDMF;\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    fs::path dir = argv[1];
    Put(dir, "JpegTileFuzzer", "rgb8x8", Join({Header(8, 8, true), Record({}), Jpeg(8, 8, 3, false)}));
    Put(dir, "JpegTileFuzzer", "grey16x8", Join({Header(16, 8, false), Record({}), Jpeg(16, 8, 1, false)}));
    Put(dir, "JpegTileFuzzer", "progressive8x16", Join({Header(8, 16, true), Record({}), Jpeg(8, 16, 3, true)}));

    struct PngCase {
        const char* Name;
        int Type, Depth;
        bool Interlaced;
    };
    for (const PngCase& c :
         {PngCase{"rgb", PNG_COLOR_TYPE_RGB, 8, false}, PngCase{"palette", PNG_COLOR_TYPE_PALETTE, 2, false},
          PngCase{"grey16-interlaced", PNG_COLOR_TYPE_GRAY, 16, true},
          PngCase{"rgba-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true}}) {
        Bytes head, rest;
        SplitPng(Png(6, 5, c.Type, c.Depth, c.Interlaced), &head, &rest);
        Put(dir, "PngTileFuzzer", c.Name, Join({Header(6, 5, true), Record(head), rest}));
    }

    Put(dir, "T6TileFuzzer", "t6-16x4", Join({Header(16, 4, false), Record({}), T6(16, 4)}));
    Put(dir, "T6TileFuzzer", "t6-40x9", Join({Header(40, 9, false), Record({}), T6(40, 9)}));

    Put(dir, "SimpleTileFuzzer", "bitmap",
        Join({Header(12, 3, false, 0), Record({}), {0xA5, 0xF0, 0x5A, 0x0F, 0xFF, 0x10}}));
    Put(dir, "SimpleTileFuzzer", "runs-indexed",
        Join({Header(8, 2, false, 1), Record(Group(6, 1, {0, 16})), {0, 5, 1, 0, 9, 2, 0, 2, 3}}));
    Put(dir, "SimpleTileFuzzer", "runs-direct",
        Join({Header(8, 2, true, 1), Record(Group(6, 1, {0, 8})), {7, 255, 0, 0, 9, 0, 0, 255}}));

    Points holes;
    Outline(holes, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    Outline(holes, {{20, 20}, {80, 20}, {80, 80}, {20, 80}});
    Outline(holes, {{50, -10}, {110, 50}, {50, 110}, {-10, 50}});
    Put(dir, "LoadFuzzer", "polygon-set-holes", Metafile(holes));
    Points star;
    Outline(star, Star(100, 10, 1000, 0, 0));
    Outline(star, Star(7, 100, 1200, 50, 50));
    Put(dir, "LoadFuzzer", "polygon-set-stars", Metafile(star));
    Put(dir, "LoadFuzzer", "markers-colours", MarkersAndColours());
    Put(dir, "LoadFuzzer", "markers-colours-text",
        Bytes(kClearTextMarkers, kClearTextMarkers + sizeof kClearTextMarkers - 1));
    Put(dir, "LoadFuzzer", "text-geometry", BinaryTextGeometry());
    Put(dir, "LoadFuzzer", "controls", BinaryControls());
    Put(dir, "LoadFuzzer", "controls-text",
        Bytes(kClearTextControls, kClearTextControls + sizeof kClearTextControls - 1));
    Put(dir, "TextFuzzer", "controls", Bytes(kClearTextControls, kClearTextControls + sizeof kClearTextControls - 1));
    Put(dir, "TextFuzzer", "text-geometry", Bytes(kTextGeometry, kTextGeometry + sizeof kTextGeometry - 1));
    Put(dir, "LoadFuzzer", "figures-metafiles", FiguresInASecondMetafile());
    Put(dir, "LoadFuzzer", "figures-metafiles-text",
        Bytes(kClearTextFigures, kClearTextFigures + sizeof kClearTextFigures - 1));
    Put(dir, "TextFuzzer", "cells-hatches",
        Bytes(kClearTextCellsAndHatches, kClearTextCellsAndHatches + sizeof kClearTextCellsAndHatches - 1));
    Put(dir, "TextFuzzer", "figures-metafiles",
        Bytes(kClearTextFigures, kClearTextFigures + sizeof kClearTextFigures - 1));
    Put(dir, "LoadFuzzer", "structures", Structures());
    Put(dir, "LoadFuzzer", "structures-text",
        Bytes(kClearTextStructures, kClearTextStructures + sizeof kClearTextStructures - 1));
    Put(dir, "TextFuzzer", "structures",
        Bytes(kClearTextStructures, kClearTextStructures + sizeof kClearTextStructures - 1));
    return 0;
}
