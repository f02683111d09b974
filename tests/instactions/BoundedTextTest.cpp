/*
 * Checks the text helpers that keep to a fixed size: joining path parts, reading text out of a
 * buffer and formatting trace lines. The first two give no value when the text does not fit or has
 * no end, while trace text is cut short instead.
 */
#include "BoundedText.h"

#include <gtest/gtest.h>

namespace {

using instactions::kMaxPathChars;

std::string Format(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = instactions::FormatTraceText(format, args);
    va_end(args);
    return text;
}

TEST(JoinPath, JoinsUpToTheBufferAndRefusesLonger) {
    EXPECT_EQ(instactions::JoinPath({"C:\\app\\", "codebase", "\\"}), "C:\\app\\codebase\\");
    // The backslash and "abc" fill up the remaining four characters exactly; "abcd" is one too
    // many.
    std::string folder(kMaxPathChars - 4, 'f');
    EXPECT_EQ(instactions::JoinPath({folder, "\\", "abc"}), folder + "\\abc");
    EXPECT_EQ(instactions::JoinPath({folder, "\\", "abcd"}), std::nullopt);
    EXPECT_EQ(instactions::JoinPath({}), "");
}

TEST(TerminatedText, EndsAtTheFirstZeroAndRefusesAFullBufferWithoutOne) {
    struct Case {
        std::string buffer;  // the whole buffer, its size the capacity
        std::size_t filled;
        std::optional<std::string> text;
    };
    const std::string full(260, 'c');
    // The strings with zeros inside are given their length, as the constructor would otherwise
    // stop at the first zero.
    const Case cases[] = {
        {std::string("C:\\Apps\0\0\0", 11), 8, "C:\\Apps"},
        {std::string("abc\0xyz\0", 8), 8, "abc"},
        {std::string("abc\0\0\0", 6), 3, "abc"},  // stored without its zero, room left
        {std::string(259, 'b') + '\0', 260, std::string(259, 'b')},
        {full, 260, std::nullopt},  // fills the buffer: it may go on beyond
        {full, 300, std::nullopt},  // a size beyond the buffer reads no further
        {std::string(10, 'd'), 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instactions::TerminatedText(c.buffer.data(), c.filled, c.buffer.size()), c.text) << c.buffer;
}

TEST(FormatTraceText, FormatsAndCutsAt1023Characters) {
    EXPECT_EQ(Format("ret: %d, path: %s\n", 234, "C:\\x"), "ret: 234, path: C:\\x\n");
    std::string longText(5000, 'x');
    std::string cut = Format("%s tail", longText.c_str());
    EXPECT_EQ(cut, std::string(1023, 'x'));
    // Exactly 1023 characters still pass whole.
    EXPECT_EQ(Format("%s", std::string(1023, 'y').c_str()).size(), 1023u);
}

}  // namespace
