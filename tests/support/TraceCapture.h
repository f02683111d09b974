#pragma once
// Collects the reader's trace lines, as formatted, while it lives; the walk's
// findings of damage ("Damage: ..." lines) apart from them.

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
    std::vector<std::string> Damage;

private:
    static void Sink(void* context, const char* area, const char* source, const char* message) {
        EXPECT_STREQ(area, "modules");
        EXPECT_STREQ(source, "CGM parser");
        auto* self = static_cast<TraceCapture*>(context);
        if (std::string(message).compare(0, 8, "Damage: ") == 0)
            self->Damage.emplace_back(message);
        else
            self->Lines.emplace_back(message);
    }
};

}  // namespace cgmtest
