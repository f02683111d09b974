// dp::LMTracer: lines reach the host's sink exactly as formatted, whatever
// their length, and nothing is formatted without a sink.

#include "dp/LMTracer.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// The tracer formats the usual conversions itself and leaves the rest to the
// C library: either way a line reads as printf would write it.
TEST(Tracer, LinesReadAsPrintfWritesThem) {
    Captured captured;
    dp::SetTraceSink(Capture, &captured);
    dp::LMTracer trace("modules", "CGM parser");
    std::vector<std::string> expected;
    auto both = [&](const char* format, auto... args) {
        char line[1024];
        std::snprintf(line, sizeof line, format, args...);
        expected.push_back(line);
        trace(format, args...);
    };
    both("class %d, id %d\n", 0, -2147483647 - 1);
    both("%i %u %x %X %%", 2147483647, 4294967295u, 0xbeefu, 0xBEEFu);
    both("Unhandled opcode %Xd in MFDR.\n", 0x105);
    both("%lld cells, %ld, %lu, %llx", -9223372036854775807LL - 1, -5L, 7UL, 0xFFFFFFFFFFFFFFFFULL);
    both("%s and %c", "text", 'z');
    both("%5d|%-3s|%.2f|%08x", 42, "ab", 3.14159, 0xABu);  // flags, widths, floats
    both("%s", std::string(600, 'y').c_str());             // longer than the stack buffer
    dp::SetTraceSink(nullptr, nullptr);
    EXPECT_EQ(captured.Lines, expected);
}

}  // namespace
}  // namespace foundtest
