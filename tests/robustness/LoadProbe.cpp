// Loads each file given and prints, per file, the processor time of the load
// and the most heap it held at once (malloc is counted for the whole process,
// native libraries included; point pools in mappings of their own are added
// at their capacity). Run by hand over a fuzz corpus to find the
// costliest inputs; not a test.
//   load_probe FILE...   prints "<cpu ms> <peak KB> <size> <file>" lines
#include "core/CGMParser.h"
#include "lm2d/DrawingData.h"
#include "lm2d/DrawingSheetData.h"

#include <malloc.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {
size_t gLive = 0, gPeak = 0;
void Grow(void* p) {
    if (!p) return;
    gLive += malloc_usable_size(p);
    if (gLive > gPeak) gPeak = gLive;
}
void Shrink(void* p) {
    if (p) gLive -= malloc_usable_size(p);
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Grow(p);
    return p;
}
void* calloc(size_t n, size_t m) {
    void* p = __libc_calloc(n, m);
    Grow(p);
    return p;
}
void* realloc(void* old, size_t n) {
    Shrink(old);
    void* p = __libc_realloc(old, n);
    Grow(p ? p : (n ? old : nullptr));
    return p;
}
void free(void* p) {
    Shrink(p);
    __libc_free(p);
}
int posix_memalign(void** out, size_t align, size_t n) {
    void* p = __libc_memalign(align, n);
    if (!p) return 12;
    Grow(p);
    *out = p;
    return 0;
}
void* aligned_alloc(size_t align, size_t n) {
    void* p = __libc_memalign(align, n);
    Grow(p);
    return p;
}
}

int main(int argc, char** argv) {
    std::freopen("/dev/null", "w", stdout) ? void() : void();
    for (int i = 1; i < argc; ++i) {
        struct stat st {};
        stat(argv[i], &st);
        const size_t before = gLive;
        gPeak = gLive;
        size_t mapped = 0;  // large point pools live in mappings of their own
        std::clock_t start = std::clock();
        {
            std::unique_ptr<CGMParser> parser(CGMParser::GetParserHandle(du::Symbol(argv[i])));
            if (parser) {
                lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
                parser->SetFitArc(true, 0.5f);
                parser->Load(argv[i], drawing.Get());
                for (unsigned k = 0; k < drawing->GetTotalDrawingSheets(); ++k) {
                    const lm2d::DrawingSheetData* sheet = drawing->GetDrawingSheet(k, false);
                    const size_t bytes = sheet ? sheet->GetPoints().capacity() * sizeof(dg::DPoint2D) : 0;
                    if (bytes >= (size_t(1) << 20)) mapped += bytes;
                }
            }
        }
        double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        std::fprintf(stderr, "%.2f %zu %lld %s\n", ms, (gPeak - before + mapped) >> 10,
                     static_cast<long long>(st.st_size), argv[i]);
    }
    return 0;
}
