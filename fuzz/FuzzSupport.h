#pragma once
// Shared by the fuzz targets: the parser reads files by name, so each input
// is written to one scratch file per process and loaded from there.

#include "RasterScan.h"
#include "TempFile.h"
#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"
#include "lm2d/DrawingSheetData.h"

#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace fuzz {

// Heap a load of a small file may hold at once when the file has no raster
// element (cell arrays and tile grids have their own cap in cells).
constexpr size_t kLoadHeapLimit = size_t(64) << 20;

// Live heap bytes, counted through the sanitizer allocator's hooks.
struct HeapMeter {
    size_t Live = 0;
    size_t Peak = 0;
    static HeapMeter& Get() {
        static HeapMeter m;
        return m;
    }
};

inline void OnMalloc(const volatile void* p, size_t size) {
    HeapMeter& m = HeapMeter::Get();
    m.Live += size;
    if (m.Live > m.Peak) m.Peak = m.Live;
}
inline void OnFree(const volatile void* p) {
    if (!p) return;
    HeapMeter& m = HeapMeter::Get();
    size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
    m.Live = size < m.Live ? m.Live - size : 0;
}

inline void InstallHeapMeter() {
    static bool done = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    (void)done;
}

// The one scratch file of the process, removed when it ends.
inline const cgmtest::TempFile& Scratch() {
    static const cgmtest::TempFile file;
    return file;
}

inline bool WriteScratch(const uint8_t* data, size_t size) { return Scratch().Rewrite(data, size); }

// Detects the encoding and loads the scratch file into a fresh drawing, as
// the drawing loader does. Without raster elements the load may not hold
// more than kLoadHeapLimit of heap at any moment: more is a finding.
inline void LoadScratch(bool mayHoldRaster = true) {
    InstallHeapMeter();
    HeapMeter& meter = HeapMeter::Get();
    meter.Peak = meter.Live;
    const size_t before = meter.Live;
    size_t mapped = 0;  // large point pools live in mappings of their own
    {
        std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(Scratch().Path)));
        if (!parser) return;
        lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
        parser->SetFitArc(true, 0.5f);
        parser->Load(Scratch().Path.c_str(), drawing.Get());
        for (unsigned i = 0; i < drawing->GetTotalDrawingSheets(); ++i) {
            const lm2d::DrawingSheetData* sheet = drawing->GetDrawingSheet(i, false);
            if (sheet && sheet->GetPoints().size() * sizeof(dg::DPoint2D) >= (size_t(1) << 20))
                mapped += sheet->GetPoints().size() * sizeof(dg::DPoint2D);
        }
    }
    const size_t used = meter.Peak - before + mapped;
    if (!mayHoldRaster && used > kLoadHeapLimit) {
        std::fprintf(stderr, "==%d== ERROR: a load without raster elements held %zu MB of heap\n", getpid(),
                     used >> 20);
        std::abort();
    }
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
