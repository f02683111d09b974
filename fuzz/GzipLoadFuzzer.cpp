// Whole loads of arbitrary bytes wrapped in one gzip stream: exercises the
// streaming inflate of the file reader under every parser.
#include "FuzzSupport.h"

#include <zlib.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietStdout();
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(size)) + 64);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    size_t produced = out.size() - z.avail_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return 0;
    // Also cut the stream short now and then, as a truncated download would.
    if (size > 0 && (data[0] & 0x0F) == 0x0F && produced > 20) produced -= data[size - 1] % (produced - 20);
    if (fuzz::WriteScratch(out.data(), produced)) fuzz::LoadScratch(fuzz::HoldsRasterElement(data, size));
    return 0;
}
