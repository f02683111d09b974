/*
 * Formats trace messages and hands them to one process-wide sink. With a sink installed, a call
 * first tries the quick formatter on a stack buffer, then vsnprintf on the same buffer, and last a
 * heap string of the measured size. The sink gets a pointer into that local storage, so it must
 * copy any text it wants to keep after it returns.
 */
#include "dp/LMTracer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace dp {
namespace {
TraceSink Sink = nullptr;
void* SinkContext = nullptr;

// Formats the conversions traces use (%d %i %u %x %X %s %c %%, with l or ll)
// into `out` without the C library's general machinery, which costs more
// than many a traced element; false, with `out` undefined, for anything else
// or a line that does not fit, which then goes to vsnprintf.
bool FormatSimple(char* out, size_t size, const char* format, va_list args) {
    size_t n = 0;
    auto put = [&](char c) {
        // Keeps one byte free for the terminator: a 512-byte buffer takes at most 511 characters.
        if (n + 1 >= size) return false;
        out[n++] = c;
        return true;
    };
    auto putNumber = [&](unsigned long long v, bool negative, unsigned base, bool upper) {
        // Enough for 64 bits, which need at most 20 decimal digits.
        char digits[24];
        int k = 0;
        // Digits come out lowest first and are put in reverse below; do-while makes 0 print as
        // "0".
        do {
            unsigned d = static_cast<unsigned>(v % base);
            digits[k++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
            v /= base;
        } while (v);
        if (negative && !put('-')) return false;
        while (k > 0)
            if (!put(digits[--k])) return false;
        return true;
    };
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            const char* percent = std::strchr(p, '%');
            size_t run = percent ? static_cast<size_t>(percent - p) : std::strlen(p);
            // Literal text is copied as one run, which must also leave room for the terminator.
            if (n + run >= size) return false;
            std::memcpy(out + n, p, run);
            n += run;
            // The loop's own ++p then lands on the '%' or on the terminator.
            p += run - 1;
            continue;
        }
        ++p;
        int longs = 0;
        while (*p == 'l' && longs < 2) {
            ++longs;
            ++p;
        }
        bool ok = true;
        switch (*p) {
            case '%': ok = put('%'); break;
            case 'c': ok = put(static_cast<char>(va_arg(args, int))); break;
            case 's': {
                const char* s = va_arg(args, const char*);
                // A null string is left to vsnprintf.
                if (!s) return false;
                while (ok && *s) ok = put(*s++);
                break;
            }
            case 'd':
            case 'i': {
                long long v = longs == 2   ? va_arg(args, long long)
                              : longs == 1 ? va_arg(args, long)
                                           : va_arg(args, int);
                // Negating in unsigned arithmetic also works for the smallest long long, whose
                // magnitude does not fit the signed type; -5 gives 5.
                unsigned long long magnitude = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v;
                ok = putNumber(magnitude, v < 0, 10, false);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                unsigned long long v = longs == 2   ? va_arg(args, unsigned long long)
                                       : longs == 1 ? va_arg(args, unsigned long)
                                                    : va_arg(args, unsigned);
                ok = putNumber(v, false, *p == 'u' ? 10 : 16, *p == 'X');
                break;
            }
            default: return false;  // flags, widths, floats, ...
        }
        if (!ok) return false;
    }
    out[n] = '\0';
    return true;
}
}  // namespace

void SetTraceSink(TraceSink sink, void* context) {
    Sink = sink;
    SinkContext = context;
}

bool TraceEnabled() { return Sink != nullptr; }

void LMTracer::operator()(const char* format, ...) const {
    if (!Sink) return;
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // FormatSimple may consume some arguments before it gives up, so the fallback needs a list
    // still at the start.
    va_copy(again, args);
    bool done = FormatSimple(small, sizeof small, format, args);
    va_end(args);
    if (done) {
        va_end(again);
        Sink(SinkContext, Area, Source, small);
        return;
    }
    va_list sized;
    // The measuring pass uses up its own copy, which keeps `again` fresh for a second pass.
    va_copy(sized, again);
    int n = std::vsnprintf(small, sizeof small, format, sized);
    va_end(sized);
    if (n < 0) {
        va_end(again);
        return;
    }
    // vsnprintf returns the full length without the terminator: 511 fits in `small`, 512 was cut
    // and goes on to the heap string.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        Sink(SinkContext, Area, Source, small);
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&big[0], big.size(), format, again);
    va_end(again);
    // Drops the extra byte that held vsnprintf's terminator.
    big.resize(static_cast<size_t>(n));
    Sink(SinkContext, Area, Source, big.c_str());
}

}  // namespace dp
