#pragma once
// Collects the reader's trace lines, as formatted, while it lives.

#include "dp/LMTracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cgmtest {

class TraceCapture {
public:
    TraceCapture() { dp::SetTraceSink(&TraceCapture::Sink, this); }
    ~TraceCapture() { dp::SetTraceSink(nullptr, nullptr); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    int Count(const std::string& line) const { return static_cast<int>(std::count(Lines.begin(), Lines.end(), line)); }
    int CountPrefix(const std::string& prefix) const {
        return static_cast<int>(std::count_if(Lines.begin(), Lines.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        }));
    }
    std::vector<std::string> Lines;

private:
    static void Sink(void* context, const char* area, const char* source, const char* message) {
        EXPECT_STREQ(area, "modules");
        EXPECT_STREQ(source, "CGM parser");
        static_cast<TraceCapture*>(context)->Lines.emplace_back(message);
    }
};

}  // namespace cgmtest
