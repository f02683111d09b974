#include "BoundedText.h"

#include <gtest/gtest.h>

namespace {

using instactions::kMaxPathChars;

std::string Format(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = instactions::FormatTraceText(format, args);
    va_end(args);
    return text;
}

TEST(JoinPath, JoinsUpToTheBufferAndRefusesLonger)
{
    EXPECT_EQ(instactions::JoinPath({"C:\\app\\", "codebase", "\\"}), "C:\\app\\codebase\\");
    std::string folder(kMaxPathChars - 4, 'f');
    EXPECT_EQ(instactions::JoinPath({folder, "\\", "abc"}), folder + "\\abc");
    EXPECT_EQ(instactions::JoinPath({folder, "\\", "abcd"}), std::nullopt);
    EXPECT_EQ(instactions::JoinPath({}), "");
}

TEST(FormatTraceText, FormatsAndCutsAt1023Characters)
{
    EXPECT_EQ(Format("ret: %d, path: %s\n", 234, "C:\\x"), "ret: 234, path: C:\\x\n");
    std::string longText(5000, 'x');
    std::string cut = Format("%s tail", longText.c_str());
    EXPECT_EQ(cut, std::string(1023, 'x'));
    EXPECT_EQ(Format("%s", std::string(1023, 'y').c_str()).size(), 1023u);
}

}  // namespace
