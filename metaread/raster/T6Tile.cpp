// CCITT T.6 bitonal tiles: the bitstream is wrapped in a minimal in-memory
// TIFF and decoded by libtiff one line at a time.
#include "raster/TileDecoders.h"

#include <tiffio.h>

#include <cstring>
#include <new>

namespace raster {

namespace {

// Bytes before the bitstream: an 8-byte header, two 8-byte rationals at 8 and 16, then at 24 a
// directory of 2 + 11 * 12 + 4 = 138 bytes. 24 + 138 = 162, so an added or dropped entry changes
// this value and the count written at offset 24.
constexpr uint32_t kT6Header = 162;

void PutLE16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutLE32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Read position over a borrowed buffer. The buffer and this record must both outlive the TIFF
// opened on them.
struct TiffMemoryHandle {
    const unsigned char* Data = nullptr;
    toff_t Size = 0;
    toff_t Position = 0;
};

tmsize_t MemRead(thandle_t h, void* buffer, tmsize_t n) {
    auto* m = static_cast<TiffMemoryHandle*>(h);
    // A position at or past the end reads nothing, which also keeps the unsigned subtraction below
    // from wrapping. A request over the end is cut: at position 160 of 170, asking for 20 gives
    // 10.
    if (n <= 0 || m->Position >= m->Size) return 0;
    toff_t count = static_cast<toff_t>(n);
    if (count > m->Size - m->Position) count = m->Size - m->Position;
    std::memcpy(buffer, m->Data + m->Position, static_cast<size_t>(count));
    m->Position += count;
    return static_cast<tmsize_t>(count);
}
tmsize_t MemWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemoryHandle*>(h);
    if (whence == SEEK_SET)
        m->Position = offset;
    else if (whence == SEEK_CUR)
        m->Position += offset;
    else
        return static_cast<toff_t>(-1);
    return m->Position;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<TiffMemoryHandle*>(h)->Size; }
// Returning 0 declines mapping, so the library goes through MemRead and MemSeek instead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// The library's messages stay out of the host's output and its process-wide
// handlers stay as the host set them.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Writes one 12-byte directory entry with a count of 1 and moves p to the next. A SHORT fills only
// the first two value bytes and relies on the block being zeroed beforehand. For a RATIONAL,
// `value` is the offset of its 8 bytes, since they do not fit in the entry.
void Entry(unsigned char*& p, uint16_t tag, uint16_t type, uint32_t value) {
    PutLE16(p, tag);
    PutLE16(p + 2, type);
    PutLE32(p + 4, 1);
    if (type == TIFF_SHORT)
        PutLE16(p + 8, value);
    else
        PutLE32(p + 8, value);
    p += 12;
}

}  // namespace

std::unique_ptr<unsigned char[]> BuildT6Tiff(uint32_t width, uint32_t height, const unsigned char* data,
                                             uint32_t length, size_t* size) {
    size_t total = kT6Header + static_cast<size_t>(length);
    std::unique_ptr<unsigned char[]> tiff(new (std::nothrow) unsigned char[total]);
    if (!tiff) return nullptr;
    unsigned char* t = tiff.get();
    std::memset(t, 0, kT6Header);
    t[0] = t[1] = 'I';
    PutLE16(t + 2, 42);
    PutLE32(t + 4, 24);
    PutLE32(t + 8, 200);
    PutLE32(t + 12, 1);
    PutLE32(t + 16, 200);
    PutLE32(t + 20, 1);
    PutLE16(t + 24, 11);
    unsigned char* p = t + 26;
    // TIFF wants entries in ascending tag order, so a new one has to go in at its place. Bits per
    // sample and rows per strip are left to their defaults: 1 bit, and the whole image in one
    // strip.
    Entry(p, TIFFTAG_IMAGEWIDTH, TIFF_LONG, width);
    Entry(p, TIFFTAG_IMAGELENGTH, TIFF_LONG, height);
    Entry(p, TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_CCITTFAX4);
    Entry(p, TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISWHITE);
    Entry(p, TIFFTAG_STRIPOFFSETS, TIFF_LONG, kT6Header);
    Entry(p, TIFFTAG_ORIENTATION, TIFF_SHORT, ORIENTATION_TOPLEFT);
    Entry(p, TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1);
    Entry(p, TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, length);
    Entry(p, TIFFTAG_XRESOLUTION, TIFF_RATIONAL, 8);
    Entry(p, TIFFTAG_YRESOLUTION, TIFF_RATIONAL, 16);
    Entry(p, TIFFTAG_RESOLUTIONUNIT, TIFF_SHORT, RESUNIT_INCH);
    PutLE32(p, 0);  // no next directory
    if (length) std::memcpy(t + kT6Header, data, length);
    *size = total;
    return tiff;
}

void DecodeT6Tile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours, MethodParameters& params,
                  const dg::Color& background, const dg::Color& foreground) {
    // The parameters are cleared even when reading them failed or the tile is empty, because the
    // same set serves the next tile.
    bool ok = ReadMethodParameters(in, colours, params);
    ClearMethodParameters(params);
    TileCells tile = tiles.CurrentTile();
    if (!ok || tile.Empty()) return;
    size_t n = in.Remaining();
    // Offsets and counts in this TIFF are 32 bits wide, so header and data together must stay
    // within 0xFFFFFFFF. The check also makes the narrowing of n below lossless.
    if (n > 0xFFFFFFFFu - kT6Header) return;
    TiffMemoryHandle handle;
    size_t size = 0;
    std::unique_ptr<unsigned char[]> tiff = BuildT6Tiff(static_cast<uint32_t>(tile.Width),
                                                        static_cast<uint32_t>(tile.Height), in.Here(),
                                                        static_cast<uint32_t>(n), &size);
    if (!tiff) return;
    handle.Data = tiff.get();
    handle.Size = size;

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return;
    // The handlers are set for this one image through its open options, not through the global
    // setters.
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFF* image = TIFFClientOpenExt("<DUMMY>", "r", &handle, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap,
                                    MemUnmap, options);
    // The options are needed only during the open call, so they are freed before its result is
    // tested and no path leaks them.
    TIFFOpenOptionsFree(options);
    if (!image) return;

    // Starting from 0 makes a tag that cannot be read fail the size comparison, as an empty tile
    // has already returned.
    uint32_t w = 0, h = 0;
    TIFFGetField(image, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(image, TIFFTAG_IMAGELENGTH, &h);
    tmsize_t lineBytes = TIFFScanlineSize(image);
    // The image is the tile's own size, so the line buffer is bounded by the grid.
    if (w != static_cast<uint32_t>(tile.Width) || h != static_cast<uint32_t>(tile.Height) ||
        lineBytes < static_cast<tmsize_t>((w + 7) / 8)) {
        TIFFClose(image);
        return;
    }
    std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[static_cast<size_t>(lineBytes)]);
    if (!line) {
        TIFFClose(image);
        return;
    }
    // Line by line, one bit a cell (1 black: the foreground). The lines from
    // one the library cannot decode on are left as they are.
    Bgr bg = ToBgr(background), fg = ToBgr(foreground);
    // T.6 codes each line relative to the one above, so lines are read in ascending order and one
    // failure ends the loop.
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(image, line.get(), y, 0) < 0) break;
        // Most significant bit first: cell 10 is in byte 1, shifted right by 5.
        for (uint32_t x = 0; x < w; ++x) tile.Set(y, x, (line[x >> 3] >> (7 - (x & 7))) & 1 ? fg : bg);
    }
    // Closed while `handle`, `tiff` and `line` still exist; they are released on return.
    TIFFClose(image);
}

}  // namespace raster
