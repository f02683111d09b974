// Baseline JPEG tiles through libjpeg, decoded from memory. Library errors
// jump back here instead of ending the process.
#include "raster/TileDecoders.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace raster {

namespace {

struct JpegErrorManager {
    jpeg_error_mgr Standard;
    jmp_buf Jump;
};

struct JpegMemorySource {
    jpeg_source_mgr Manager;
    const unsigned char* Data;
    size_t Length;
    bool Delivered;
};

void ErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->Jump, 1);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The whole bitstream at the first call; after that an end-of-image marker,
// so a stream cut short ends the image instead of being read again.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    auto* src = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    if (!src->Delivered && src->Length > 0) {
        src->Manager.next_input_byte = src->Data;
        src->Manager.bytes_in_buffer = src->Length;
        src->Delivered = true;
    } else {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->Manager.next_input_byte = kEndOfImage;
        src->Manager.bytes_in_buffer = 2;
    }
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    if (count <= 0) return;
    while (static_cast<size_t>(count) > src->Manager.bytes_in_buffer) {
        count -= static_cast<long>(src->Manager.bytes_in_buffer);
        src->Manager.bytes_in_buffer = 0;
        if (src->Delivered) return;  // past the end: the next read meets the end marker
        FillInputBuffer(cinfo);
    }
    src->Manager.next_input_byte += count;
    src->Manager.bytes_in_buffer -= static_cast<size_t>(count);
}

// Everything that must survive a jump back lives here, not in locals of the
// function that called setjmp.
struct JpegTileJob {
    jpeg_decompress_struct Info;
    JpegErrorManager Errors;
    TileCells Tile;
    const unsigned char* Data;
    size_t Length;
};

void Decode(JpegTileJob* job) {
    jpeg_decompress_struct* cinfo = &job->Info;
    cinfo->err = jpeg_std_error(&job->Errors.Standard);
    job->Errors.Standard.error_exit = ErrorExit;
    if (setjmp(job->Errors.Jump)) {
        jpeg_destroy_decompress(cinfo);
        return;
    }
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = cgm::limits::kJpegMemoryLimit;
    auto* src = static_cast<JpegMemorySource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    src->Manager.next_input_byte = nullptr;
    src->Manager.bytes_in_buffer = 0;
    src->Manager.init_source = InitSource;
    src->Manager.fill_input_buffer = FillInputBuffer;
    src->Manager.skip_input_data = SkipInputData;
    src->Manager.resync_to_restart = jpeg_resync_to_restart;
    src->Manager.term_source = TermSource;
    src->Data = job->Data;
    src->Length = job->Length;
    src->Delivered = false;
    cinfo->src = &src->Manager;

    jpeg_read_header(cinfo, TRUE);
    if (static_cast<long long>(cinfo->image_width) * cinfo->image_height > cgm::limits::kMaxRasterCells) {
        jpeg_destroy_decompress(cinfo);
        return;
    }
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    JSAMPARRAY line = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  cinfo->output_width * 3, 1);
    TileCells& tile = job->Tile;
    // Lines below the tile are not decoded at all.
    while (cinfo->output_scanline < cinfo->output_height &&
           cinfo->output_scanline < static_cast<JDIMENSION>(tile.Height)) {
        JDIMENSION y = cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, line, 1) != 1) break;
        const JSAMPLE* p = line[0];
        JDIMENSION width = cinfo->output_width < static_cast<JDIMENSION>(tile.Width)
                               ? cinfo->output_width
                               : static_cast<JDIMENSION>(tile.Width);
        for (JDIMENSION x = 0; x < width; ++x) {
            Bgr c;
            c.R = p[3 * x];
            c.G = p[3 * x + 1];
            c.B = p[3 * x + 2];
            tile.Set(y, x, c);
        }
    }
    if (cinfo->output_scanline >= cinfo->output_height) jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
}

}  // namespace

void DecodeJpegTile(TileArray& tiles, cgm::ParamCursor& in, const RasterColours& colours, MethodParameters& params) {
    bool ok = ReadMethodParameters(in, colours, params);
    ClearMethodParameters(params);
    TileCells tile = tiles.CurrentTile();
    if (!ok || tile.Empty() || in.Remaining() == 0) return;
    JpegTileJob job{};
    job.Tile = tile;
    job.Data = in.Here();
    job.Length = in.Remaining();
    Decode(&job);
}

}  // namespace raster
