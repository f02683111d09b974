#pragma once
// Shared by the fuzz targets: the parser reads files by name, so each input
// is written to one scratch file per process and loaded from there.

#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace fuzz {

inline const std::string& ScratchPath() {
    static std::string path = [] {
        char name[] = "/tmp/lumora-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    return path;
}

inline bool WriteScratch(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Detects the encoding and loads the scratch file into a fresh drawing, as
// the drawing loader does.
inline void LoadScratch() {
    std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(ScratchPath())));
    if (!parser) return;
    lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
    parser->SetFitArc(true, 0.5f);
    parser->Load(ScratchPath().c_str(), drawing.Get());
}

// The plug-in's few standard-output messages would drown the fuzzer's log.
inline void QuietStdout() {
    static bool done = [] {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        return null != nullptr;
    }();
    (void)done;
}

}  // namespace fuzz
