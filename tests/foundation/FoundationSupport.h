#pragma once
// Helpers shared by the foundation tests: a scratch folder, files made from
// bytes, gzip wrapping and a few binary metafiles.

#include "CgmWriter.h"
#include "Gzip.h"
#include "TempFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace foundtest {

using Bytes = std::vector<uint8_t>;

inline Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

using cgmtest::Gzip;
using cgmtest::TempDir;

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
