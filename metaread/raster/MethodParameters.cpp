#include "raster/MethodParameters.h"

#include <cstring>
#include <new>

namespace raster {

void ClearMethodParameters(MethodParameters& params) { params.clear(); }

bool ReadMethodParameters(cgm::ParamCursor& in, const RasterColours& precisions, MethodParameters& out) {
    ClearMethodParameters(out);
    // Encoded like a string: a length byte, or 255 and a 16-bit length.
    long long length = in.Int(8, false);
    if (length == 255) {
        uint32_t word = static_cast<uint32_t>(in.Int(16, false));
        if (word & 0x8000) return false;  // continued records are not supported
        length = word;
    }
    if (length == 0) return true;

    const long long indexBytes = ByteWidth(precisions.IndexPrecision) / 8;
    const long long integerBytes = ByteWidth(precisions.IntegerPrecision) / 8;
    long long consumed = 0;
    while (consumed < length) {
        if (in.AtEnd()) return false;
        int type = static_cast<int>(in.Int(16, false));
        long long count = static_cast<uint32_t>(in.Int(16, false));
        long long group = 4;
        for (long long m = 0; m < count; ++m) {
            MethodParameter entry;
            entry.Type = type;
            long long taken;
            if (type == 11 || type == 6) {
                // Index members, and integer members (the run-count precision
                // of run-length tiles).
                taken = type == 11 ? indexBytes : integerBytes;
                entry.Value = type == 11 ? in.Int(static_cast<int>(8 * indexBytes), false)
                                         : in.Int(static_cast<int>(8 * integerBytes), true);
            } else if (type == 20) {
                // One whole PNG chunk: length, type, data, CRC.
                if (in.Remaining() < 4) return false;
                const unsigned char* p = in.Here();
                uint32_t n = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                             static_cast<uint32_t>(p[2]) << 8 | p[3];
                taken = static_cast<long long>(n) + 12;
                // The declared record length does not bound a member; the element does.
                if (static_cast<unsigned long long>(taken) > in.Remaining()) return false;
                entry.Block.reset(new (std::nothrow) unsigned char[static_cast<size_t>(taken)]);
                if (!entry.Block) return false;
                std::memcpy(entry.Block.get(), p, static_cast<size_t>(taken));
                entry.BlockLength = static_cast<int>(taken);
                in.Skip(static_cast<size_t>(taken));
            } else {
                return false;
            }
            out.push_back(std::move(entry));
            group += taken;
            if (group & 1) {
                in.Skip(1);
                ++group;
            }
        }
        consumed += group;
    }
    return true;
}

}  // namespace raster
