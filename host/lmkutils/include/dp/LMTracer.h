#pragma once
// Trace channel: a tracer is made with an area and a source name and called
// printf-style. The host decides where lines go by installing a sink; with no
// sink installed tracing costs one branch and formats nothing.

#include "lmkutils/Export.h"

namespace dp {

// Receives each formatted message exactly as formatted (the caller's line
// feed included).
using TraceSink = void (*)(void* context, const char* area, const char* source, const char* message);

LMKUTILS_API void SetTraceSink(TraceSink sink, void* context);
LMKUTILS_API bool TraceEnabled();

class LMKUTILS_API LMTracer {
public:
    LMTracer(const char* area, const char* source) : Area(area), Source(source) {}
    void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    const char* Area;
    const char* Source;
};

}  // namespace dp
