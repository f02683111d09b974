#pragma once
// Shared pieces of the raster tests: a binary parser (the harness of
// tests/support) fed one raster element at a time, builders of the raster elements'
// parameters, and readers of the bitmap blocks handed to the sheet.

#include "lm2d/DrawingData.h"
#include "raster/RasterState.h"
#include "raster/TileDecoders.h"
#include "support/BinaryHarness.h"
#include "support/CgmWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace rastertest {

using cgmtest::Bytes;
using cgmtest::Params;
using cgmtest::Precisions;

struct Rgb {
    int R, G, B;
    bool operator==(const Rgb& o) const { return R == o.R && G == o.G && B == o.B; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.R << "," << c.G << "," << c.B << ")";
}
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// A binary parser drawing into its own drawing, on sheet 1.
class RasterParser : public cgmtest::BinaryHarness {
public:
    RasterParser() : Drawing(new lm2d::DrawingData) {
        TargetDrawing = Drawing.Get();
        CurrentSheet = 1;
    }

    // Each raster element through the reader's dispatch.
    void CellArray(const Bytes& p) { Element(cgm::kCellArray, p); }
    void BeginTiles(const Bytes& p) { Element(cgm::kBeginTileArray, p); }
    void EndTiles() { Element(cgm::kEndTileArray, Bytes()); }
    void Tile(const Bytes& p) { Element(cgm::kTile, p); }
    void Bitonal(const Bytes& p) { Element(cgm::kBitonalTile, p); }

    void SetTable(const std::vector<Rgb>& colours) {
        Attributes.ColourTable.clear();
        for (const Rgb& c : colours)
            Attributes.ColourTable.emplace_back(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
    }
    void SetDirect(bool direct) { Attributes.ColourSelectionMode = direct ? 1 : 0; }
    // Precisions as the writer sees them.
    void Apply(const Precisions& p) {
        IntegerPrecision = p.Integer;
        IndexPrecision = p.Index;
        ColourPrecision = p.Colour;
        ColourIndexPrecision = p.ColourIndex;
        VdcType = p.VdcType;
        VdcIntegerPrecision = p.VdcInteger;
        VdcRealForm = p.VdcRealForm;
        VdcRealPrecision = p.VdcReal;
        Attributes.ColourSelectionMode = p.ColourMode;
    }
    void SetScale(float s) { Attributes.CoordinateScale = s; }

    raster::TileArray* Tiles() { return Raster ? Raster->Tiles.get() : nullptr; }
    const std::vector<lm2d::BitmapRecord>* Bitmaps() {
        lm2d::DrawingSheetData* s = Drawing->GetDrawingSheet(0, false);
        return s ? &s->GetBitmaps() : nullptr;
    }
    size_t BitmapCount() {
        auto* b = Bitmaps();
        return b ? b->size() : 0;
    }
    const lm2d::BitmapRecord& Bitmap(size_t i = 0) { return (*Bitmaps())[i]; }

    du::RefPtr<lm2d::DrawingData> Drawing;
};

inline uint32_t LE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t LE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Pixel (row from the bottom, column) of a 24-bit BMP block.
inline Rgb Pixel(const lm2d::BitmapRecord& b, int row, int column) {
    int width = static_cast<int>(LE32(b.Block.get() + 18));
    size_t stride = (3 * static_cast<size_t>(width) + 3) / 4 * 4;
    const unsigned char* p = b.Block.get() + 54 + static_cast<size_t>(row) * stride + 3 * static_cast<size_t>(column);
    return Rgb{p[2], p[1], p[0]};
}

// Cell (line, column) of the open tile array's buffer.
inline Rgb Cell(raster::TileArray& t, long long line, long long column) {
    const unsigned char* p = t.CellData() + 3 * static_cast<size_t>(line * t.GridWidth() + column);
    return Rgb{p[2], p[1], p[0]};
}

// ---- Element parameters -----------------------------------------------------

struct CellArraySpec {
    double Px = 0, Py = 0, Qx = 10, Qy = 5, Rx = 10, Ry = 0;
    int Nx = 2, Ny = 1, Precision = 8, Mode = 1;
};

inline Bytes CellArrayParams(const Precisions& pr, const CellArraySpec& s, const Bytes& list) {
    Params p(pr);
    p.Point(s.Px, s.Py).Point(s.Qx, s.Qy).Point(s.Rx, s.Ry);
    p.Integer(s.Nx).Integer(s.Ny).Integer(s.Precision).Enum(s.Mode);
    p.Raw(list);
    return p.Data;
}

// Values of `bits` each packed most significant bit first, every row padded
// to a 16-bit boundary.
inline Bytes PackRows(const std::vector<std::vector<uint32_t>>& rows, int bits) {
    Bytes out;
    for (const auto& row : rows) {
        Bytes r;
        uint64_t acc = 0;
        int filled = 0;
        for (uint32_t v : row) {
            for (int b = bits - 1; b >= 0; --b) {
                acc = (acc << 1) | ((v >> b) & 1u);
                if (++filled == 8) {
                    r.push_back(static_cast<uint8_t>(acc));
                    acc = 0;
                    filled = 0;
                }
            }
        }
        if (filled) r.push_back(static_cast<uint8_t>(acc << (8 - filled)));
        if (r.size() & 1) r.push_back(0);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

struct TileArraySpec {
    double Px = 0, Py = 0;
    int PathDirection = 0, LineDirection = 0;
    int TilesInPath = 1, TilesInLine = 1, CellsInPath = 4, CellsInLine = 2;
    double CellSizeInPath = 1.0, CellSizeInLine = 1.0;
    int OffsetInPath = 0, OffsetInLine = 0;
    int ImageCellsInPath = -1, ImageCellsInLine = -1;  // -1: the whole grid
};

inline Bytes BeginTileArrayParams(const Precisions& pr, const TileArraySpec& s) {
    Params p(pr);
    p.Point(s.Px, s.Py).Enum(s.PathDirection).Enum(s.LineDirection);
    p.Integer(s.TilesInPath).Integer(s.TilesInLine).Integer(s.CellsInPath).Integer(s.CellsInLine);
    p.RealAs(s.CellSizeInPath, pr.VdcReal, pr.VdcRealForm).RealAs(s.CellSizeInLine, pr.VdcReal, pr.VdcRealForm);
    p.Integer(s.OffsetInPath).Integer(s.OffsetInLine);
    p.Integer(s.ImageCellsInPath < 0 ? s.TilesInPath * s.CellsInPath : s.ImageCellsInPath);
    p.Integer(s.ImageCellsInLine < 0 ? s.TilesInLine * s.CellsInLine : s.ImageCellsInLine);
    return p.Data;
}

// A method-specific parameters record: length, then the groups as given
// (each already holding its 4-byte header, members and pad bytes).
inline Bytes MethodRecord(const Bytes& groups) {
    Bytes out;
    if (groups.size() < 255) {
        out.push_back(static_cast<uint8_t>(groups.size()));
    } else {
        out.push_back(255);
        out.push_back(static_cast<uint8_t>(groups.size() >> 8));
        out.push_back(static_cast<uint8_t>(groups.size()));
    }
    out.insert(out.end(), groups.begin(), groups.end());
    return out;
}
inline Bytes Group(int type, int count, const Bytes& members) {
    Bytes g{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(count >> 8),
            static_cast<uint8_t>(count)};
    g.insert(g.end(), members.begin(), members.end());
    return g;
}
// One group of PNG chunks as bitstream members, each padded to 16 bits.
inline Bytes ChunkGroup(const std::vector<Bytes>& chunks) {
    Bytes members;
    for (const Bytes& c : chunks) {
        members.insert(members.end(), c.begin(), c.end());
        if (c.size() & 1) members.push_back(0);
    }
    return Group(20, static_cast<int>(chunks.size()), members);
}

inline Bytes TileParams(const Precisions& pr, int compression, const Bytes& record, const Bytes& data,
                        int cellColourPrecision = 8) {
    Params p(pr);
    p.Index(compression).Integer(0).Integer(cellColourPrecision).Raw(record).Raw(data);
    return p.Data;
}

// Background and foreground as indexes or (with direct selection) colours.
inline Bytes BitonalParams(const Precisions& pr, int compression, const Rgb& background, const Rgb& foreground,
                           const Bytes& record, const Bytes& data, int backgroundIndex = 0, int foregroundIndex = 1) {
    Params p(pr);
    p.Index(compression).Integer(0);
    if (pr.ColourMode == 0)
        p.ColourIndex(backgroundIndex).ColourIndex(foregroundIndex);
    else
        p.Rgb(background.R, background.G, background.B).Rgb(foreground.R, foreground.G, foreground.B);
    p.Raw(record).Raw(data);
    return p.Data;
}

}  // namespace rastertest
