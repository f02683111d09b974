// Load throughput per file, side by side with the floor of this design: a
// bare walk that reads the same file through the same du::FileReader and only
// steps over its elements; and with the output floor: that walk plus writing
// as many bytes as the load stores points (16 a point) into fresh memory, the
// least any load into a drawing of doubles must do.
//
// Files: every *.cgm (and *.cgm.gz) in $LUMORA_BENCH_DATA (bench/run makes
// them with bench-gen). Rates count the bytes of CGM data (inflated for gzip
// files); the harness computes them from processor time, which a shared
// machine disturbs less than the wall clock.

#include "core/CGMParser.h"
#include "du/FileReader.h"
#include "lm2d/DrawingData.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsGzip(const std::string& path) { return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0; }

bool Open(du::FileReader& r, const std::string& path) {
    if (!r.Open(path.c_str(), 0, 8192)) return false;
    if (IsGzip(path)) r.StartCompressedSection();
    return true;
}

// Binary: every element header is read byte by byte and every partition of
// parameter data copied out of the reader into one buffer, which is the least
// the element layer does; nothing is decoded.
uint64_t WalkBinary(du::FileReader& r) {
    static unsigned char data[0x8000];
    uint64_t elements = 0;
    unsigned char b1, b2;
    while (r.Read1Byte(&b1) && r.Read1Byte(&b2)) {
        ++elements;
        unsigned length = b2 & 0x1F;
        if (length == 31) {
            bool more = true;
            unsigned total = 0;
            while (more) {
                unsigned char h1, h2;
                if (!r.Read1Byte(&h1) || !r.Read1Byte(&h2)) return elements;
                more = (h1 & 0x80) != 0;
                unsigned part = ((h1 & 0x7Fu) << 8) | h2;
                total += part;
                if (r.ReadBytes(data, part) != part) return elements;
            }
            if (total & 1) r.SkipBytes(1);
        } else if (r.ReadBytes(data, length + (length & 1)) != length + (length & 1)) {
            return elements;
        }
        benchmark::DoNotOptimize(data[0]);
    }
    return elements;
}

// Clear text: every byte is read; elements end at ';' or '/' outside quotes.
uint64_t WalkText(du::FileReader& r) {
    uint64_t elements = 0;
    unsigned char c, quote = 0;
    while (r.Read1Byte(&c)) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';' || c == '/') {
            ++elements;
        }
    }
    return elements;
}

// Bytes of CGM data in the file: after inflation for gzip files, so that the
// rates of plain and compressed copies compare.
uint64_t DataBytes(const std::string& path) {
    du::FileReader r;
    if (!Open(r, path)) return 0;
    r.SkipBytes(~uint64_t(0) >> 1);
    return r.Tell();
}

// Clear text starts with "B" after spaces; binary with a zero byte.
bool IsText(const std::string& path) {
    du::FileReader r;
    unsigned char c = 0;
    if (!Open(r, path)) return false;
    while (r.Read1Byte(&c) && c == ' ') {
    }
    return c == 'B';
}

// One walk over the file; false (and the benchmark ends) when it cannot open.
bool WalkOnce(benchmark::State& state, const std::string& path, bool text) {
    du::FileReader r;
    if (!Open(r, path)) {
        state.SkipWithError("cannot open");
        return false;
    }
    benchmark::DoNotOptimize(text ? WalkText(r) : WalkBinary(r));
    return true;
}

void BareWalk(benchmark::State& state, const std::string& path) {
    bool text = IsText(path);
    for (auto _ : state) {
        if (!WalkOnce(state, path, text)) return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DataBytes(path)));
}

uint64_t CountPoints(lm2d::DrawingData& drawing) {
    uint64_t points = 0;
    for (unsigned s = 0; s < drawing.GetTotalDrawingSheets(); ++s)
        points += drawing.GetDrawingSheet(s, false)->GetPoints().size();
    return points;
}

uint64_t PointsOf(const std::string& path) {
    std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path)));
    if (!parser) return 0;
    lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
    parser->Load(path.c_str(), drawing.Get());
    return CountPoints(*drawing);
}

// The walk, and the points' bytes written into a fresh mapping with huge
// pages, as the drawing's point pool gets them.
void OutputFloor(benchmark::State& state, const std::string& path) {
    const bool text = IsText(path);
    const size_t bytes = static_cast<size_t>(PointsOf(path)) * 16;
    static unsigned char chunk[8192];
    for (auto _ : state) {
        if (!WalkOnce(state, path, text)) return;
        if (!bytes) continue;
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            state.SkipWithError("no memory");
            return;
        }
        madvise(block, bytes, MADV_HUGEPAGE);
        auto* out = static_cast<unsigned char*>(block);
        for (size_t at = 0; at < bytes; at += sizeof chunk)
            std::memcpy(out + at, chunk, std::min(sizeof chunk, bytes - at));
        benchmark::DoNotOptimize(out[bytes - 1]);
        state.PauseTiming();
        munmap(block, bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DataBytes(path)));
}

// The load as the drawing loader does it: pick the parser, load into a new
// drawing. Releasing the drawing is not timed.
void FullLoad(benchmark::State& state, const std::string& path) {
    uint64_t points = 0;
    for (auto _ : state) {
        std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(path)));
        if (!parser) {
            state.SkipWithError("no parser for the file");
            return;
        }
        lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
        parser->Load(path.c_str(), drawing.Get());
        state.PauseTiming();
        points = CountPoints(*drawing);
        drawing = lm2d::DrawingDataPtr();
        parser.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DataBytes(path)));
    state.counters["points"] = static_cast<double>(points);
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("LUMORA_BENCH_DATA");
    std::vector<std::string> files;
    std::error_code ec;
    if (dir && fs::is_directory(dir, ec)) {
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            std::string p = e.path().string();
            if (p.find(".cgm") != std::string::npos) files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        std::fprintf(stderr, "bench-load: set LUMORA_BENCH_DATA to a folder of .cgm files (bench/run makes one)\n");
    for (const auto& f : files) {
        std::string name = fs::path(f).filename().string();
        benchmark::RegisterBenchmark(("walk/" + name).c_str(), BareWalk, f)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("floor/" + name).c_str(), OutputFloor, f)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("load/" + name).c_str(), FullLoad, f)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
