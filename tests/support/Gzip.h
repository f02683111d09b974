#pragma once
// Bytes as one gzip stream, for tests and fuzz targets that feed the file
// reader compressed files.

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace cgmtest {

// `size` bytes as one gzip stream at zlib compression `level`; empty when
// zlib fails.
inline std::vector<uint8_t> Gzip(const uint8_t* data, size_t size, int level = Z_BEST_COMPRESSION) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(size)) + 64);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return {};
    return out;
}

inline std::vector<uint8_t> Gzip(const std::vector<uint8_t>& in, int level = Z_BEST_COMPRESSION) {
    return Gzip(in.data(), in.size(), level);
}

}  // namespace cgmtest
