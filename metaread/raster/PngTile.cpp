// PNG tiles through libpng: the chunks before the image data come as
// bitstream members of the method-specific parameters, the rest as the
// tile's bitstream; the two are joined behind a PNG signature and read from
// memory. Library errors jump back here instead of ending the process.
#include "raster/TileDecoders.h"

#include <png.h>

#include <cstring>
#include <new>
#include <vector>

namespace raster {

namespace {

constexpr size_t kPngReadPiece = 64;

struct PngMemoryReader {
    size_t Remaining = 0;
    const unsigned char* Position = nullptr;
    const unsigned char* Start = nullptr;
};

void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    if (length > r->Remaining) png_error(png, "read beyond the tile's data");
    std::memcpy(out, r->Position, length);
    r->Position += length;
    r->Remaining -= length;
}

// Messages stay out of the host's output.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// State that must survive a jump back: kept in memory the caller owns.
struct PngTileJob {
    TileCells Tile;
    PngMemoryReader Reader;
    std::vector<std::vector<unsigned char>> Rows;
    std::vector<unsigned char> Scratch;
};

void StoreRow(TileCells& tile, long long y, const unsigned char* row, png_uint_32 width, int channels, int colourType,
              png_colorp palette, int paletteSize) {
    png_uint_32 n = width < static_cast<png_uint_32>(tile.Width) ? width : static_cast<png_uint_32>(tile.Width);
    for (png_uint_32 x = 0; x < n; ++x) {
        Bgr c;
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            if (channels != 1 || !palette || row[x] >= paletteSize) continue;  // no entry: left as it is
            const png_color& e = palette[row[x]];
            c.R = e.red;
            c.G = e.green;
            c.B = e.blue;
        } else if (channels == 1 || channels == 2) {  // grey, grey with alpha (alpha ignored)
            c.R = c.G = c.B = row[channels * x];
        } else if (channels == 3 || channels == 4) {  // RGB, RGBA (alpha ignored)
            const unsigned char* p = row + static_cast<size_t>(channels) * x;
            c.R = p[0];
            c.G = p[1];
            c.B = p[2];
        } else {
            return;
        }
        tile.Set(y, x, c);
    }
}

void Decode(PngTileJob* job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    png_set_read_fn(png, &job->Reader, ReadData);
    // Image data is asked for in small pieces, so that a stream cut short
    // still yields the rows before the cut.
    png_set_compression_buffer_size(png, kPngReadPiece);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, &compression, &filter);
    if (static_cast<long long>(width) * height > cgm::limits::kMaxRasterCells) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    // One byte per sample whatever the bit depth; palette images keep their
    // indexes, transparency is not expanded.
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) {
        if (colourType == PNG_COLOR_TYPE_GRAY)
            png_set_expand_gray_1_2_4_to_8(png);
        else
            png_set_packing(png);
    }
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    int channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &palette, &paletteSize);

    TileCells& tile = job->Tile;
    png_uint_32 kept = height < static_cast<png_uint_32>(tile.Height) ? height : static_cast<png_uint_32>(tile.Height);
    job->Scratch.resize(rowBytes);
    if (passes <= 1) {
        // Row by row; rows below the tile are not decoded.
        for (png_uint_32 y = 0; y < kept; ++y) {
            png_read_row(png, job->Scratch.data(), nullptr);
            StoreRow(tile, y, job->Scratch.data(), width, channels, colourType, palette, paletteSize);
        }
    } else {
        if (rowBytes != 0 && kept > cgm::limits::kPngInterlacedLimit / rowBytes) {
            png_destroy_read_struct(&png, &info, nullptr);
            return;
        }
        job->Rows.resize(kept);
        for (auto& r : job->Rows) r.assign(rowBytes, 0);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, y < kept ? job->Rows[y].data() : job->Scratch.data(), nullptr);
        for (png_uint_32 y = 0; y < kept; ++y)
            StoreRow(tile, y, job->Rows[y].data(), width, channels, colourType, palette, paletteSize);
    }
    png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

void DecodePngTile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours, MethodParameters& params) {
    static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (!ReadMethodParameters(in, colours, params)) {
        ClearMethodParameters(params);
        return;
    }
    TileCells tile = tiles.CurrentTile();
    if (tile.Empty()) {
        ClearMethodParameters(params);
        return;
    }
    size_t total = sizeof kSignature + in.Remaining();
    for (const MethodParameter& p : params)
        if (p.Block) total += static_cast<size_t>(p.BlockLength);
    std::unique_ptr<unsigned char[]> stream(new (std::nothrow) unsigned char[total]);
    if (!stream) {
        ClearMethodParameters(params);
        return;
    }
    unsigned char* at = stream.get();
    std::memcpy(at, kSignature, sizeof kSignature);
    at += sizeof kSignature;
    for (const MethodParameter& p : params) {
        if (!p.Block) continue;
        std::memcpy(at, p.Block.get(), static_cast<size_t>(p.BlockLength));
        at += p.BlockLength;
    }
    if (in.Remaining()) std::memcpy(at, in.Here(), in.Remaining());
    ClearMethodParameters(params);

    PngTileJob job;
    job.Tile = tile;
    job.Reader.Start = job.Reader.Position = stream.get();
    job.Reader.Remaining = total;
    Decode(&job);
}

}  // namespace raster
