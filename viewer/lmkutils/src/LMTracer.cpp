/*
 * Formats printf-style messages and hands them to a single sink shared by the whole process,
 * together with the tracer's area and source. Without a sink a call returns before any formatting.
 */
#include "dp/LMTracer.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace dp {
namespace {
TraceSink Sink = nullptr;
void* SinkContext = nullptr;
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
    // The first vsnprintf uses args up, so a second pass needs this copy, which every path must
    // end.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // The count leaves out the terminator: 511 characters still fit, 512 take the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        Sink(SinkContext, Area, Source, small);
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&big[0], big.size(), format, again);
    va_end(again);
    big.resize(static_cast<size_t>(n));
    Sink(SinkContext, Area, Source, big.c_str());
}

}  // namespace dp
