#pragma once
// Helpers shared by the foundation tests: a scratch folder, files made from
// bytes, gzip wrapping and a few binary metafiles.

#include "CgmWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace foundtest {

using Bytes = std::vector<uint8_t>;

inline Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A folder of its own for each test, removed with everything in it.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/foundation-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) Path = buf.data();
    }
    ~TempDir() {
        if (!Path.empty()) std::system(("rm -rf '" + Path + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return Path + "/" + name; }

    // Writes bytes to a new file of the folder and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const {
        std::string path = File(name);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (!f) return path;
        if (!bytes.empty()) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
        return path;
    }

    std::string Path;
};

// The bytes as one gzip stream.
inline Bytes Gzip(const Bytes& in) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, in.size()) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Bytes that do not compress (a fixed pseudo-random sequence).
inline Bytes Noise(size_t n, uint32_t seed = 12345) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

// A binary metafile of one picture with one polyline.
inline Bytes OnePictureMetafile() {
    cgmtest::CgmWriter w;
    w.BeginMetafile("one");
    w.MetafileVersion(1);
    w.BeginPicture("p1");
    w.BeginPictureBody();
    w.Polyline({{0, 0}, {10, 0}, {10, 10}});
    w.EndPicture();
    w.EndMetafile();
    return w.Data();
}

// A clear-text metafile of one empty picture.
inline Bytes ClearTextMetafile() {
    return FromText("BEGMF 'one';\nMFVERSION 1;\nBEGPIC 'p1';\nBEGPICBODY;\nENDPIC;\nENDMF;\n");
}

}  // namespace foundtest
