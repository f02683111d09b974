/*
 * These tests check the text that TraceMessage delivers to the tracer window and what
 * SystemErrorText returns, with TracerProcess as the receiving side.
 */
#include "Trace.h"
#include "TracerProcess.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace instactions;

TEST(TraceMessage, SendsEachLineWithTheSenderIdAndTheTerminatingZero) {
    TracerProcess tracer;
    ASSERT_TRUE(tracer.Running());
    EXPECT_EQ(TraceMessage("ret: %d, key: %s\n", 234, "lmtb-a"), TRUE);
    // The 2000 characters are meant to exceed the limit of one message: the record below holds
    // 1023 of them plus the zero, 1024 bytes.
    TraceMessage("%s", std::string(2000, 'x').c_str());

    std::vector<TracerProcess::Record> records = tracer.Records();
    ASSERT_EQ(records.size(), 2u);
    for (const TracerProcess::Record& record : records) EXPECT_EQ(record.senderId, GetCurrentProcessId());
    EXPECT_EQ(records[0].payload, std::string("ret: 234, key: lmtb-a\n") + '\0');
    EXPECT_EQ(records[1].payload, std::string(1023, 'x') + '\0');
}

TEST(TraceMessage, WithoutATracerWindowSendsNothing) {
    // The title must belong to no window at this point, so a TracerProcess of an earlier test has
    // to be destroyed first.
    ASSERT_EQ(FindWindowA(nullptr, "Lumora Tracer"), nullptr);
    EXPECT_EQ(TraceMessage("nobody listens: %s\n", "x"), 0);
}

TEST(SystemErrorText, IsTheSystemTextOrEmpty) {
    EXPECT_EQ(SystemErrorText(ERROR_NO_MORE_ITEMS), ErrorText(ERROR_NO_MORE_ITEMS));
    EXPECT_NE(SystemErrorText(ERROR_FILE_NOT_FOUND), "");
    EXPECT_EQ(SystemErrorText(0x2000ABCD), "");
}

}  // namespace
