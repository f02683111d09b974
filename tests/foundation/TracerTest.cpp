// dp::LMTracer: lines reach the host's sink exactly as formatted, whatever
// their length, and nothing is formatted without a sink.

#include "dp/LMTracer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundtest {
namespace {

struct Captured {
    std::vector<std::string> Lines;
    std::string Area, Source;
};

void Capture(void* context, const char* area, const char* source, const char* message) {
    auto* c = static_cast<Captured*>(context);
    c->Lines.push_back(message);
    c->Area = area;
    c->Source = source;
}

TEST(Tracer, SinkGetsEachMessageAsFormatted) {
    Captured captured;
    dp::SetTraceSink(Capture, &captured);
    dp::LMTracer trace("modules", "CGM parser");
    std::string longText(2000, 'x');
    trace("Unhandled element in pic body: class %d, id %d\n", 4, 99);
    trace("%s|\n", longText.c_str());
    trace("no line feed");
    dp::SetTraceSink(nullptr, nullptr);
    trace("after the sink is gone\n");
    ASSERT_EQ(captured.Lines.size(), 3u);
    EXPECT_EQ(captured.Lines[0], "Unhandled element in pic body: class 4, id 99\n");
    EXPECT_EQ(captured.Lines[1], longText + "|\n");
    EXPECT_EQ(captured.Lines[2], "no line feed");
    EXPECT_EQ(captured.Area, "modules");
    EXPECT_EQ(captured.Source, "CGM parser");
    EXPECT_FALSE(dp::TraceEnabled());
}

}  // namespace
}  // namespace foundtest
